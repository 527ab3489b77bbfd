#pragma once

// Comparing texts that may be wrapped or spaced differently.

#include <QString>

namespace testsupport {

// The text with all its white space taken out.
[[nodiscard]] inline QString withoutSpace(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        if (!c.isSpace())
            kept += c;
    }
    return kept;
}

} // namespace testsupport
