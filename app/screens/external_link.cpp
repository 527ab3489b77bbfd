/*
 * Counts the requests under way, so overlapping calls of open() show as one busy period, and hands
 * each to a coroutine that waits for the host. Success or a ChannelError comes back through
 * settle() as opened() or failed().
 */
#include "external_link.h"

#include "binary_messenger.h"
#include "external_links.h"
#include "method_channel.h"

#include <QCoreApplication>

#include <exception>

ExternalLink::ExternalLink(QObject *parent)
    : QObject(parent)
{ }

void ExternalLink::open(const QUrl &address)
{
    ++m_pending;
    if (m_pending == 1)
        Q_EMIT openingChanged();
    run(address);
}

QCoro::Task<> ExternalLink::run(QUrl address)
{
    // Taken before the wait, during which the object may be destroyed; settle() touches members
    // and must not run then.
    const QPointer<ExternalLink> self(this);
    bool succeeded = false;
    try {
        co_await openExternalLink(std::move(address), m_messenger.data());
        succeeded = true;
    } catch (const ChannelError &) {
        succeeded = false;
    } catch (...) {
        // Not a refusal but a fault of the app: it goes on to the event loop instead of
        // vanishing with this task.
        const std::exception_ptr fault = std::current_exception();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [fault] { std::rethrow_exception(fault); }, Qt::QueuedConnection);
        co_return;
    }
    if (self)
        settle(succeeded);
}

void ExternalLink::settle(bool succeeded)
{
    // With two requests pending, only the second reply sends openingChanged().
    --m_pending;
    if (m_pending == 0)
        Q_EMIT openingChanged();
    if (succeeded)
        Q_EMIT opened();
    else
        Q_EMIT failed();
}
