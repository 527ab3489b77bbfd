#pragma once

// The recoverable failures of the app, told apart by kind. Programming errors are not
// among them and are never caught.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "stack_trace.h"

#include <exception>

class AppError : public std::exception
{
public:
    explicit AppError(QString message);

    [[nodiscard]] const QString &message() const { return m_message; }
    // The text that log lines and messages append after their own words.
    [[nodiscard]] virtual QString text() const;
    [[nodiscard]] const char *what() const noexcept override;
    // Where the error was raised.
    [[nodiscard]] const StackTrace &stackTrace() const { return m_stackTrace; }

private:
    QString m_message;
    mutable QByteArray m_what;
    StackTrace m_stackTrace;
};

// A failed file-system step; `path` is the file or folder it concerned (may be empty).
class FileSystemError : public AppError
{
public:
    FileSystemError(QString message, QString path, QString osError = {});

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QString &osError() const { return m_osError; }
    [[nodiscard]] QString text() const override;

private:
    QString m_path;
    QString m_osError;
};

// A response whose status the caller does not accept.
class HttpError : public AppError
{
public:
    HttpError(QString message, int status, QUrl url);

    [[nodiscard]] int status() const { return m_status; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] QString text() const override;

private:
    int m_status;
    QUrl m_url;
};

// A network failure below HTTP: refused or dropped connection, TLS, DNS, a body cut short.
class NetworkError : public AppError
{
public:
    using AppError::AppError;
};

// A stage of an operation that took longer than its limit.
class TimeoutError : public AppError
{
public:
    using AppError::AppError;
};

// Input that does not have the expected shape.
class FormatError : public AppError
{
public:
    using AppError::AppError;
};
