#include "app_update_notice_state.h"

#include "external_links.h"
#include "method_channel.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>

namespace {

// A failure that is not the host's refusal is a fault of the app: it goes on to the event loop
// instead of vanishing with the task that met it.
void passOn(std::exception_ptr fault)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [fault] { std::rethrow_exception(fault); }, Qt::QueuedConnection);
}

// The host's opener of external links, on the running engine's channel.
LinkOpener defaultLinkOpener()
{
    return [](QUrl address) { return openExternalLink(std::move(address)); };
}

} // namespace

AppUpdateNoticeState::AppUpdateNoticeState(QObject *parent)
    : AppUpdateNoticeState({}, defaultLinkOpener(), parent)
{
    m_check = [this] { return checkWindowsRelease(m_manifest); };
}

AppUpdateNoticeState::AppUpdateNoticeState(UpdateCheck check, LinkOpener opener, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
    , m_opener(std::move(opener))
{
}

void AppUpdateNoticeState::setMessages(TransientMessage *messages)
{
    if (m_messages == messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

void AppUpdateNoticeState::setManifest(const QUrl &manifest)
{
    if (m_manifest == manifest)
        return;
    m_manifest = manifest;
    Q_EMIT manifestChanged();
}

QString AppUpdateNoticeState::text() const
{
    if (!m_update)
        return {};
    return QStringLiteral("QUILLFEN %1 ist verfügbar.").arg(m_update->version);
}

QString AppUpdateNoticeState::buttonText()
{
    return QStringLiteral("Update herunterladen");
}

QString AppUpdateNoticeState::failureMessage()
{
    return QStringLiteral("Der Downloadlink konnte nicht geöffnet werden.");
}

void AppUpdateNoticeState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Kept to its end; nothing runs after it once the notice is gone.
    QCoro::connect(runCheck(), this, [] {});
}

QCoro::Task<> AppUpdateNoticeState::runCheck()
{
    const QPointer<AppUpdateNoticeState> self(this);
    std::optional<AppUpdate> update;
    try {
        update = co_await m_check();
    } catch (const std::exception &) {
        // The check is silent: whatever went wrong, there is simply no notice.
        update.reset();
    }
    if (!self)
        co_return;
    if (update) {
        m_update = std::move(update);
        Q_EMIT updateChanged();
    }
    m_checked = true;
    Q_EMIT checkedChanged();
}

void AppUpdateNoticeState::download()
{
    if (m_update)
        QCoro::connect(openDownload(m_update->download), this, [] {});
}

QCoro::Task<> AppUpdateNoticeState::openDownload(QUrl address)
{
    const QPointer<AppUpdateNoticeState> self(this);
    try {
        co_await m_opener(std::move(address));
    } catch (const ChannelError &) {
        if (self && m_messages)
            m_messages->show(this, failureMessage());
    } catch (...) {
        passOn(std::current_exception());
    }
}
