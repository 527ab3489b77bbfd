#pragma once

// What every QML engine of the app gets before it loads a view: the import path of the
// app's modules, the one network access factory (TLS verification on, the app's time-outs)
// and the asset pictures at image://asset/<asset key>.

#include "assets.h"
#include "tls_trust.h"

#include <QQmlNetworkAccessManagerFactory>
#include <QQuickImageProvider>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>

class QQmlEngine;

// A remote picture or other QML network load gives up after this long without progress.
inline constexpr std::chrono::milliseconds qmlTransferTimeout { std::chrono::seconds(12) };

// Network access managers for QML: the app's TLS trust (appTlsConfiguration(), the system's
// store plus the build's extra CA) and verification (nothing is ignored), the app's time-out,
// redirects only to equally safe addresses.
class AppNetworkAccessFactory : public QQmlNetworkAccessManagerFactory
{
public:
    explicit AppNetworkAccessFactory(std::chrono::milliseconds transferTimeout = qmlTransferTimeout,
                                     QSslConfiguration tls = appTlsConfiguration());
    QNetworkAccessManager *create(QObject *parent) override;

private:
    std::chrono::milliseconds m_transferTimeout;
    QSslConfiguration m_tls;
};

// Serves the asset pictures through readAsset(); an asset that is missing or no picture
// fails the load, so that a picture's fallback shows.
class AssetImageProvider : public QQuickImageProvider
{
public:
    AssetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// Prepares `engine` as above. Call once per engine, before it loads anything.
void prepareQmlEngine(QQmlEngine &engine);
