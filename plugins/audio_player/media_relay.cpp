/*
 * Serves the current media file on a loopback HTTP port while fetching it upstream through Qt's
 * network stack. MediaRelay::open sets the source with a fresh token and clears the failure;
 * accept then wraps each incoming connection in a RelayExchange. The exchange collects the request
 * head, starts the upstream GET, answers with a head of its own and pumps the body as both sides
 * allow. Exchanges read the relay's source and TLS settings and report errors through fail, which
 * compares tokens. Signals drive an exchange, so m_upstream, m_headSent and m_ended record how far
 * it has come.
 */
#include "media_relay.h"

#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>

namespace {

constexpr qsizetype requestHeadLimit = 16 * 1024;
// How much of the file may wait in memory on either side before reading pauses.
constexpr qint64 bufferLimit = 256 * 1024;

const QList<QByteArray> passedHeaders { "content-type", "content-length", "content-range", "accept-ranges" };

QByteArray freshToken()
{
    // Four quint32 values fill the 16 bytes and become 32 hex digits, which need no escaping in a
    // URL path; the size has to stay a multiple of 4 to be filled whole.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

QString reasonFor(QNetworkReply::NetworkError error, const QString &text)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS-Verbindung abgelehnt: ") + text;
    // Qt can report an expired transfer timeout as a cancelled operation, so both codes mean a
    // timeout here. The abort in end() does not get this far, as upstreamFinished returns once
    // m_ended is set.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Zeitüberschreitung beim Laden der Datei");
    default:
        return QStringLiteral("Netzwerkfehler: ") + text;
    }
}

