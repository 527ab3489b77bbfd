/*
 * Passes each page change first to a virtual hook and then to a signal, so a subclass has reacted
 * before the signal's listeners run.
 */
#include "route_observer.h"

RouteObserver::RouteObserver(QObject *parent)
    : QObject(parent)
{ }

void RouteObserver::setNavigator(QObject *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void RouteObserver::didPush(QObject *page, const QString &routeName)
{
    pagePushed(page, routeName);
    Q_EMIT pushed(page, routeName);
}

void RouteObserver::didPop(QObject *page, const QString &routeName)
{
    pagePopped(page, routeName);
    Q_EMIT popped(page, routeName);
}

// The hooks do nothing here, so a subclass overrides just those it needs and need not call the
// base.
void RouteObserver::pagePushed(QObject *, const QString &) { }

void RouteObserver::pagePopped(QObject *, const QString &) { }
