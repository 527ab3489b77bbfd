#pragma once

// A book's key is its story's slug, and it becomes a file name below the app data folder.

#include <QString>

// Whether `key` consists of lower-case ASCII letters, digits and hyphens only (at least one).
[[nodiscard]] bool isValidBookKey(const QString &key);

// Throws FormatError "Ungültiger Buchschlüssel: " + key for any other key, so that no
// caller's slip can reach the file system with a path of its own making.
void requireValidBookKey(const QString &key);
