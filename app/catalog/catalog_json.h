#pragma once

// How the catalog reads numbers: JSON ids and the numbers in the posts' markup.

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// A JSON number with a whole value that fits 64 bits: 3, 3.0 and 3e0 are all 3. Text such
// as "3" is not a number, and neither is 3.5.
[[nodiscard]] std::optional<qint64> wholeNumber(const QJsonValue &value);

// Decimal digits with an optional sign and white space around them ("  -90 "); none for
// anything else, including a value that does not fit 64 bits.
[[nodiscard]] std::optional<qint64> parseWholeNumber(QStringView text);

// The text a JSON value stands for: text itself, any other value as its JSON text.
[[nodiscard]] QString textForm(const QJsonValue &value);
