#pragma once

// What a QML engine may load: its own code from resources and from the QML import folders,
// pictures from its image providers and over https from a few named hosts, and nothing else.
// A title that a rich-text renderer would read as <img src="file:…"> or "http://…" gets no
// answer from the disk or the network.

#include <QNetworkAccessManager>
#include <QQmlAbstractUrlInterceptor>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

#include <memory>

class QQmlEngine;

struct QmlUrlPolicy
{
    // Hosts whose pictures are shown, over https only, on any port ("example.org").
    QStringList webHosts;
    // The image providers of the engine: image://<id>/….
    QStringList imageProviders;
    // Local folders that QML, JavaScript and qmldir files may come from: Qt's and the app's
    // import folders. Never a picture.
    QStringList codeFolders;
    // Local folders that pictures may come from. None in the app; a test that shows pictures
    // from its own temporary folder names it here.
    QStringList pictureFolders;

    // Whether the engine may load `url` as `type` (a url property, a picture, is UrlString).
    // An empty address loads nothing and passes.
    [[nodiscard]] bool allowsLoad(const QUrl &url, QQmlAbstractUrlInterceptor::DataType type) const;
    // Whether a network request for `url` may be sent: https on one of webHosts, without user
    // information.
    [[nodiscard]] bool allowsRequest(const QUrl &url) const;
};

// What a refused load is turned into: an address that fails at once without the disk or the
// network (an image provider that no engine has), so a picture shows its fallback.
[[nodiscard]] QUrl refusedQmlUrl();

// The policy as a URL interceptor of the engine: every address it refuses becomes
// refusedQmlUrl().
class QmlUrlGuard : public QQmlAbstractUrlInterceptor
{
public:
    explicit QmlUrlGuard(QmlUrlPolicy policy);
    QUrl intercept(const QUrl &path, DataType type) override;
    [[nodiscard]] const QmlUrlPolicy &policy() const { return m_policy; }

private:
    QmlUrlPolicy m_policy;
};

// The network access of a QML engine: only requests the policy allows are sent (any other
// ends at once with QNetworkReply::ProtocolUnknownError, nothing reaches the network), every
// request gets `tls`, and a redirect is followed only to an address the policy allows. Given a
// cache (setCache()), a GET that cannot reach its site is answered from the cache when it
// holds the address (CacheFallbackReply).
class QmlNetworkAccessManager : public QNetworkAccessManager
{
public:
    QmlNetworkAccessManager(
        std::shared_ptr<const QmlUrlPolicy> policy, QSslConfiguration tls, QObject *parent = nullptr);

    [[nodiscard]] const QmlUrlPolicy &policy() const { return *m_policy; }

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *data) override;

private:
    QNetworkReply *send(Operation operation, const QNetworkRequest &request, QIODevice *data);

    std::shared_ptr<const QmlUrlPolicy> m_policy;
    QSslConfiguration m_tls;
};

// The local folders among the engine's import paths, for QmlUrlPolicy::codeFolders.
[[nodiscard]] QStringList localImportFolders(const QQmlEngine &engine);

// Installs a QmlUrlGuard with `policy` on the engine; it lives as long as the engine does.
void installQmlUrlGuard(QQmlEngine &engine, QmlUrlPolicy policy);
