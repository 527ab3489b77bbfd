#include "qml_engine_setup.h"

#include "app_data.h"
#include "assets.h"
#include "errors.h"
#include "label_hosts.h"
#include "qml_url_policy.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QQmlEngine>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

QmlUrlPolicy appQmlUrlPolicy()
{
    QmlUrlPolicy policy;
    policy.webHosts = labelHosts();
    policy.imageProviders = { assetImageProviderId };
    return policy;
}

std::optional<PictureCacheSettings> appPictureCache()
{
    // Without a data folder pictures come from the network each time, as they would offline.
    if (const std::optional<QString> folder = appPictureFolder())
        return PictureCacheSettings { *folder };
    return std::nullopt;
}

AppNetworkAccessFactory::AppNetworkAccessFactory(std::chrono::milliseconds transferTimeout, QSslConfiguration tls)
    : AppNetworkAccessFactory(transferTimeout, std::move(tls), appQmlUrlPolicy())
{ }

AppNetworkAccessFactory::AppNetworkAccessFactory(std::chrono::milliseconds transferTimeout, QSslConfiguration tls,
    const QmlUrlPolicy &policy, std::optional<PictureCacheSettings> pictures)
    : m_transferTimeout(transferTimeout)
    , m_tls(std::move(tls))
    , m_policy(std::make_shared<const QmlUrlPolicy>(policy))
    , m_pictures(std::move(pictures))
{ }

QNetworkAccessManager *AppNetworkAccessFactory::create(QObject *parent)
{
    // QML makes its requests itself; every one of them goes through the policy and gets the
    // app's TLS configuration there.
    auto *manager = new QmlNetworkAccessManager(m_policy, m_tls, parent);
    manager->setTransferTimeout(int(m_transferTimeout.count()));
    // QML loads nothing but pictures over the network (the policy sees to it), so this cache
    // holds pictures only; the catalog and the books have stores of their own.
    if (m_pictures)
        manager->setCache(new PictureCache(m_pictures->folder, m_pictures->maximumBytes, manager));
    return manager;
}

AssetImageProvider::AssetImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

namespace {

QString prefetchKey(const QString &id, const QSize &requestedSize)
{
    return id + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x')
        + QString::number(requestedSize.height());
}

} // namespace

AssetImageProvider::Decoded AssetImageProvider::decode(const QString &id, const QSize &requestedSize)
{
    QByteArray bytes;
    try {
        bytes = readAsset(id);
    } catch (const AppError &) {
        // A missing picture shows its fallback; that is all there is to do about it.
        return {};
    }
    QBuffer buffer(&bytes);
    // Named by its suffix, the picture goes to its own format's reader at once instead of
    // every image plugin being loaded to guess the format.
    QImageReader reader(&buffer, QFileInfo(id).suffix().toLatin1());
    const QSize original = reader.size();
    if (original.isValid() && requestedSize.isValid() && !requestedSize.isEmpty()) {
        // Enough to cover the requested box (a cropped picture fills it), never enlarged.
        const QSize covering = original.scaled(requestedSize, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < original.width())
            reader.setScaledSize(covering);
    }
    return { reader.read(), original };
}

void AssetImageProvider::prefetch(const QStringList &ids, const QSize &requestedSize)
{
    const QMutexLocker lock(&m_mutex);
    for (const QString &id : ids) {
        const QString key = prefetchKey(id, requestedSize);
        if (!m_prefetched.contains(key))
            m_prefetched.insert(key, QtConcurrent::run([id, requestedSize] { return decode(id, requestedSize); }));
    }
}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    std::optional<QFuture<Decoded>> prefetched;
    {
        const QMutexLocker lock(&m_mutex);
        if (auto found = m_prefetched.find(prefetchKey(id, requestedSize)); found != m_prefetched.end()) {
            prefetched = *found;
            // The view's picture cache keeps it from here on.
            m_prefetched.erase(found);
        }
    }
    Decoded decoded = prefetched ? prefetched->result() : decode(id, requestedSize);
    if (size)
        *size = decoded.original;
    return decoded.image;
}

void prepareQmlEngine(QQmlEngine &engine)
{
    prepareQmlEngine(engine, appQmlUrlPolicy());
}

void prepareQmlEngine(QQmlEngine &engine, const QmlUrlPolicy &policy, std::optional<PictureCacheSettings> pictures)
{
    // The app's modules live in the app library's resources, below qrc:/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QmlUrlPolicy withImports = policy;
    withImports.codeFolders.append(localImportFolders(engine));
    installQmlUrlGuard(engine, withImports);
    // The engine owns the factory only by pointer; one per engine, kept as long as it is.
    auto *factory
        = new AppNetworkAccessFactory(qmlTransferTimeout, appTlsConfiguration(), withImports, std::move(pictures));
    engine.setNetworkAccessManagerFactory(factory);
    QObject::connect(&engine, &QObject::destroyed, [factory] { delete factory; });
    engine.addImageProvider(assetImageProviderId, new AssetImageProvider);
}
