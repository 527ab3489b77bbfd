#pragma once

// A loopback port that refuses every connection for as long as this object lives: a TCP
// socket bound to a port of the system's choice that never listens. Unlike a port found by
// opening a server and closing it again, no other program can take it while the test runs.

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace testsupport {

class RefusingPort
{
public:
    RefusingPort() { m_bound = m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress); }

    [[nodiscard]] bool isBound() const { return m_bound; }
    [[nodiscard]] quint16 port() const { return m_socket.localPort(); }
    // "<scheme>://localhost:<port>" + path.
    [[nodiscard]] QUrl url(const QString &scheme, const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("%1://localhost:%2%3").arg(scheme).arg(port()).arg(path));
    }

private:
    QTcpSocket m_socket;
    bool m_bound = false;
};

} // namespace testsupport
