/*
 * The cache collects an answer in memory between prepare and insert, then writes it with its
 * length noted, and each lookup through metaData or data checks that length in wholeData.
 * CacheFallbackReply wraps one or two inner replies: follow listens to one, innerFinished decides
 * whether to send again for the cached copy, and adopt takes over the final outcome. The two
 * classes meet in the cache's metaData, which tells the reply whether a whole copy exists.
 */
#include "picture_cache.h"

#include <QBuffer>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

#include <memory>

namespace {

// The first Content-Type header decides, with case and parameters ignored: "Image/PNG; q=1"
// passes. An answer without the header counts as no picture.
bool isPicture(const QNetworkCacheMetaData &metaData)
{
    for (const auto &[name, value] : metaData.rawHeaders()) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return value.trimmed().toLower().startsWith("image/");
    }
    return false;
}

// The length noted at insert(), or -1 for an entry without one (written by another program).
qint64 notedLength(const QNetworkCacheMetaData &metaData)
{
    for (const auto &[name, value] : metaData.rawHeaders()) {
        if (name == pictureCacheLengthHeader) {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            return ok && length >= 0 ? length : -1;
        }
    }
    return -1;
}

// Drops any length header already there, since notedLength trusts the first it finds and an answer
// could bring its own.
QNetworkCacheMetaData withLength(QNetworkCacheMetaData metaData, qint64 length)
{
    QNetworkCacheMetaData::RawHeaderList headers;
    for (const auto &header : metaData.rawHeaders()) {
        if (header.first != pictureCacheLengthHeader)
            headers.append(header);
    }
    headers.append({ QByteArray(pictureCacheLengthHeader), QByteArray::number(length) });
    metaData.setRawHeaders(headers);
    return metaData;
}

} // namespace

PictureCache::PictureCache(const QString &folder, qint64 maximumBytes, QObject *parent)
    : QNetworkDiskCache(parent)
{
    setCacheDirectory(folder);
    setMaximumCacheSize(maximumBytes);
}

std::unique_ptr<QIODevice> PictureCache::wholeData(const QUrl &url, QNetworkCacheMetaData *metaData)
{
    const QNetworkCacheMetaData stored = QNetworkDiskCache::metaData(url);
    if (!stored.isValid())
        return {};
    std::unique_ptr<QIODevice> body(QNetworkDiskCache::data(url));
    if (!body)
        return {};
    const qint64 length = notedLength(stored);
    if (length < 0 || body->size() != length) {
        // The base class's remove deletes only what is stored. This class's own remove would also
        // delete the buffer of a download of the same address that is still running.
        QNetworkDiskCache::remove(url);
        return {};
    }
    if (metaData)
        *metaData = stored;
    return body;
}

QNetworkCacheMetaData PictureCache::metaData(const QUrl &url)
{
    // The network access manager decides by the metadata alone whether to use the entry (or
    // to revalidate it, and then take the body on a 304): an entry that is not whole has none.
    QNetworkCacheMetaData stored;
    return wholeData(url, &stored) ? stored : QNetworkCacheMetaData();
}

QIODevice *PictureCache::data(const QUrl &url)
{
    // The caller owns the returned device, as QAbstractNetworkCache::data() requires.
    return wholeData(url, nullptr).release();
}

void PictureCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    // A 304 brings new headers for the body on the disk, whose length stays as it was noted.
    const QNetworkCacheMetaData stored = this->metaData(metaData.url());
    if (!stored.isValid())
        return;
    // Without the noted length in the new headers, the next lookup would read -1 and remove a good
    // entry.
    QNetworkDiskCache::updateMetaData(withLength(metaData, notedLength(stored)));
}

QIODevice *PictureCache::prepare(const QNetworkCacheMetaData &metaData)
{
    // A null device tells the network access manager not to cache this answer.
    if (!metaData.isValid() || !metaData.url().isValid() || !metaData.saveToDisk() || !isPicture(metaData))
        return nullptr;
    // Held in memory because the length has to be in the metadata before the body is written. The
    // cache is the parent, so a body never inserted or removed is freed with it.
    auto *body = new QBuffer(this);
    body->open(QIODevice::WriteOnly);
    m_receiving.insert(body, metaData);
    return body;
}

void PictureCache::insert(QIODevice *device)
{
    const auto found = m_receiving.constFind(device);
    if (found == m_receiving.cend())
        return;
    // Takes the buffer over from here on, so it is freed whether or not the write succeeds.
    const std::unique_ptr<QBuffer> body(static_cast<QBuffer *>(device));
    // Copied out before the erase below, which invalidates `found`.
    const QNetworkCacheMetaData metaData = withLength(found.value(), body->data().size());
    m_receiving.erase(found);
    // The entry is written in one go, with the length it holds in its metadata.
    if (QIODevice *entry = QNetworkDiskCache::prepare(metaData)) {
        if (entry->write(body->data()) == body->data().size())
            QNetworkDiskCache::insert(entry);
        else
            QNetworkDiskCache::remove(metaData.url());
    }
}

