#pragma once

// How the catalog reads numbers: JSON ids and the numbers in the posts' markup.

#include "text_input.h"

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// Decimal digits with an optional sign and white space around them ("  -90 "); none for
// anything else, including a value that does not fit 64 bits.
[[nodiscard]] std::optional<qint64> parseWholeNumber(QStringView text);

// The text a JSON value stands for: text itself, any other value as its JSON text.
[[nodiscard]] QString textForm(const QJsonValue &value);
