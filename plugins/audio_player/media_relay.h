#pragma once

// Lets the media framework fetch network files with the app's TLS trust. GStreamer opens its
// own connections, trusts only the system's CA certificates and reports any TLS or HTTP
// problem as "Internal data stream error."; so the player gives it a loopback address of this
// relay instead, and the relay fetches the file over Qt's network stack with the app's TLS
// configuration, passing byte ranges, lengths and statuses through. What went wrong upstream
// is kept, so that the player can say it.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <optional>

class MediaRelay : public QObject
{
    Q_OBJECT
public:
    // `gapLimit`: how long the upstream may send nothing before the relay gives up; below the
    // framework's own limit, so that the relay's reason is the one reported.
    explicit MediaRelay(QSslConfiguration tls, std::chrono::milliseconds gapLimit = std::chrono::seconds(12),
        QObject *parent = nullptr);

    // A loopback address through which the framework fetches `source`. Only the latest source
    // is served: the exchanges of the one before are cut, and its failure is forgotten.
    // Throws nothing; returns an empty URL when the relay cannot listen.
    [[nodiscard]] QUrl open(const QUrl &source);
    // What went wrong upstream for the latest source; none while nothing did.
    [[nodiscard]] std::optional<QString> failure() const { return m_failure; }

Q_SIGNALS:
    void exchangesCut();

private:
    void accept();
    void fail(const QByteArray &token, const QString &reason);

    QSslConfiguration m_tls;
    std::chrono::milliseconds m_gapLimit;
    QTcpServer m_server;
    QNetworkAccessManager m_network;
    QUrl m_source;
    QByteArray m_token;
    std::optional<QString> m_failure;

    friend class RelayExchange;
};