bool PictureCache::remove(const QUrl &url)
{
    // Also cancels downloads in progress. Several bodies may be pending for one address, so the
    // whole map is searched.
    for (auto it = m_receiving.begin(); it != m_receiving.end();) {
        if (it.value().url() == url) {
            delete it.key();
            it = m_receiving.erase(it);
        } else {
            ++it;
        }
    }
    return QNetworkDiskCache::remove(url);
}

qint64 PictureCache::expire()
{
    struct Entry
    {
        QDateTime written;
        QString path;
        qint64 size;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    QDirIterator it(cacheDirectory(), { QStringLiteral("*.d") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.push_back({ info.lastModified(), info.filePath(), info.size() });
        total += info.size();
    }
    if (total <= maximumCacheSize())
        return total;
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // The path settles equal times, which keeps the order of removal definite.
        return a.written != b.written ? a.written < b.written : a.path < b.path;
    });
    // Dividing first rules out overflow and rounds down a little: 268435456 bytes give a goal of
    // 241591905.
    const qint64 goal = maximumCacheSize() / 10 * 9;
    for (const Entry &entry : entries) {
        if (total <= goal)
            break;
        // A file that cannot be deleted still counts towards the total, so newer ones go in its
        // place.
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
    return total;
}

// OperationCanceledError is also what an inner reply reports after abort(), so innerFinished
// checks m_aborted before it asks here.
bool isUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the manager's transfer time-out
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

CacheFallbackReply::CacheFallbackReply(
    const QNetworkRequest &request, QAbstractNetworkCache *cache, Send send, QObject *parent)
    : QNetworkReply(parent)
    , m_cache(cache)
    , m_send(std::move(send))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly);
    follow(m_send(request));
}

CacheFallbackReply::~CacheFallbackReply()
{
    // The manager may have deleted it already, as a child of its own.
    delete m_inner.data();
}

void CacheFallbackReply::follow(QNetworkReply *reply)
{
    m_inner = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, &CacheFallbackReply::innerFinished);
}

void CacheFallbackReply::innerFinished()
{
    QNetworkReply *reply = m_inner;
    // m_fromCacheAttempted limits this to one retry: if the cached request fails too, its error is
    // final.
    if (!m_aborted && !m_fromCacheAttempted && isUnreachable(reply->error()) && m_cache
        && m_cache->metaData(request().url()).isValid()) {
        m_fromCacheAttempted = true;
        m_inner = nullptr;
        // Deleted later because this slot runs inside that reply's own finished signal.
        reply->deleteLater();
        QNetworkRequest cached(request());
        cached.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysCache);
        follow(m_send(cached));
        return;
    }
    adopt(reply);
}

void CacheFallbackReply::adopt(QNetworkReply *reply)
{
    setUrl(reply->url());
    for (const QByteArray &name : reply->rawHeaderList())
        setRawHeader(name, reply->rawHeader(name));
    for (const QNetworkRequest::Attribute attribute : { QNetworkRequest::HttpStatusCodeAttribute,
             QNetworkRequest::HttpReasonPhraseAttribute, QNetworkRequest::RedirectionTargetAttribute,
             QNetworkRequest::ConnectionEncryptedAttribute, QNetworkRequest::SourceIsFromCacheAttribute }) {
        setAttribute(attribute, reply->attribute(attribute));
    }
    // On an error the body stays empty, so the content of a site's error page is not handed on.
    if (reply->error() == NoError)
        m_body = reply->readAll();
    if (m_aborted)
        setError(OperationCanceledError, reply->errorString());
    else if (reply->error() != NoError)
        setError(reply->error(), reply->errorString());
    // Set before the signals, so that a reader who drains the body in a readyRead handler gets -1,
    // the end, and not 0.
    setFinished(true);
    Q_EMIT metaDataChanged();
    if (!m_body.isEmpty())
        Q_EMIT readyRead();
    if (error() != NoError)
        Q_EMIT errorOccurred(error());
    Q_EMIT finished();
}

void CacheFallbackReply::abort()
{
    if (isFinished() || m_aborted)
        return;
    // Set before the inner abort, whose finished signal can arrive during the call; innerFinished
    // then skips the cache and adopt reports a cancelled request.
    m_aborted = true;
    if (m_inner)
        m_inner->abort();
}

qint64 CacheFallbackReply::bytesAvailable() const
{
    // QIODevice may have moved bytes into its own buffer, and the base class counts those. With a
    // body of 1000, 600 read here and 100 of them still buffered, 500 are available.
    return m_body.size() - m_read + QNetworkReply::bytesAvailable();
}

qint64 CacheFallbackReply::readData(char *data, qint64 maxSize)
{
    // 0 means nothing yet, -1 the end; m_body is filled only once the inner reply is done.
    if (m_read >= m_body.size())
        return isFinished() ? -1 : 0;
    const qint64 count = std::min(maxSize, m_body.size() - m_read);
    std::memcpy(data, m_body.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}
