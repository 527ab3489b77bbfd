#pragma once

// A loopback server that takes every connection and never says a word: a TLS client waits
// for its handshake for ever, so its connection stage is all a test sees.

#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace testsupport {

class SilentServer
{
public:
    SilentServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server,
            [this] { m_accepted.append(m_server.nextPendingConnection()); });
    }

    [[nodiscard]] bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // "https://localhost:<port>" + path.
    [[nodiscard]] QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The connections taken so far; the server owns them.
    [[nodiscard]] const QList<QTcpSocket *> &accepted() const { return m_accepted; }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_accepted;
};

} // namespace testsupport
