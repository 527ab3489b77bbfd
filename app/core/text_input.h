#pragma once

// Reading outside input the way every reader of the app needs it: strict UTF-8, JSON whose top
// level may be any value, and a whole file with a named error.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// The text, or none when the bytes hold a malformed sequence (one cut short at the end too).
[[nodiscard]] std::optional<QString> decodeUtf8Strictly(const QByteArray &bytes);

// The same, throwing FormatError(`what` + " ist kein gültiges UTF-8") for malformed bytes.
[[nodiscard]] QString requireUtf8(const QByteArray &bytes, const QString &what);

// The JSON value of the text, or none when it is not JSON. Qt's reader alone takes only an
// array or an object at the top level; here a bare string or number is JSON as well.
[[nodiscard]] std::optional<QJsonValue> parseJsonValue(const QString &text);

// A JSON number with a whole value that fits 64 bits: 3, 3.0 and 3e0 are all 3 (Qt's reader
// cannot tell them apart). Text such as "3" is not a number, and neither is 3.5.
[[nodiscard]] std::optional<qint64> wholeNumber(const QJsonValue &value);

// Whether the text is a slug: lower-case ASCII letters, digits and hyphens, at least one, and
// nothing else anywhere (no final line break either). Stories' slugs and book keys alike,
// as they become file names.
[[nodiscard]] bool isSlug(QStringView text);

// The file's bytes. Throws FileSystemError(`failure`, path, the system's reason).
[[nodiscard]] QByteArray readWholeFile(const QString &path, const QString &failure);
