#include "catalog_json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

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

std::optional<qint64> parseWholeNumber(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate negatively so that the most negative value fits as well.
    qint64 number = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (number < (lowest + digit) / 10)
            return std::nullopt;
        number = number * 10 - digit;
    }
    if (!negative) {
        if (number == lowest)
            return std::nullopt;
        number = -number;
    }
    return number;
}

QString textForm(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    const QByteArray json = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.sliced(1, json.size() - 2));
}
