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

std::optional<AppUpdate> nextShownUpdate(
    const std::optional<AppUpdate> &shown, const std::optional<AppUpdate> &found, bool pointerOnContent)
{
    if (!pointerOnContent || (shown && found))
        return found;
    return shown;
}

AppUpdateNoticeState::AppUpdateNoticeState(QObject *parent)
    : AppUpdateNoticeState({}, defaultLinkOpener(), parent)
{
    m_check = [this] { return askForWindowsRelease(m_manifest); };
}

AppUpdateNoticeState::AppUpdateNoticeState(UpdateCheck check, LinkOpener opener, QObject *parent)
    : QObject(parent)
    , m_check(std::move(check))
    , m_opener(std::move(opener))
{ }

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
    recall();
}

void AppUpdateNoticeState::setStore(KeptUpdateStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
    recall();
}

void AppUpdateNoticeState::setPointerOnContent(bool on)
{
    if (m_pointerOnContent == on)
        return;
    m_pointerOnContent = on;
    Q_EMIT pointerOnContentChanged();
    show(m_found);
}

void AppUpdateNoticeState::componentComplete()
{
    m_complete = true;
    recall();
}

void AppUpdateNoticeState::recall()
{
    // QML sets the store and the manifest one after the other: the file is read once both are.
    if (!m_complete || m_started)
        return;
    m_found = m_store ? m_store->recall(m_manifest) : std::nullopt;
    // Kept from before, the card is there from the first frame: nothing moves.
    if (m_shown != m_found) {
        m_shown = m_found;
        Q_EMIT updateChanged();
    }
}

void AppUpdateNoticeState::show(const std::optional<AppUpdate> &found)
{
    std::optional<AppUpdate> next = nextShownUpdate(m_shown, found, m_pointerOnContent);
    if (next == m_shown)
        return;
    m_shown = std::move(next);
    Q_EMIT updateChanged();
}

QString AppUpdateNoticeState::text() const
{
    if (!m_shown)
        return {};
    return QStringLiteral("QUILLFEN %1 ist verfügbar.").arg(m_shown->version);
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
    UpdateAnswer answer = UpdateAnswer::unanswered();
    try {
        answer = co_await m_check();
    } catch (const std::exception &) {
        // The check is silent: whatever went wrong, it simply learned nothing.
        answer = UpdateAnswer::unanswered();
    }
    if (!self)
        co_return;
    // Without an answer (offline) the kept update still holds; an answer replaces it.
    if (answer.answered) {
        if (m_store && answer.update != m_found)
            (void)m_store->keep(m_manifest, answer.update);
        m_found = std::move(answer.update);
        show(m_found);
    }
    m_checked = true;
    Q_EMIT checkedChanged();
}

void AppUpdateNoticeState::download()
{
    if (m_shown)
        QCoro::connect(openDownload(m_shown->download), this, [] {});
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
