#include "http_client.h"

#include "errors.h"
#include "tls_trust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoreApplication>

#include <coroutine>

namespace {

// Failures below HTTP: connection, TLS, proxy and protocol errors. Qt reports statuses of
// 4xx and 5xx as errors too, but for those the response itself is the answer.
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

} // namespace

// Follows one reply through its stages, arms the stage's time limit, and wakes the waiting
// coroutine. The coroutine is resumed from an event of the application object, never from
// inside a signal of the reply or of this watch: once resumed it may well destroy both.
class ReplyWatch : public QObject
{
public:
    ReplyWatch(QNetworkReply *reply, const HttpClientOptions &options, QUrl url)
        : reply(reply)
        , url(std::move(url))
        , m_followsRedirects(options.followRedirects)
    {
        // A large or endless body comes in pieces as it is read instead of piling up.
        reply->setReadBufferSize(options.bufferBytes);
        const HttpLimits &limits = options.limits;
        arm(m_connectTimer, limits.connect, QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau"));
        arm(m_openTimer, limits.open, QStringLiteral("Zeitüberschreitung beim Öffnen der Anfrage"));
        arm(m_headTimer, limits.head, QStringLiteral("Zeitüberschreitung beim Warten auf die Antwort"));
        arm(m_gapTimer, limits.chunkGap, QStringLiteral("Zeitüberschreitung beim Lesen der Antwort"));
        m_connectTimer.start();
        m_openTimer.start();

        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (!m_connectTimer.isActive() && !m_openTimer.isActive())
                return;
            m_connectTimer.stop();
            m_openTimer.stop();
            m_headTimer.start();
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (!hasHead())
                return;
            m_connectTimer.stop();
            m_openTimer.stop();
            m_headTimer.stop();
            m_gapTimer.start();
        });
        connect(reply, &QIODevice::readyRead, this, [this] {
            if (m_gapTimer.isActive())
                m_gapTimer.start();
        });
        // A followed redirect is a new request: its stages start again.
        connect(reply, &QNetworkReply::redirected, this, [this] {
            m_headTimer.stop();
            m_gapTimer.stop();
            m_connectTimer.start();
            m_openTimer.start();
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_connectTimer.stop();
            m_openTimer.stop();
            m_headTimer.stop();
            m_gapTimer.stop();
        });
        for (auto signal : { &QNetworkReply::requestSent, &QNetworkReply::metaDataChanged, &QNetworkReply::finished })
            connect(reply, signal, this, &ReplyWatch::wake);
        connect(reply, &QIODevice::readyRead, this, &ReplyWatch::wake);
        connect(reply, &QObject::destroyed, this, &ReplyWatch::wake);
    }

    ~ReplyWatch() override
    {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    }

    // Whether the head of the answer has arrived. The head of a redirect that Qt is about to
    // follow is no answer yet; one that it does not follow ends the reply and is the answer.
    [[nodiscard]] bool hasHead() const
    {
        if (!reply)
            return false;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return false;
        // While Qt follows a redirect the reply keeps the 3xx status until the next head.
        const bool redirecting = status.toInt() >= 300 && status.toInt() < 400;
        return !(m_followsRedirects && redirecting && !reply->isFinished());
    }

    [[nodiscard]] bool failed() const { return timedOut || !reply || cancelled || isTransportError(reply->error()); }

    [[noreturn]] void raise() const
    {
        const QString where = url.toString();
        if (timedOut)
            throw TimeoutError(*timedOut + QStringLiteral(": ") + where);
        if (!reply)
            throw NetworkError(QStringLiteral("HTTP-Verbindung wurde geschlossen: ") + where);
        if (cancelled)
            throw NetworkError(QStringLiteral("HTTP-Antwort wurde abgebrochen: ") + where);
        throw NetworkError(reply->errorString());
    }

    // Suspends the awaiting coroutine until the reply shows any activity.
    struct Activity
    {
        ReplyWatch *watch;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { watch->m_waiter = waiter; }
        void await_resume() const noexcept { }
    };
    [[nodiscard]] Activity activity() { return Activity { this }; }

    QPointer<QNetworkReply> reply;
    QUrl url;
    std::optional<QString> timedOut;
    bool cancelled = false;

