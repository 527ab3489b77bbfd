/*
 * Queues each message to its channel's handler and queues the answer back, so neither side runs
 * inside the other's call. send() posts deliver(), which looks up the handler and gives it a reply
 * function that works once.
 */
#include "binary_messenger.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

BinaryMessenger::BinaryMessenger(QObject *parent)
    : QObject(parent)
{ }

void BinaryMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message, Reply onReply)
{
    QMetaObject::invokeMethod(
        this, [this, channel, message, onReply = std::move(onReply)] { deliver(channel, message, onReply); },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString &channel, const QByteArray &message, Reply onReply)
{
    const auto answered = std::make_shared<bool>(false);
    QPointer<BinaryMessenger> self(this);
    // Copies of this function share one flag, so the first call through any of them wins. The
    // QPointer turns null when the messenger is destroyed.
    Reply reply = [self, answered, onReply](const QByteArray &bytes) {
        if (*answered || !self)
            return;
        *answered = true;
        QMetaObject::invokeMethod(
            self.data(), [onReply, bytes] { onReply(bytes); }, Qt::QueuedConnection);
    };
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.cend()) {
        // Without a handler the sender still gets its answer, by the same queued path.
        reply({});
        return;
    }
    // A copy, so that a handler may replace itself while it runs.
    const Handler current = *handler;
    current(message, std::move(reply));
}
