#pragma once

// The demo site's HTTPS server: answers the WordPress REST collections "categories" and
// "posts" as a stock WordPress site does (paging, totals, `_fields`, `_embed`, the category
// filter, date order, its error objects), and serves files with lengths and byte ranges.

#include "demo_content.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QUrlQuery>

#include <utility>

class QSslServer;
class QTcpSocket;

struct DemoRequest
{
    QByteArray method;
    QByteArray path;
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
};

struct DemoResponse
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool compressible = false; // generated text that may travel compressed
};

// What the site answers for one request; pure, so that it can be tested without sockets.
[[nodiscard]] DemoResponse answerDemoRequest(const DemoContent &content, const DemoRequest &request);

class DemoServer : public QObject
{
    Q_OBJECT
public:
    DemoServer(DemoContent content, QSslConfiguration tls, QObject *parent = nullptr);
    ~DemoServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    // What the site serves from now on; for content whose addresses carry the port that
    // listen() was given by the system.
    void setContent(DemoContent content);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;

private:
    void accept();
    void serve(QTcpSocket *socket);

    DemoContent m_content;
    QSslServer *m_server;
};
