/*
 * Turns the catalog controller's refreshing state into the button's label and enabling, and a
 * press into a refresh whose outcome a coroutine reports. The controller's signal is passed on as
 * this object's own, so both properties are read again whenever it fires.
 */
#include "main_menu_state.h"

#include "shell_rules.h"

#include <qcorofuture.h>

MainMenuState::MainMenuState(QObject *parent)
    : QObject(parent)
{ }

void MainMenuState::setController(CatalogController *controller)
{
    if (m_controller == controller)
        return;
    // Otherwise a replaced controller would go on emitting refreshingChanged through this object.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &CatalogController::refreshingChanged, this, &MainMenuState::refreshingChanged);
    Q_EMIT controllerChanged();
    // Label and enabling derive from the controller, so a new one can change both at once.
    Q_EMIT refreshingChanged();
}

void MainMenuState::setMessages(TransientMessage *messages)
{
    if (m_messages == messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

void MainMenuState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

bool MainMenuState::isRefreshing() const
{
    return m_controller && m_controller->isRefreshing();
}

QString MainMenuState::refreshLabel() const
{
    return ShellRules::refreshLabel(isRefreshing());
}

bool MainMenuState::refreshEnabled() const
{
    return m_controller && !isRefreshing();
}

void MainMenuState::refresh()
{
    if (!refreshEnabled())
        return;
    QCoro::connect(refreshAndReport(m_controller->refresh()), this, [] {});
}

QCoro::Task<> MainMenuState::refreshAndReport(QFuture<bool> refresh)
{
    const QPointer<MainMenuState> self(this);
    const bool succeeded = co_await refresh;
    // The object can be gone once the await resumes, so self is tested before any member is read.
    if (!self || !m_shown || !m_messages)
        co_return;
    m_messages->show(this, succeeded ? refreshSucceededMessage : refreshFailedMessage);
}
