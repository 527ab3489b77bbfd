#pragma once

// Reading outside input the way every reader of the app needs it: strict UTF-8, JSON whose top
// level may be any value, and a whole file with a named error.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// The text, or none when the bytes hold a malformed sequence (one cut short at the end too).
[[nodiscard]] std::optional<QString> decodeUtf8Strictly(const QByteArray &bytes);

// The JSON value of the text, or none when it is not JSON. Qt's reader alone takes only an
// array or an object at the top level; here a bare string or number is JSON as well.
[[nodiscard]] std::optional<QJsonValue> parseJsonValue(const QString &text);

// The file's bytes. Throws FileSystemError(`failure`, path, the system's reason).
[[nodiscard]] QByteArray readWholeFile(const QString &path, const QString &failure);
