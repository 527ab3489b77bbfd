#pragma once

// What every QML engine of the app gets before it loads a view: the import path of the
// app's modules, what it may load (its code, the asset pictures at image://asset/<asset key>,
// pictures over https from the label's hosts, nothing else), and the one network access
// factory (only those pictures, TLS verification on, the app's time-outs).

#include "assets.h"
#include "picture_cache.h"
#include "tls_trust.h"

#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickImageProvider>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
struct QmlUrlPolicy;

// A remote picture or other QML network load gives up after this long without progress.
inline constexpr std::chrono::milliseconds qmlTransferTimeout { std::chrono::seconds(12) };

// What the app's QML may load besides its own code: the asset pictures, and pictures over
// https from the label's hosts (the catalog host, "www." + it, the downloads host, any port),
// which are the hosts the catalog takes picture addresses from.
[[nodiscard]] QmlUrlPolicy appQmlUrlPolicy();

// Where the engine's network access managers keep the pictures they load (a PictureCache each,
// all on one folder), and how much it may hold.
struct PictureCacheSettings
{
    QString folder;
    qint64 maximumBytes = defaultPictureCacheBytes;
};

// The app's picture cache: the app data folder + "/Bilder" (pictureCacheFolderName), 256 MB;
// none when the app data folder cannot be resolved.
[[nodiscard]] std::optional<PictureCacheSettings> appPictureCache();

// Network access managers for QML: requests only where `policy` allows them (redirects too),
// the app's TLS trust (appTlsConfiguration(), the system's store plus the build's extra CA)
// and verification (nothing is ignored), the app's time-out.
class AppNetworkAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit AppNetworkAccessFactory(
        std::chrono::milliseconds transferTimeout = qmlTransferTimeout, QSslConfiguration tls = appTlsConfiguration());
    AppNetworkAccessFactory(std::chrono::milliseconds transferTimeout, QSslConfiguration tls,
        const QmlUrlPolicy &policy, std::optional<PictureCacheSettings> pictures = {});
    QNetworkAccessManager *create(QObject *parent) override;

private:
    std::chrono::milliseconds m_transferTimeout;
    QSslConfiguration m_tls;
    std::shared_ptr<const QmlUrlPolicy> m_policy;
    std::optional<PictureCacheSettings> m_pictures;
};

// Serves the asset pictures through readAsset(); an asset that is missing or no picture
// fails the load, so that a picture's fallback shows.
class AssetImageProvider : public QQuickImageProvider
{
public:
    AssetImageProvider();
    // The picture, decoded no larger than it covers `requestedSize` (when one is given).
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Starts decoding these pictures for `requestedSize` on worker threads, so that the
    // requests that building the first frame makes find them ready (or nearly).
    void prefetch(const QStringList &ids, const QSize &requestedSize);

private:
    struct Decoded
    {
        QImage image;
        QSize original;
    };
    [[nodiscard]] static Decoded decode(const QString &id, const QSize &requestedSize);

    QMutex m_mutex;
    QHash<QString, QFuture<Decoded>> m_prefetched;
};

// Prepares `engine` as above, loading what `policy` (by default appQmlUrlPolicy()) allows and
// QML code from the engine's import folders, keeping its network pictures in `pictures` (none:
// no cache). Call once per engine, before it loads anything.
void prepareQmlEngine(QQmlEngine &engine);
void prepareQmlEngine(
    QQmlEngine &engine, const QmlUrlPolicy &policy, std::optional<PictureCacheSettings> pictures = {});
