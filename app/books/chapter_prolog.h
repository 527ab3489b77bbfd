#pragma once

// What the HTML parser must not see of an XHTML chapter's prolog.

#include <QString>

// The chapter's text without the internal subset of its document type declaration
// ("<!DOCTYPE html [ <!ENTITY t "x"> ]>" becomes "<!DOCTYPE html >"), so that the entities
// declared there are never expanded. An HTML parser ends such a declaration at the first ">"
// and reads the rest of the subset as text, which closes the head: the title then opens the
// body. A text without a subset, or with one that does not end, is returned unchanged.
[[nodiscard]] QString withoutInternalSubset(const QString &text);
