/*
 * Records pushes and pops in the route list at once, but derives the highlighted name from it only
 * later. Changes that arrive while an update is scheduled share it, and it reads the list as it
 * stands when it runs, so a page pushed and popped in between leaves the name alone.
 */
#include "section_observer.h"

#include "library_sections.h"
#include "next_frame.h"
#include "shell_rules.h"

#include <QQuickItem>

SectionObserver::SectionObserver(QObject *parent)
    : RouteObserver(parent)
    , m_currentName(mainMenuName)
{ }

QStringList SectionObserver::routes() const
{
    QStringList names;
    for (const Route &route : m_routes)
        names.append(route.name);
    return names;
}

void SectionObserver::pagePushed(QObject *page, const QString &routeName)
{
    m_routes.append({ page, routeName });
    Q_EMIT routesChanged();
    scheduleUpdate();
}

void SectionObserver::pagePopped(QObject *page, const QString &)
{
    // Searching from the newest end removes the latest entry if a page is listed twice.
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        if (m_routes[i].page == page) {
            m_routes.removeAt(i);
            Q_EMIT routesChanged();
            break;
        }
    }
    scheduleUpdate();
}

void SectionObserver::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    auto *stack = qobject_cast<QQuickItem *>(navigator());
    afterNextFrame(stack ? stack->window() : nullptr, this, [this] { update(); });
}

void SectionObserver::update()
{
    // Cleared before the early returns, or no later push or pop could schedule an update.
    m_updateScheduled = false;
    // A stack that is gone has nothing to show any more.
    if (!navigator())
        return;
    const QString name = ShellRules::currentName(routes());
    if (name == m_currentName)
        return;
    m_currentName = name;
    Q_EMIT currentNameChanged();
}
