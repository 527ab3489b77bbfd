#pragma once

// Carries channel messages from the app to the handlers that hosts and plugins install.
// Delivery and replies always arrive on a later turn of the UI thread's event loop, never
// inside the call that sent them.

#include "engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QUILLFEN_ENGINE_EXPORT BinaryMessenger : public QObject
{
    Q_OBJECT

public:
    // Empty bytes mean that nothing answered: no handler, or one that does not implement it.
    using Reply = std::function<void(const QByteArray &reply)>;
    // The handler answers through `reply` at most once, now or later; further calls are ignored.
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);

    // Installs the handler of a channel, replacing the one before; an empty handler removes it.
    void setMessageHandler(const QString &channel, Handler handler);

    // The handler is looked up when the message is delivered. A reply that arrives after the
    // messenger is gone is dropped.
    void send(const QString &channel, const QByteArray &message, Reply onReply);

private:
    void deliver(const QString &channel, const QByteArray &message, Reply onReply);

    QHash<QString, Handler> m_handlers;
};
