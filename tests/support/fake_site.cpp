/*
 * Runs a scripted HTTP/1.1 server on the loopback interface, driven by the Qt event loop. The
 * listener hands each descriptor to FakeSite, which wraps it in a connection object; that object
 * buffers bytes, cuts requests out of them, asks FakeSite::respond for a response and plays it
 * step by step through timers. A connection answers one request at a time: m_responding holds back
 * parsing until finish() has completed the response before it. The handlers and the request log
 * belong to the site, are shared by its connections and have no locks, so use them from the site's
 * own thread.
 */
#include "fake_site.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

// qFatal ends the process, so a missing certificate stops the run here, with its path, and not
// later as an obscure handshake failure.
QByteArray readFileOrDie(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("FakeSite: cannot read %s", qPrintable(path));
    return file.readAll();
}

QString certificatePath(const char *name)
{
    // The macro must expand to a string literal, because it is joined with "/" at compile time.
    return QStringLiteral(QUILLFEN_TEST_CERT_DIR "/") + QLatin1String(name);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    // Keeps the status line well formed for codes not listed: 418 goes out as "HTTP/1.1 418
    // Status".
    default:
        return "Status";
    }
}

// Passes on the raw descriptor before any socket object exists, which lets the site choose between
// a plain and a TLS socket. onIncoming must be set before listening starts, since calling an empty
// std::function throws.
class FakeTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr descriptor) override { onIncoming(descriptor); }
};

} // namespace

// One client connection: parses requests one after another and plays their responses.
class FakeSiteConnection : public QObject
{
public:
    // The site owns the connection and the connection owns the socket. Deletion is deferred on
    // disconnect because the socket is still emitting its signal at that moment; afterwards the
    // site's QPointer to this object reads null.
    FakeSiteConnection(FakeSite *site, QTcpSocket *socket)
        : QObject(site)
        , m_site(site)
        , m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QIODevice::readyRead, this, &FakeSiteConnection::readRequests);
        connect(socket, &QAbstractSocket::disconnected, this, [this] {
            m_open = false;
            Q_EMIT m_site->connectionClosed();
            deleteLater();
        });
    }

    [[nodiscard]] bool isOpen() const { return m_open; }

