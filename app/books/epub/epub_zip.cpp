/*
 * Unpacks a ZIP held in memory through libzip, in two passes over its entries. The first adds up
 * the declared sizes and refuses an oversized archive before anything is inflated. The second
 * inflates each entry against what is left of the bound, counting the bytes that really arrive,
 * since declared sizes may be false. Scope guards release the libzip handles on every exit,
 * exceptions included.
 */
#include "epub_zip.h"

#include "berror.h"

#include <QScopeGuard>

#include <zip.h>

#include <algorithm>

namespace {

QString libzipText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

[[noreturn]] void raiseTooLarge(qint64 maxInflatedBytes)
{
    throw ZipError(QStringLiteral("archive inflates to more than %1 bytes").arg(maxInflatedBytes));
}

QByteArray inflateEntry(zip_t *archive, zip_uint64_t index, const QString &name, qint64 declaredSize, qint64 budget,
    qint64 maxInflatedBytes)
{
    zip_file_t *file = zip_fopen_index(archive, index, 0);
    if (!file)
        throw ZipError(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_strerror(archive))));
    auto closeFile = qScopeGuard([file] { zip_fclose(file); });

    // The declared size is read straight into place; whatever follows it is read through a
    // small probe, so that an honest entry costs no more than its size and a lying one is
    // caught one probe beyond the budget.
    const qint64 expected = std::min(declaredSize, budget + 1);
    // The bytes start out undefined; reads fill them from the front, and the truncation at the end
    // cuts off what no read reached.
    QByteArray content(expected, Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        zip_int64_t read = 0;
        if (filled < content.size()) {
            read = zip_fread(file, content.data() + filled, zip_uint64_t(content.size() - filled));
        } else {
            char probe[16 * 1024];
            read = zip_fread(file, probe, sizeof probe);
            // An entry that lies about its size gets room for the rest of the budget in one
            // go: growing step by step would copy it over and over, holding old and new copy.
            if (read > 0 && content.capacity() < budget + qint64(sizeof probe))
                content.reserve(budget + qint64(sizeof probe));
            if (read > 0)
                content.append(probe, read);
        }
        if (read < 0)
            throw ZipError(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(zip_file_strerror(file))));
        if (read == 0)
            break;
        // The sign is checked before this addition, so a failed read cannot lower the count.
        filled += read;
        if (filled > budget)
            raiseTooLarge(maxInflatedBytes);
    }
    // If 100 bytes were declared and 60 arrived, the tail is cut to 60. If more arrived than
    // declared, the length already fits and squeeze() gives back the spare reserve.
    if (filled != expected) {
        content.truncate(filled);
        content.squeeze();
    }
    return content;
}

} // namespace

Archive decodeZip(const QByteArray &bytes, qint64 maxInflatedBytes)
{
    zip_error_t error;
    zip_error_init(&error);
    auto finishError = qScopeGuard([&error] { zip_error_fini(&error); });

    // The zero leaves the buffer with the caller: libzip reads straight from it, so it must
    // outlive the archive handle.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source)
        throw ZipError(libzipText(&error));
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // Opening takes over the source only on success; after a failure it must still be freed
        // here.
        zip_source_free(source);
        throw ZipError(libzipText(&error));
    }
    auto discard = qScopeGuard([archive] { zip_discard(archive); });

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    QList<qint64> declaredSizes;
    declaredSizes.reserve(count);
    qint64 declaredTotal = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
            throw ZipError(QString::fromUtf8(zip_strerror(archive)));
        // An entry without a stated size counts as zero here and is bounded only while it
        // inflates.
        const zip_uint64_t size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        // Subtracting avoids overflow from a huge declared size. With a bound of 100 and 60
        // already counted, 40 passes and 41 is refused.
        if (size > zip_uint64_t(maxInflatedBytes - declaredTotal))
            raiseTooLarge(maxInflatedBytes);
        declaredTotal += qint64(size);
        declaredSizes.append(qint64(size));
    }

    Archive result;
    result.reserve(count);
    qint64 inflatedTotal = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        const char *rawName = zip_get_name(archive, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
        if (!rawName)
            throw ZipError(QString::fromUtf8(zip_strerror(archive)));
        auto file = std::make_shared<ArchiveFile>();
        file->name = QString::fromUtf8(rawName);
        // inflateEntry returns at most its budget, so the remainder never drops below zero: with a
        // bound of 100, a first entry of 30 leaves 70.
        file->content = inflateEntry(archive, zip_uint64_t(index), file->name, declaredSizes[index],
            maxInflatedBytes - inflatedTotal, maxInflatedBytes);
        inflatedTotal += file->content.size();
        result.append(std::move(file));
    }
    return result;
}
