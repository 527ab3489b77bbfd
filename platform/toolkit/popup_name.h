#pragma once

// Names a popup (a Menu, a Drawer) for screen readers. Qt 6.4 reads a popup's name from the
// accessible properties of its popup item, which QML cannot reach: this sets them. Declare it
// inside an item that sets an Accessible property itself (the menu's button, for one).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QQuickItem;

class PopupName : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A Popup (QQuickPopup), or anything with a contentItem inside the popup item.
    Q_PROPERTY(QObject *popup READ popup WRITE setPopup NOTIFY popupChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit PopupName(QObject *parent = nullptr);

    [[nodiscard]] QObject *popup() const { return m_popup; }
    void setPopup(QObject *popup);
    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name);

Q_SIGNALS:
    void popupChanged();
    void nameChanged();

private Q_SLOTS:
    void apply();

private:
    QPointer<QObject> m_popup;
    QString m_name;
};
