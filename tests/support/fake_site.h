#pragma once

// A loopback HTTP/1.1 server for tests that must see a site misbehave on purpose: per path
// it plays a scripted response (status, headers, chunks with delays, stalls, early close,
// wrong lengths, Range answers) over plain TCP or TLS, and it logs every request.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

struct FakeChunk
{
    QByteArray bytes;
    std::chrono::milliseconds delay { 0 }; // waited before the chunk is written
};

struct FakeResponse
{
    enum class Length {
        automatic, // Content-Length is the size of all chunks
        absent, // no Content-Length; the body ends when the connection closes
        chunked, // Transfer-Encoding: chunked
        fixed, // Content-Length is `contentLength`, whatever the body holds
    };
    enum class Ending {
        complete, // the response ends normally (the connection stays open for more)
        close, // the connection is closed after the last chunk
        stall, // nothing more is sent and the connection stays open
    };

    int status = 200;
    HeaderList headers;
    QList<FakeChunk> chunks;
    Length length = Length::automatic;
    qint64 contentLength = 0;
    Ending ending = Ending::complete;
    std::optional<std::chrono::milliseconds> headDelay; // waited before the head
    bool stallBeforeHead = false; // the head is never sent
    bool acceptRanges = false; // answer Range requests with 206
    // After the chunks, keep writing the last chunk again at its delay, for ever.
    bool repeatLastChunk = false;

    static FakeResponse ok(QByteArray body, QByteArray contentType = "application/octet-stream");
    static FakeResponse withStatus(int status, QByteArray body = {});
};

struct FakeRequest
{
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery; // as sent, without the '?'
    HeaderList headers; // in the order sent, names as sent
    QByteArray body;

    [[nodiscard]] QList<QByteArray> headerValues(const QByteArray &name) const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] QByteArray target() const; // path and query as in the request line
};

class FakeSiteConnection;

class FakeSite : public QObject
{
    Q_OBJECT
public:
    enum class Transport { plain, tls };
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    explicit FakeSite(Transport transport = Transport::plain, QObject *parent = nullptr);
    ~FakeSite() override;

    // Starts listening on 127.0.0.1 with a port of the system's choice.
    bool start();
    void stop();

    [[nodiscard]] quint16 port() const;
    // "http(s)://localhost:<port>" + path; TLS certificates name localhost and 127.0.0.1.
    [[nodiscard]] QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;
    [[nodiscard]] QString authority() const; // "localhost:<port>"

    // Paths are matched without the query; a handler sees the whole request.
    void serve(const QByteArray &path, FakeResponse response);
    void serve(const QByteArray &path, Handler handler);
    // What an unknown path gets (default: 404 with an empty body).
    void serveOtherwise(Handler handler);

    [[nodiscard]] const QList<FakeRequest> &requests() const { return m_requests; }
    [[nodiscard]] int requestCount(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }
    [[nodiscard]] int openConnections() const;
    [[nodiscard]] int connectionsSeen() const { return m_connectionsSeen; }

    // The CA that signed the server certificate, and a configuration trusting only it.
    [[nodiscard]] static QSslCertificate testCaCertificate();
    [[nodiscard]] static QSslConfiguration clientConfiguration();
    // Makes every client of this process trust the test CA and nothing else, with
    // certificate verification left on.
    static void trustTestCaOnly();

Q_SIGNALS:
    void requestReceived(const FakeRequest &request);
    void connectionClosed();

private:
    friend class FakeSiteConnection;
    FakeResponse respond(const FakeRequest &request);
    void acceptPending();

    Transport m_transport;
    QTcpServer *m_server = nullptr;
    QMap<QByteArray, Handler> m_handlers;
    Handler m_fallback;
    QList<FakeRequest> m_requests;
    QList<QPointer<FakeSiteConnection>> m_connections;
    int m_connectionsSeen = 0;
};
