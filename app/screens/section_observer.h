#pragma once

// Watches the shell's page stack and names the section that the navigation bar highlights:
// the last page with a route name, one frame after the push or pop that changed it.

#include "route_observer.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class SectionObserver : public RouteObserver
{
    Q_OBJECT
    QML_ELEMENT
    // The route names of the pages seen pushed and not yet popped, oldest first; "" for a
    // page without a name.
    Q_PROPERTY(QStringList routes READ routes NOTIFY routesChanged)
    Q_PROPERTY(QString currentName READ currentName NOTIFY currentNameChanged)

public:
    explicit SectionObserver(QObject *parent = nullptr);

    [[nodiscard]] QStringList routes() const;
    [[nodiscard]] const QString &currentName() const { return m_currentName; }

Q_SIGNALS:
    void routesChanged();
    void currentNameChanged();

protected:
    void pagePushed(QObject *page, const QString &routeName) override;
    void pagePopped(QObject *page, const QString &routeName) override;

private:
    struct Route
    {
        QPointer<QObject> page;
        QString name;
    };

    void scheduleUpdate();
    void update();

    QList<Route> m_routes;
    QString m_currentName;
    bool m_updateScheduled = false;
};
