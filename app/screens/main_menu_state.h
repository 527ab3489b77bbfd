#pragma once

// The state of the main menu page: the refresh button's label and enabling, and the message
// after a refresh that the user asked for, shown only while the menu is on screen.

#include "catalog_controller.h"
#include "transient_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <qcorotask.h>

inline const QString refreshSucceededMessage = QStringLiteral("Katalog aktualisiert.");
inline const QString refreshFailedMessage = QStringLiteral("Der Katalog konnte nicht geladen werden.");

class MainMenuState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(TransientMessage *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // Set by the page: whether the menu is the page on screen.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY refreshingChanged)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY refreshingChanged)

public:
    explicit MainMenuState(QObject *parent = nullptr);

    [[nodiscard]] CatalogController *controller() const { return m_controller; }
    void setController(CatalogController *controller);
    [[nodiscard]] TransientMessage *messages() const { return m_messages; }
    void setMessages(TransientMessage *messages);
    [[nodiscard]] bool isShown() const { return m_shown; }
    void setShown(bool shown);

    [[nodiscard]] QString refreshLabel() const;
    [[nodiscard]] bool refreshEnabled() const;

    // The refresh button's press: the controller's refresh (or the one in flight), then the
    // message of its outcome when the menu is still on screen.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void controllerChanged();
    void messagesChanged();
    void shownChanged();
    void refreshingChanged();

private:
    QCoro::Task<> refreshAndReport(QFuture<bool> refresh);
    [[nodiscard]] bool isRefreshing() const;

    QPointer<CatalogController> m_controller;
    QPointer<TransientMessage> m_messages;
    bool m_shown = false;
};
