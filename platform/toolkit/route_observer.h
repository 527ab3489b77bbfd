#pragma once

// Told about every page that a PageStack pushes or pops, with the page's route name (empty
// for a page pushed without one). A PageStack calls it; subclasses react.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class RouteObserver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The page stack that reports to this observer, null when none does (any longer).
    Q_PROPERTY(QObject *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)

public:
    explicit RouteObserver(QObject *parent = nullptr);

    [[nodiscard]] QObject *navigator() const { return m_navigator; }
    void setNavigator(QObject *navigator);

    Q_INVOKABLE void didPush(QObject *page, const QString &routeName);
    Q_INVOKABLE void didPop(QObject *page, const QString &routeName);

Q_SIGNALS:
    void navigatorChanged();
    void pushed(QObject *page, const QString &routeName);
    void popped(QObject *page, const QString &routeName);

protected:
    virtual void pagePushed(QObject *page, const QString &routeName);
    virtual void pagePopped(QObject *page, const QString &routeName);

private:
    QPointer<QObject> m_navigator;
};
