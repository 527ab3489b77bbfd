/*
 * Copies a cover out of the picture cache into a temporary folder and returns the copy's file URL.
 * The cache entry is read and checked on each call, so a cover that has left the cache yields an
 * empty URL even if its file was written earlier. A failed check or write also gives an empty URL.
 */
#include "cover_files.h"

#include <QAbstractNetworkCache>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkCacheMetaData>
#include <QSaveFile>

#include <memory>

CoverFiles::CoverFiles(QAbstractNetworkCache *cache)
    : m_cache(cache)
{ }

QUrl CoverFiles::fileFor(const QUrl &cover)
{
    if (!m_cache || cover.isEmpty())
        return {};
    const QNetworkCacheMetaData meta = m_cache->metaData(cover);
    if (!meta.isValid())
        return {};
    const std::unique_ptr<QIODevice> data(m_cache->data(cover));
    if (!data)
        return {};
    const QByteArray bytes = data->readAll();
    // A cut entry is no picture: its declared length tells (unless it counted encoded bytes).
    QByteArray declaredLength;
    bool encoded = false;
    for (const auto &[name, value] : meta.rawHeaders()) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            declaredLength = value.trimmed();
        else if (name.compare("content-encoding", Qt::CaseInsensitive) == 0)
            encoded = value.trimmed().compare("identity", Qt::CaseInsensitive) != 0;
    }
    // With 5000 declared and 3200 bytes read the entry is rejected; one without a declared length
    // passes.
    if (!encoded && !declaredLength.isEmpty() && declaredLength.toLongLong() != bytes.size())
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (!type.name().startsWith(QStringLiteral("image/")))
        return {};
    // The URL's hash makes a name free of separators that repeats for the same cover and picture
    // type.
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(cover.toEncoded(), QCryptographicHash::Sha1).toHex())
        + QLatin1Char('.') + type.preferredSuffix();
    if (!m_folder)
        m_folder.emplace(QDir::tempPath() + QStringLiteral("/quillfen-covers-XXXXXX"));
    if (!m_folder->isValid())
        return {};
    const QString path = m_folder->filePath(name);
    if (!QFileInfo::exists(path)) {
        // QSaveFile puts the file under its final name only at commit, so the exists check above
        // does not meet a half-written one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return {};
    }
    return QUrl::fromLocalFile(path);
}
