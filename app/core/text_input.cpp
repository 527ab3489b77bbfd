#include "text_input.h"

#include "errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

std::optional<QString> decodeUtf8Strictly(const QByteArray &bytes)
{
    // Stateless: a sequence cut short at the very end counts as broken instead of vanishing.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString requireUtf8(const QByteArray &bytes, const QString &what)
{
    std::optional<QString> text = decodeUtf8Strictly(bytes);
    if (!text)
        throw FormatError(what + QStringLiteral(" ist kein gültiges UTF-8"));
    return *std::move(text);
}

std::optional<QJsonValue> parseJsonValue(const QString &text)
{
    // Inside an array any value may stand.
    QJsonParseError error {};
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() gives its default for a fraction or a value out of range; 0 itself is
    // told apart by the double.
    const qint64 number = value.toInteger(0);
    if (number == 0 && value.toDouble() != 0.0)
        return std::nullopt;
    return number;
}

QByteArray readWholeFile(const QString &path, const QString &failure)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(failure, path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(failure, path, file.errorString());
    return bytes;
}

bool isSlug(QStringView text)
{
    // A loop rather than "^[a-z0-9-]+$": Qt's "$" also matches before a final line break.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}