QByteArray emptyAnswer(int status, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

// One request of the framework: its head is read, the file is fetched upstream, and the
// answer flows back with as little held in memory as the limits allow.
class RelayExchange : public QObject
{
public:
    RelayExchange(MediaRelay *relay, QTcpSocket *socket)
        : QObject(relay)
        , m_relay(relay)
        , m_socket(socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &RelayExchange::readHead);
        // Sent bytes make room again; without this call a transfer paused at bufferLimit would not
        // go on.
        connect(socket, &QTcpSocket::bytesWritten, this, &RelayExchange::pump);
        connect(socket, &QTcpSocket::disconnected, this, &RelayExchange::end);
        connect(relay, &MediaRelay::exchangesCut, this, &RelayExchange::end);
    }

private:
    void readHead()
    {
        if (m_upstream)
            return;
        m_head += m_socket->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > requestHeadLimit)
                answerAndClose(emptyAnswer(431, "Request Header Fields Too Large"));
            return;
        }
        const QList<QByteArray> lines = m_head.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        // Kept per exchange, so that after open() has set a new token a late error of this one no
        // longer matches in fail().
        m_token = m_relay->m_token;
        if (requestLine.size() != 3 || requestLine[0] != "GET" || requestLine[1] != "/" + m_token) {
            answerAndClose(emptyAnswer(404, "Not Found"));
            return;
        }
        QNetworkRequest request(m_relay->m_source);
        request.setSslConfiguration(m_relay->m_tls);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(int(m_relay->m_gapLimit.count()));
        // The bytes must arrive as the server keeps them, or ranges would not fit.
        request.setRawHeader("Accept-Encoding", "identity");
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0 && lines[i].left(colon).trimmed().toLower() == "range")
                request.setRawHeader("Range", lines[i].mid(colon + 1).trimmed());
        }
        m_upstream = m_relay->m_network.get(request);
        m_upstream->setParent(this);
        // A full buffer makes Qt stop reading from the server until pump() takes bytes, so a slow
        // reader slows the download.
        m_upstream->setReadBufferSize(bufferLimit);
        connect(m_upstream, &QNetworkReply::metaDataChanged, this, &RelayExchange::answerHead);
        connect(m_upstream, &QIODevice::readyRead, this, &RelayExchange::pump);
        connect(m_upstream, &QNetworkReply::finished, this, &RelayExchange::upstreamFinished);
    }

    [[nodiscard]] bool upstreamHasHead() const
    {
        const QVariant status = m_upstream->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return false;
        // Qt follows redirects itself; their heads are not the answer.
        const int code = status.toInt();
        // A 302 met on the way is passed over until the reply has finished; 206 or 404 is taken at
        // once.
        return code < 300 || code >= 400 || m_upstream->isFinished();
    }

    void answerHead()
    {
        if (m_headSent || !upstreamHasHead())
            return;
        const int status = m_upstream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200 && status != 206) {
            // Noted before the answer goes out, so that the reason is there when the framework
            // reports its own error.
            m_relay->fail(m_token, QStringLiteral("Server antwortet mit HTTP %1").arg(status));
            answerAndClose(emptyAnswer(status, reasonPhrase()));
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase() + "\r\n";
        for (const QByteArray &name : passedHeaders) {
            if (m_upstream->hasRawHeader(name))
                head += name + ": " + m_upstream->rawHeader(name) + "\r\n";
        }
        // Without a length the body ends where the connection does.
        head += "Connection: close\r\n\r\n";
        m_headSent = true;
        m_socket->write(head);
        pump();
    }

    // HTTP/2 answers carry no reason phrase; HTTP/1.1 needs one.
    [[nodiscard]] QByteArray reasonPhrase() const
    {
        const QByteArray phrase = m_upstream->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        return phrase.isEmpty() ? QByteArray("Status") : phrase;
    }

    void pump()
    {
        if (!m_upstream || !m_headSent)
            return;
        // The limit is checked before each read: with just under 256 KiB waiting, one more chunk
        // of up to 256 KiB may follow, so less than 512 KiB wait in the socket.
        while (m_upstream->bytesAvailable() > 0 && m_socket->bytesToWrite() < bufferLimit)
            m_socket->write(m_upstream->read(bufferLimit));
        if (m_upstream->isFinished() && m_upstream->bytesAvailable() == 0
            && m_upstream->error() == QNetworkReply::NoError && m_socket->bytesToWrite() == 0)
            m_socket->disconnectFromHost();
    }

    void upstreamFinished()
    {
        if (m_ended)
            return;
        if (m_upstream->error() == QNetworkReply::NoError) {
            answerHead();
            pump();
            return;
        }
        m_relay->fail(m_token, reasonFor(m_upstream->error(), m_upstream->errorString()));
        // A transfer that breaks off after the head is cut short for the framework too.
        if (m_headSent)
            m_socket->abort();
        else
            answerAndClose(emptyAnswer(502, "Bad Gateway"));
    }

    void answerAndClose(const QByteArray &answer)
    {
        m_socket->write(answer);
        m_socket->disconnectFromHost();
    }

    void end()
    {
        if (m_ended)
            return;
        // Set first, because the aborts below can emit finished and disconnected at once and so
        // re-enter upstreamFinished and end(). deleteLater is used since end() runs inside signals
        // of the exchange's own socket.
        m_ended = true;
        if (m_upstream)
            m_upstream->abort();
        m_socket->abort();
        deleteLater();
    }

    MediaRelay *m_relay;
    QTcpSocket *m_socket;
    QPointer<QNetworkReply> m_upstream;
    QByteArray m_head;
    QByteArray m_token;
    bool m_headSent = false;
    bool m_ended = false;
};

MediaRelay::MediaRelay(QSslConfiguration tls, std::chrono::milliseconds gapLimit, QObject *parent)
    : QObject(parent)
    , m_tls(std::move(tls))
    , m_gapLimit(gapLimit)
{
    connect(&m_server, &QTcpServer::newConnection, this, &MediaRelay::accept);
}

QUrl MediaRelay::open(const QUrl &source)
{
    // The old exchanges end before the state they report into is reset for the new source.
    Q_EMIT exchangesCut();
    m_source = source;
    m_token = freshToken();
    m_failure.reset();
    // Loopback only; the token in the path keeps other programs from using the relay.
    if (!m_server.isListening() && !m_server.listen(QHostAddress::LocalHost, 0))
        return {};
    QUrl relayed;
    relayed.setScheme(QStringLiteral("http"));
    relayed.setHost(QStringLiteral("127.0.0.1"));
    relayed.setPort(m_server.serverPort());
    relayed.setPath(u'/' + QString::fromLatin1(m_token));
    return relayed;
}

void MediaRelay::accept()
{
    // One signal may cover several waiting connections, hence the loop.
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        new RelayExchange(this, socket);
}

// The first reason wins: an HTTP 404 noted by answerHead is not replaced by the error Qt reports
// for the same reply when it finishes.
void MediaRelay::fail(const QByteArray &token, const QString &reason)
{
    // An exchange of an earlier source says nothing about the current one.
    if (token == m_token && !m_failure)
        m_failure = reason;
}
