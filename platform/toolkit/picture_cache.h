#pragma once

// The disk cache of the pictures that QML loads over the network: bounded (the oldest entries
// go first), for pictures only, and never handing out an entry that is not whole. Beside it,
// the reply that shows a cached picture when the network cannot be reached.

#include <QHash>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <functional>
#include <memory>

// What the picture cache may hold at most by default: 256 MB.
inline constexpr qint64 defaultPictureCacheBytes = 256LL * 1024 * 1024;

// The header in which the cache notes the length of an entry's body.
inline constexpr char pictureCacheLengthHeader[] = "X-Quillfen-Cached-Length";

// A QNetworkDiskCache in `folder` that keeps only answers whose Content-Type is a picture
// ("image/…"), notes the length of each entry in it and drops an entry whose stored body is
// shorter or longer than that (a file cut by a crash or changed on the disk), so that the
// picture is fetched again instead of shown in part. Several caches may share one folder
// (one per network access manager of an engine).
class PictureCache : public QNetworkDiskCache
{
public:
    explicit PictureCache(
        const QString &folder, qint64 maximumBytes = defaultPictureCacheBytes, QObject *parent = nullptr);

    QNetworkCacheMetaData metaData(const QUrl &url) override;
    QIODevice *data(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;
    bool remove(const QUrl &url) override;

protected:
    // Over the bound, removes entries by the time they were written, oldest first, until
    // the cache holds 90 % of the bound; returns what it holds then.
    qint64 expire() override;

private:
    // The whole stored body of `url`, or nothing (the entry removed) when it is not whole.
    std::unique_ptr<QIODevice> wholeData(const QUrl &url, QNetworkCacheMetaData *metaData);

    // Bodies being received, with their answer's metadata, until insert() or remove().
    QHash<QIODevice *, QNetworkCacheMetaData> m_receiving;
};

// Whether a reply failed because the site could not be reached (refused, unknown host,
// closed, timed out, no network), as opposed to an answer of the site or a TLS fault.
[[nodiscard]] bool isUnreachable(QNetworkReply::NetworkError error);

// A GET that asks the network first, as every request does, with the cache's validators; when
// the site cannot be reached and `cache` holds the address, the answer is the cached copy
// (QNetworkRequest::AlwaysCache), else the network's error. `send` sends a request through
// the manager without coming back here. The whole body is kept and handed on when the reply
// finishes.
class CacheFallbackReply : public QNetworkReply
{
    Q_OBJECT

public:
    using Send = std::function<QNetworkReply *(const QNetworkRequest &)>;

    CacheFallbackReply(
        const QNetworkRequest &request, QAbstractNetworkCache *cache, Send send, QObject *parent = nullptr);
    ~CacheFallbackReply() override;

    void abort() override;
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void follow(QNetworkReply *reply);
    void innerFinished();
    void adopt(QNetworkReply *reply);

    QAbstractNetworkCache *m_cache;
    Send m_send;
    QPointer<QNetworkReply> m_inner;
    bool m_fromCacheAttempted = false;
    bool m_aborted = false;
    QByteArray m_body;
    qint64 m_read = 0;
};
