/*
 * Builds the texts of the app's errors; each AppError also captures the call stack on
 * construction.
 */
#include "errors.h"

#include <utility>

AppError::AppError(QString message)
    : m_message(std::move(message))
    , m_stackTrace(StackTrace::capture())
{ }

QString AppError::text() const
{
    return m_message;
}

const char *AppError::what() const noexcept
{
    // Built on first use, since a base constructor cannot reach the derived text(). The member
    // keeps the bytes alive for the returned pointer.
    if (m_what.isEmpty())
        m_what = text().toUtf8();
    return m_what.constData();
}

FileSystemError::FileSystemError(QString message, QString path, QString osError)
    : AppError(std::move(message))
    , m_path(std::move(path))
    , m_osError(std::move(osError))
{ }

QString FileSystemError::text() const
{
    // Yields "message, Pfad = '/d/a' (reason)"; empty parts are left out.
    QString result = message();
    if (!m_path.isEmpty())
        result += QStringLiteral(", Pfad = '%1'").arg(m_path);
    if (!m_osError.isEmpty())
        result += QStringLiteral(" (%1)").arg(m_osError);
    return result;
}

HttpError::HttpError(QString message, int status, QUrl url)
    : AppError(std::move(message))
    , m_status(status)
    , m_url(std::move(url))
{ }

QString HttpError::text() const
{
    return QStringLiteral("%1, uri = %2").arg(message(), m_url.toString());
}
