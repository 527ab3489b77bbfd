#include "catalog_json.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<qint64> parseWholeNumber(QStringView text)
{
    // Qt's reading of a number in base 10 takes an optional sign and plain digits only, and
    // fails on a value beyond 64 bits.
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

QString textForm(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    const QByteArray json = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.sliced(1, json.size() - 2));
}