private:
    // Runs when bytes arrive and again from finish(), since a pipelined request may already lie in
    // the buffer with no further readyRead to announce it. An incomplete request leaves the buffer
    // untouched and is parsed again from its start next time.
    void readRequests()
    {
        m_buffer += m_socket->readAll();
        while (!m_responding) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            FakeRequest request;
            const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
            // Trimming drops the '\r' left by splitting at '\n'. value() gives an empty array for
            // a missing part, so a malformed request line does not index out of range.
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            request.method = requestLine.value(0);
            const QByteArray target = requestLine.value(1);
            const qsizetype question = target.indexOf('?');
            // "/a?x=1" gives the path "/a" and the query "x=1".
            request.path = question < 0 ? target : target.left(question);
            request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
            qint64 bodyLength = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon);
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({ name, value });
                if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                    bodyLength = value.toLongLong();
            }
            // The 4 is the blank line "\r\n\r\n": with headEnd 100 and a body of 20 bytes, 124
            // bytes must have arrived.
            if (m_buffer.size() < headEnd + 4 + bodyLength)
                return;
            request.body = m_buffer.mid(headEnd + 4, bodyLength);
            // Consumed before the response is played, so that the buffer begins with the next
            // request when finish() resumes parsing.
            m_buffer.remove(0, headEnd + 4 + bodyLength);
            play(request, m_site->respond(request));
        }
    }

    void play(const FakeRequest &request, FakeResponse response)
    {
        m_responding = true;
        applyRange(request, response);
        m_response = std::move(response);
        m_nextChunk = 0;
        // m_responding stays true, so later requests on this connection are buffered but not
        // answered.
        if (m_response.stallBeforeHead)
            return;
        // Even a zero delay goes through the event loop, so the head is written after
        // readRequests() has returned.
        later(m_response.headDelay.value_or(std::chrono::milliseconds(0)), [this] {
            writeHead();
            writeNextChunk();
        });
    }

    // Understands one range with a start, "bytes=4-" or "bytes=4-9". A suffix such as "bytes=-5"
    // or a list of ranges does not match and gets the full response, as does any request whose
    // scripted status is not 200.
    static void applyRange(const FakeRequest &request, FakeResponse &response)
    {
        if (!response.acceptRanges)
            return;
        response.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", "bytes"));
        const QByteArray range = request.header("range");
        static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
        const auto match = pattern.match(QString::fromLatin1(range));
        if (!match.hasMatch() || response.status != 200)
            return;
        // A range may cross chunk borders, so the chunks are joined first. The partial answer is
        // then a single chunk, without the scripted chunk delays.
        QByteArray whole;
        for (const FakeChunk &chunk : std::as_const(response.chunks))
            whole += chunk.bytes;
        const qint64 total = whole.size();
        const qint64 first = match.captured(1).toLongLong();
        // The end is inclusive and capped: for 10 bytes, "4-" and "4-99" both end at 9, and "2-5"
        // yields 4 bytes. With an empty body every start is out of range and the answer is 416.
        const qint64 last = match.captured(2).isEmpty() ? total - 1 : qMin(match.captured(2).toLongLong(), total - 1);
        if (first >= total || last < first) {
            response.status = 416;
            response.headers.append(
                std::pair<QByteArray, QByteArray>("Content-Range", "bytes */" + QByteArray::number(total)));
            response.chunks.clear();
            return;
        }
        response.status = 206;
        response.headers.append(std::pair<QByteArray, QByteArray>("Content-Range",
            QByteArray("bytes ") + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                + QByteArray::number(total)));
        response.chunks = { FakeChunk { whole.mid(first, last - first + 1), {} } };
        // A scripted length described the whole body, so the slice gets its own. The ending and
        // repeatLastChunk still apply.
        response.length = FakeResponse::Length::automatic;
    }

    void writeHead()
    {
        QByteArray head
            = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reasonPhrase(m_response.status) + "\r\n";
        // Scripted headers go out unchanged, ahead of the framing header chosen below. A
        // Content-Length among them is sent in addition to the one added here.
        for (const auto &[name, value] : std::as_const(m_response.headers))
            head += name + ": " + value + "\r\n";
        switch (m_response.length) {
        case FakeResponse::Length::automatic: {
            qint64 size = 0;
            // Each chunk counts once, so with repeatLastChunk the body outgrows the declared
            // length.
            for (const FakeChunk &chunk : std::as_const(m_response.chunks))
                size += chunk.bytes.size();
            head += "Content-Length: " + QByteArray::number(size) + "\r\n";
            break;
        }
        case FakeResponse::Length::fixed:
            head += "Content-Length: " + QByteArray::number(m_response.contentLength) + "\r\n";
            break;
        case FakeResponse::Length::chunked:
            head += "Transfer-Encoding: chunked\r\n";
            break;
        case FakeResponse::Length::absent:
            head += "Connection: close\r\n";
            break;
        }
        head += "\r\n";
        m_socket->write(head);
    }

    void writeChunk(const QByteArray &bytes)
    {
        if (m_response.length == FakeResponse::Length::chunked) {
            if (bytes.isEmpty())
                return; // an empty chunk would end the body
            // The size line is hexadecimal: 26 bytes are announced as "1a".
            m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        } else {
            m_socket->write(bytes);
        }
    }

    // Each step writes one chunk and calls back here from a timer, so a long or endless body does
    // not deepen the stack.
    void writeNextChunk()
    {
        if (m_nextChunk < m_response.chunks.size()) {
            const FakeChunk chunk = m_response.chunks[m_nextChunk++];
            later(chunk.delay, [this, chunk] {
                writeChunk(chunk.bytes);
                writeNextChunk();
            });
            return;
        }
        // Stepping the index back makes the next call find the last chunk again. finish() is then
        // never reached, so the scripted ending has no effect and writing goes on until the
        // connection goes away. Without the isEmpty() check the index would become -1.
        if (m_response.repeatLastChunk && !m_response.chunks.isEmpty()) {
            --m_nextChunk;
            writeNextChunk();
            return;
        }
        finish();
    }

    // Only a complete response on a connection that stays open clears m_responding; after a stall
    // or a close no further request is answered.
    void finish()
    {
        switch (m_response.ending) {
        case FakeResponse::Ending::stall:
            return;
        case FakeResponse::Ending::close:
            // Qt sends data still waiting to be written before it closes, so the chunks written so
            // far are not cut off.
            m_socket->disconnectFromHost();
            return;
        case FakeResponse::Ending::complete:
            if (m_response.length == FakeResponse::Length::chunked)
                m_socket->write("0\r\n\r\n");
            // Without a declared length, closing is the only way to mark the end of the body.
            if (m_response.length == FakeResponse::Length::absent) {
                m_socket->disconnectFromHost();
                return;
            }
            m_responding = false;
            readRequests();
            return;
        }
    }

    // With this object as the timer's context, a pending step is dropped when the connection is
    // destroyed. The state is checked when the timer fires, because the client may have left
    // during the delay.
    template <typename F> void later(std::chrono::milliseconds delay, F step)
    {
        QTimer::singleShot(delay, this, [this, step = std::move(step)] {
            if (m_open && m_socket->state() == QAbstractSocket::ConnectedState)
                step();
        });
    }

    FakeSite *m_site;
    QTcpSocket *m_socket;
    // Bytes received but not yet consumed; may hold several requests or part of one.
    QByteArray m_buffer;
    bool m_open = true;
    bool m_responding = false;
    FakeResponse m_response;
    // Index of the next chunk to write; equals the chunk count once all are written.
    qsizetype m_nextChunk = 0;
};

FakeResponse FakeResponse::ok(QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.headers = { { "Content-Type", std::move(contentType) } };
    response.chunks = { FakeChunk { std::move(body), {} } };
    return response;
}

