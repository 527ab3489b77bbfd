/*
 * Converts archive entries between three forms: a list, the fuzzer's plain text, and a real ZIP
 * read with libzip. Seeds go from ZIP to list to text, and a fuzz run goes from text back to a
 * list. The text form has no escaping, so a round trip keeps an entry only if its content does not
 * contain the separator and its name has no newline or leading "=".
 */
#include "archive_entries.h"

#include <zip.h>

#include <algorithm>

#include <memory>

namespace fuzzing {

namespace {

const QByteArray separator = QByteArrayLiteral("\n@@entry\n");

} // namespace

// For example, "=a\nxy\n@@entry\nb" gives "a", stored, with content "xy", then "b", compressed and
// empty because it has no newline. Of entries with the same name, the first wins.
QList<testsupport::ZipEntry> entriesFromText(const QByteArray &text)
{
    QList<testsupport::ZipEntry> entries;
    qsizetype start = 0;
    // The bound includes text.size(), so empty text or a trailing separator yields one last empty
    // entry, which the name check drops. After the final entry, start lies past the end and the
    // loop stops.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0)
            end = text.size();
        const QByteArray entry = text.mid(start, end - start);
        const qsizetype lineEnd = entry.indexOf('\n');
        QByteArray name = lineEnd < 0 ? entry : entry.left(lineEnd);
        const QByteArray content = lineEnd < 0 ? QByteArray() : entry.mid(lineEnd + 1);
        const bool stored = name.startsWith('=');
        if (stored)
            name.remove(0, 1);
        // An archive cannot hold an empty name nor one name twice; such entries are left out.
        const QString entryName = QString::fromUtf8(name);
        const bool taken = std::any_of(
            entries.cbegin(), entries.cend(), [&](const testsupport::ZipEntry &e) { return e.name == entryName; });
        if (!entryName.isEmpty() && !taken)
            entries.append({ entryName, content, !stored });
        start = end + separator.size();
    }
    return entries;
}

QByteArray textFromEntries(const QList<testsupport::ZipEntry> &entries)
{
    QByteArray text;
    for (const testsupport::ZipEntry &entry : entries) {
        if (!text.isEmpty())
            text += separator;
        text += (entry.compressed ? QByteArray() : QByteArrayLiteral("=")) + entry.name.toUtf8() + '\n' + entry.content;
    }
    return text;
}

QList<testsupport::ZipEntry> entriesOfZip(const QByteArray &zip)
{
    QList<testsupport::ZipEntry> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads the caller's bytes in place, so zip must
    // stay alive until the archive is closed.
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!source)
        return entries;
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open_from_source(source, ZIP_RDONLY, &error), &zip_discard);
    if (!archive) {
        // Opening takes over the source only on success; after a failure it still belongs to this
        // function.
        zip_source_free(source);
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0)
            continue;
        const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
            zip_fopen_index(archive.get(), zip_uint64_t(index), 0), &zip_fclose);
        if (!file)
            continue;
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        // An entry that cannot be read in full is skipped, and the others are still returned.
        if (zip_fread(file.get(), content.data(), stat.size) != zip_int64_t(stat.size))
            continue;
        entries.append({ QString::fromUtf8(stat.name), content, stat.comp_method != ZIP_CM_STORE });
    }
    return entries;
}

} // namespace fuzzing
