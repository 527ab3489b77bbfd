#pragma once

// The shell's small decisions, for its QML files: which navigation entry is current, how
// the main menu lays out its content, what the refresh button says.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// From this width on, the main menu puts the social links beside the section tiles.
inline constexpr qreal wideMenuFrom = 820;

inline const QString refreshIdleLabel = QStringLiteral("Inhalte aktualisieren");
inline const QString refreshBusyLabel = QStringLiteral("Inhalte werden geladen …");

class ShellRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The name of the last page with a route name ("" for none), or "Hauptmenü".
    Q_INVOKABLE static QString currentName(const QStringList &routeNames);
    Q_INVOKABLE static bool isWideMenu(qreal width) { return width >= wideMenuFrom; }
    Q_INVOKABLE static QString refreshLabel(bool refreshing)
    {
        return refreshing ? refreshBusyLabel : refreshIdleLabel;
    }
};
