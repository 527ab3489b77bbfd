#include "qml_url_policy.h"

#include "picture_cache.h"

#include <QDir>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QTimer>

namespace {

constexpr Qt::CaseSensitivity pathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// A host as the URL parser normalises it (lower case, no port), so that both sides compare alike.
QString normalisedHost(const QString &host)
{
    return QUrl(QStringLiteral("https://") + host).host();
}

bool isCode(QQmlAbstractUrlInterceptor::DataType type)
{
    return type != QQmlAbstractUrlInterceptor::UrlString;
}

// A local file below one of `folders`. A file URL with a host names a share on another
// machine (a network request on Windows) and never counts as local here.
bool isInsideFolders(const QUrl &url, const QStringList &folders)
{
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    for (const QString &folder : folders) {
        const QString root = QDir::cleanPath(folder);
        if (root.isEmpty())
            continue;
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (path.startsWith(prefix, pathCase))
            return true;
    }
    return false;
}

// The answer to a request that is not sent: it fails in the next turn of the event loop, as
// a reply does that could not connect.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ProtocolUnknownError, QStringLiteral("address not allowed: ") + request.url().toDisplayString());
        open(QIODevice::ReadOnly);
        setFinished(true);
        QTimer::singleShot(0, this, [this] {
            Q_EMIT errorOccurred(error());
            Q_EMIT finished();
        });
    }

    void abort() override { }
    [[nodiscard]] qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

bool QmlUrlPolicy::allowsLoad(const QUrl &url, QQmlAbstractUrlInterceptor::DataType type) const
{
    if (url.isEmpty())
        return true;
    const QString scheme = url.scheme();
    // The engine's own resources: the app's modules, Qt's modules and their pictures.
    if (scheme == u"qrc")
        return true;
    if (isCode(type))
        return isInsideFolders(url, codeFolders);
    if (scheme == u"image")
        return imageProviders.contains(url.host());
    if (scheme == u"file")
        return isInsideFolders(url, pictureFolders);
    return allowsRequest(url);
}

bool QmlUrlPolicy::allowsRequest(const QUrl &url) const
{
    if (!url.isValid() || url.scheme() != u"https" || !url.userInfo().isEmpty() || url.host().isEmpty())
        return false;
    for (const QString &host : webHosts) {
        if (url.host() == normalisedHost(host))
            return true;
    }
    return false;
}

QUrl refusedQmlUrl()
{
    return QUrl(QStringLiteral("image://refused/"));
}

QmlUrlGuard::QmlUrlGuard(QmlUrlPolicy policy)
    : m_policy(std::move(policy))
{ }

QUrl QmlUrlGuard::intercept(const QUrl &path, DataType type)
{
    return m_policy.allowsLoad(path, type) ? path : refusedQmlUrl();
}

QmlNetworkAccessManager::QmlNetworkAccessManager(
    std::shared_ptr<const QmlUrlPolicy> policy, QSslConfiguration tls, QObject *parent)
    : QNetworkAccessManager(parent)
    , m_policy(std::move(policy))
    , m_tls(std::move(tls))
{
    setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

QNetworkReply *QmlNetworkAccessManager::createRequest(
    Operation operation, const QNetworkRequest &request, QIODevice *data)
{
    if (!m_policy->allowsRequest(request.url()))
        return new RefusedReply(operation, request, this);
    // With a cache, a picture seen before still shows when the site cannot be reached.
    const auto loadControl
        = request.attribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    if (operation == GetOperation && cache() && loadControl.toInt() == QNetworkRequest::PreferNetwork) {
        return new CacheFallbackReply(
            request, cache(), [this](const QNetworkRequest &each) { return send(GetOperation, each, nullptr); }, this);
    }
    return send(operation, request, data);
}

QNetworkReply *QmlNetworkAccessManager::send(Operation operation, const QNetworkRequest &request, QIODevice *data)
{
    QNetworkRequest guarded(request);
    guarded.setSslConfiguration(m_tls);
    // A redirect is a new address: it is followed only where a request could go itself.
    guarded.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, guarded, data);
    connect(reply, &QNetworkReply::redirected, reply, [policy = m_policy, reply](const QUrl &target) {
        if (policy->allowsRequest(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

QStringList localImportFolders(const QQmlEngine &engine)
{
    QStringList folders;
    for (const QString &path : engine.importPathList()) {
        // Import paths are file paths, or URLs for resources ("qrc:/…", ":/…").
        if (path.startsWith(QLatin1Char(':')) || path.startsWith(QLatin1String("qrc:")))
            continue;
        folders.append(QDir::cleanPath(path));
    }
    return folders;
}

void installQmlUrlGuard(QQmlEngine &engine, QmlUrlPolicy policy)
{
    auto *guard = new QmlUrlGuard(std::move(policy));
    engine.addUrlInterceptor(guard);
    // The engine keeps the interceptor by pointer only.
    QObject::connect(&engine, &QObject::destroyed, [guard] { delete guard; });
}
