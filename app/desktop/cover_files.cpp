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
    , m_folder(QDir::tempPath() + QStringLiteral("/quillfen-covers-XXXXXX"))
{
}

QUrl CoverFiles::fileFor(const QUrl &cover)
{
    if (!m_cache || !m_folder.isValid() || cover.isEmpty())
        return {};
    const QNetworkCacheMetaData meta = m_cache->metaData(cover);
    if (!meta.isValid())
        return {};
    const std::unique_ptr<QIODevice> data(m_cache->data(cover));
    if (!data)
        return {};
    const QByteArray bytes = data->readAll();
    // A cut entry is no picture: its declared length tells.
    for (const auto &[name, value] : meta.rawHeaders()) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0 && value.trimmed().toLongLong() != bytes.size())
            return {};
    }
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (!type.name().startsWith(QStringLiteral("image/")))
        return {};
    const QString name = QString::fromLatin1(QCryptographicHash::hash(cover.toEncoded(), QCryptographicHash::Sha1).toHex())
                         + QLatin1Char('.') + type.preferredSuffix();
    const QString path = m_folder.filePath(name);
    if (!QFileInfo::exists(path)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return {};
    }
    return QUrl::fromLocalFile(path);
}