FakeResponse FakeResponse::withStatus(int status, QByteArray body)
{
    FakeResponse response;
    response.status = status;
    response.chunks = { FakeChunk { std::move(body), {} } };
    return response;
}

QList<QByteArray> FakeRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

// The first value wins. A missing header and an empty one both give an empty array; headerValues()
// tells them apart.
QByteArray FakeRequest::header(const QByteArray &name) const
{
    return headerValues(name).value(0);
}

QByteArray FakeRequest::target() const
{
    return rawQuery.isEmpty() ? path : path + '?' + rawQuery;
}

FakeSite::FakeSite(Transport transport, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
{
    // respond() calls the fallback unchecked, so there has to be one from the start.
    m_fallback = [](const FakeRequest &) { return FakeResponse::withStatus(404); };
}

FakeSite::~FakeSite()
{
    // Connections keep a raw pointer to the site, so they are deleted while its members still
    // exist, not later by the QObject base.
    stop();
}

// Call stop() before starting again, since m_server is overwritten. A false result means that
// listening failed.
bool FakeSite::start()
{
    auto *server = new FakeTcpServer(this);
    server->onIncoming = [this, server](qintptr descriptor) {
        QTcpSocket *socket = nullptr;
        if (m_transport == Transport::tls) {
            auto *tls = new QSslSocket;
            // Read once per process, at the first TLS connection, and shared by all sites.
            static const QSslCertificate certificate(readFileOrDie(certificatePath("server.pem")));
            static const QSslKey key(readFileOrDie(certificatePath("server.key")), QSsl::Rsa);
            tls->setLocalCertificate(certificate);
            tls->setPrivateKey(key);
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            socket = tls;
        } else {
            socket = new QTcpSocket;
        }
        // The socket has no parent yet, so it must be deleted by hand here. A descriptor that
        // fails is not counted as seen.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        ++m_connectionsSeen;
        m_connections.append(new FakeSiteConnection(this, socket));
        // The handshake starts after the connection object has attached its slots, so no signal
        // from it is missed.
        if (auto *tls = qobject_cast<QSslSocket *>(socket))
            tls->startServerEncryption();
        Q_UNUSED(server);
    };
    m_server = server;
    return m_server->listen(QHostAddress::LocalHost);
}

// The listener goes first, so that no connection joins the list while it is emptied. Handlers,
// logged requests and the count of connections seen survive a restart.
void FakeSite::stop()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    for (const auto &connection : std::as_const(m_connections))
        delete connection.data();
    m_connections.clear();
}

quint16 FakeSite::port() const
{
    // Without a server the port is 0, so build URLs after start().
    return m_server ? m_server->serverPort() : 0;
}

QString FakeSite::authority() const
{
    return QStringLiteral("localhost:%1").arg(port());
}

QUrl FakeSite::url(const QString &pathAndQuery) const
{
    const QString scheme = m_transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http");
    // The path must begin with '/', as it directly follows the port.
    return QUrl(scheme + QStringLiteral("://") + authority() + pathAndQuery);
}

void FakeSite::serve(const QByteArray &path, FakeResponse response)
{
    // Replaces any earlier handler for the path. Each request gets its own copy, so range handling
    // does not alter the stored response.
    m_handlers.insert(path, [response = std::move(response)](const FakeRequest &) { return response; });
}

void FakeSite::serve(const QByteArray &path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

void FakeSite::serveOtherwise(Handler handler)
{
    m_fallback = std::move(handler);
}

int FakeSite::requestCount(const QByteArray &path) const
{
    return static_cast<int>(std::count_if(
        m_requests.cbegin(), m_requests.cend(), [&path](const FakeRequest &request) { return request.path == path; }));
}

int FakeSite::openConnections() const
{
    // Entries of destroyed connections stay in the list as null pointers until stop().
    return static_cast<int>(std::count_if(m_connections.cbegin(), m_connections.cend(),
        [](const auto &connection) { return connection && connection->isOpen(); }));
}

// The request is logged before its handler runs, so a handler that asks requestCount() for its
// path sees 1 on the first request. The handler is looked up after the signal, so a directly
// connected slot can still change the answer with serve().
FakeResponse FakeSite::respond(const FakeRequest &request)
{
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    const auto handler = m_handlers.constFind(request.path);
    return handler != m_handlers.cend() ? (*handler)(request) : m_fallback(request);
}

QSslCertificate FakeSite::testCaCertificate()
{
    return QSslCertificate(readFileOrDie(certificatePath("ca.pem")));
}

QSslConfiguration FakeSite::clientConfiguration()
{
    // Built from the process's original default, whatever a test has set since.
    static const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration configuration = original;
    // Replaces the whole CA list instead of adding to it, so certificates from the system's
    // authorities fail verification.
    configuration.setCaCertificates({ testCaCertificate() });
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

void FakeSite::trustTestCaOnly()
{
    // Applies to the whole process, for connections made afterwards, and is not undone when a site
    // is destroyed.
    QSslConfiguration::setDefaultConfiguration(clientConfiguration());
}
