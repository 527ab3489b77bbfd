#include "qml_engine_setup.h"

#include "assets.h"
#include "errors.h"

#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QQmlEngine>

namespace {

// QML makes its requests itself; every one of them gets the app's TLS configuration here.
class TrustingNetworkAccessManager : public QNetworkAccessManager
{
public:
    TrustingNetworkAccessManager(QSslConfiguration tls, QObject *parent)
        : QNetworkAccessManager(parent)
        , m_tls(std::move(tls))
    { }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkRequest trusting(request);
        trusting.setSslConfiguration(m_tls);
        return QNetworkAccessManager::createRequest(operation, trusting, data);
    }

private:
    QSslConfiguration m_tls;
};

} // namespace

AppNetworkAccessFactory::AppNetworkAccessFactory(std::chrono::milliseconds transferTimeout, QSslConfiguration tls)
    : m_transferTimeout(transferTimeout)
    , m_tls(std::move(tls))
{ }

QNetworkAccessManager *AppNetworkAccessFactory::create(QObject *parent)
{
    auto *manager = new TrustingNetworkAccessManager(m_tls, parent);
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
