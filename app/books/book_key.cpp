#include "book_key.h"

#include "errors.h"

#include <QRegularExpression>

bool isValidBookKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9-]+$"));
    return pattern.match(key).hasMatch();
}

void requireValidBookKey(const QString &key)
{
    if (!isValidBookKey(key))
        throw FormatError(QStringLiteral("Ungültiger Buchschlüssel: ") + key);
}
