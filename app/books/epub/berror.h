#pragma once

// The failures of the EPUB reader. Berror is a malformed publication; the others are what the
// ZIP, text and XML layers below it reject. Each keeps a short English message, and what()
// gives the text form that diagnostics print.

#include <QByteArray>
#include <QString>

#include <exception>

class EpubError : public std::exception
{
public:
    [[nodiscard]] const QString &message() const { return m_message; }
    // "<Kind>(message: <message>)"
    [[nodiscard]] QString text() const;
    [[nodiscard]] const char *what() const noexcept override;

protected:
    EpubError(const char *kind, QString message);

private:
    const char *m_kind;
    QString m_message;
    QByteArray m_what;
};

class Berror : public EpubError
{
public:
    explicit Berror(QString message);
};

// An archive that the ZIP reader refuses, or one that inflates beyond the reader's bound.
class ZipError : public EpubError
{
public:
    explicit ZipError(QString message);
};

// A document that must be UTF-8 and is not.
class TextDecodingError : public EpubError
{
public:
    explicit TextDecodingError(QString message);
};

// A document that is not well-formed XML, or whose document type declares entities.
class XmlError : public EpubError
{
public:
    explicit XmlError(QString message);
};
