#include "qml_engine_setup.h"

#include "assets.h"
#include "errors.h"

#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQmlEngine>

AppNetworkAccessFactory::AppNetworkAccessFactory(std::chrono::milliseconds transferTimeout)
    : m_transferTimeout(transferTimeout)
{ }

QNetworkAccessManager *AppNetworkAccessFactory::create(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    manager->setTransferTimeout(int(m_transferTimeout.count()));
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

AssetImageProvider::AssetImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image;
    try {
        // Named by its suffix, the picture goes to its own format's reader at once instead of
        // every image plugin being loaded to guess the format.
        image = QImage::fromData(readAsset(id), QFileInfo(id).suffix().toLatin1().constData());
    } catch (const AppError &) {
        // A missing picture shows its fallback; that is all there is to do about it.
        return {};
    }
    if (size)
        *size = image.size();
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QUrl assetPictureUrl(const QString &key)
{
    return QUrl(QStringLiteral("image://") + assetImageProviderId + QLatin1Char('/') + key);
}

void prepareQmlEngine(QQmlEngine &engine)
{
    // The app's modules live in the app library's resources, below qrc:/.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine owns the factory only by pointer; one per engine, kept as long as it is.
    auto *factory = new AppNetworkAccessFactory;
    engine.setNetworkAccessManagerFactory(factory);
    QObject::connect(&engine, &QObject::destroyed, [factory] { delete factory; });
    engine.addImageProvider(assetImageProviderId, new AssetImageProvider);
}