private:
    void wake()
    {
        if (!m_waiter)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [watch = QPointer<ReplyWatch>(this)] {
                if (!watch || !watch->m_waiter)
                    return;
                std::exchange(watch->m_waiter, {}).resume();
            },
            Qt::QueuedConnection);
    }

    void arm(QTimer &timer, std::chrono::milliseconds limit, QString message)
    {
        timer.setSingleShot(true);
        timer.setInterval(limit);
        connect(&timer, &QTimer::timeout, this, [this, message = std::move(message)] {
            timedOut = message;
            if (reply)
                reply->abort();
        });
    }

    QTimer m_connectTimer;
    QTimer m_openTimer;
    QTimer m_headTimer;
    QTimer m_gapTimer;
    bool m_followsRedirects;
    std::coroutine_handle<> m_waiter;
};

HttpResponse::HttpResponse() = default;
HttpResponse::HttpResponse(std::unique_ptr<ReplyWatch> watch)
    : m_watch(std::move(watch))
{ }
HttpResponse::HttpResponse(HttpResponse &&) noexcept = default;
HttpResponse &HttpResponse::operator=(HttpResponse &&) noexcept = default;
HttpResponse::~HttpResponse() = default;

int HttpResponse::status() const
{
    return m_watch && m_watch->reply ? m_watch->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

const QUrl &HttpResponse::url() const
{
    static const QUrl none;
    return m_watch ? m_watch->url : none;
}

std::optional<qint64> HttpResponse::contentLength() const
{
    if (!m_watch || !m_watch->reply)
        return std::nullopt;
    const QVariant length = m_watch->reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return std::nullopt;
    return length.toLongLong();
}

std::optional<QByteArray> HttpResponse::header(const QByteArray &name) const
{
    if (!m_watch || !m_watch->reply || !m_watch->reply->hasRawHeader(name))
        return std::nullopt;
    return m_watch->reply->rawHeader(name);
}

bool HttpResponse::headerRepeated(const QByteArray &name) const
{
    const auto value = header(name);
    return value && value->contains(", ");
}

QCoro::Task<std::optional<QByteArray>> HttpResponse::nextChunk()
{
    ReplyWatch *watch = m_watch.get();
    if (!watch)
        throw NetworkError(QStringLiteral("HTTP-Antwort fehlt"));
    for (;;) {
        if (!watch->reply || watch->cancelled)
            watch->raise();
        // What arrived before a failure is handed out first; the failure comes next.
        if (watch->reply->bytesAvailable() > 0)
            co_return watch->reply->readAll();
        if (watch->failed())
            watch->raise();
        if (watch->reply->isFinished())
            co_return std::nullopt;
        co_await watch->activity();
    }
}

QCoro::Task<QByteArray> HttpResponse::readAll()
{
    QByteArray body;
    while (auto chunk = co_await nextChunk())
        body += *chunk;
    co_return body;
}

void HttpResponse::cancel()
{
    if (!m_watch)
        return;
    m_watch->cancelled = true;
    if (m_watch->reply)
        m_watch->reply->abort();
}

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(options)
    , m_manager(std::make_unique<QNetworkAccessManager>())
{ }

HttpClient::~HttpClient()
{
    close();
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers)
{
    if (!m_manager)
        throw NetworkError(QStringLiteral("HTTP-Client ist geschlossen: ") + url.toString());
    QNetworkRequest request(url);
    request.setSslConfiguration(appTlsConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
        m_options.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : std::as_const(headers))
        request.setRawHeader(name, value);

    auto watch = std::make_unique<ReplyWatch>(m_manager->get(request), m_options, url);
    while (!watch->hasHead() && !watch->failed() && !watch->reply->isFinished())
        co_await watch->activity();
    if (!watch->hasHead())
        watch->raise();
    co_return HttpResponse(std::move(watch));
}

void HttpClient::close()
{
    if (!m_manager)
        return;
    const auto replies = m_manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->abort();
    m_manager->clearConnectionCache();
    m_manager.reset();
}
