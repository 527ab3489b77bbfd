/*
 * Accepts a book key exactly when isSlug does, and otherwise throws FormatError.
 */
#include "book_key.h"

#include "errors.h"
#include "text_input.h"

bool isValidBookKey(const QString &key)
{
    return isSlug(key);
}

void requireValidBookKey(const QString &key)
{
    if (!isValidBookKey(key))
        throw FormatError(QStringLiteral("Ungültiger Buchschlüssel: ") + key);
}
