#pragma once

// The EPUB fuzzer's input form: the archive's entries as text, so that mutations reach the
// reader instead of failing the ZIP checksums. Entries are separated by a line "@@entry",
// and each starts with its name on a line of its own; a name beginning with "=" is stored
// uncompressed (the "=" is not part of the name).

#include "epub_fixture.h"

#include <QByteArray>
#include <QList>

namespace fuzzing {

[[nodiscard]] QList<testsupport::ZipEntry> entriesFromText(const QByteArray &text);
[[nodiscard]] QByteArray textFromEntries(const QList<testsupport::ZipEntry> &entries);

// The entries of a ZIP archive, in archive order (for turning fixture books into seeds).
[[nodiscard]] QList<testsupport::ZipEntry> entriesOfZip(const QByteArray &zip);

} // namespace fuzzing
