/*
 * Builds the book errors: each subclass passes its kind and message to EpubError, which renders
 * them like "ZipError(message: no entry)".
 */
#include "berror.h"

#include <utility>

// m_what has to be declared after m_kind and m_message, since text() reads both; what() returns
// its buffer, valid while the error lives.
EpubError::EpubError(const char *kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_what(text().toUtf8())
{ }

QString EpubError::text() const
{
    return QStringLiteral("%1(message: %2)").arg(QLatin1String(m_kind), m_message);
}

const char *EpubError::what() const noexcept
{
    return m_what.constData();
}

Berror::Berror(QString message)
    : EpubError("Berror", std::move(message))
{ }

ZipError::ZipError(QString message)
    : EpubError("ZipError", std::move(message))
{ }

TextDecodingError::TextDecodingError(QString message)
    : EpubError("TextDecodingError", std::move(message))
{ }

XmlError::XmlError(QString message)
    : EpubError("XmlError", std::move(message))
{ }
