#include "popup_name.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

PopupName::PopupName(QObject *parent)
    : QObject(parent)
{ }

void PopupName::setPopup(QObject *popup)
{
    if (popup == m_popup)
        return;
    if (m_popup)
        disconnect(m_popup, nullptr, this, nullptr);
    m_popup = popup;
    // The popup item takes its content when the popup is built and re-parents it on opening.
    if (m_popup) {
        connect(m_popup, SIGNAL(contentItemChanged()), this, SLOT(apply()));
        connect(m_popup, SIGNAL(aboutToShow()), this, SLOT(apply()));
    }
    apply();
    Q_EMIT popupChanged();
}

void PopupName::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    apply();
    Q_EMIT nameChanged();
}

namespace {

bool isAccessibleAttached(const QObject *object)
{
    return qstrcmp(object->metaObject()->className(), "QQuickAccessibleAttached") == 0;
}

// The type of Qt Quick's attached Accessible object, taken from an object that already has
// one (the item that declares this, which names itself for screen readers): the type is
// private to Qt Quick.
const QMetaObject *accessibleAttachedType(const QObject *near)
{
    for (const QObject *object = near; object; object = object->parent()) {
        for (const QObject *child : object->children()) {
            if (isAccessibleAttached(child))
                return child->metaObject();
        }
    }
    return nullptr;
}

} // namespace

void PopupName::apply()
{
    const auto *content = m_popup ? m_popup->property("contentItem").value<QQuickItem *>() : nullptr;
    QQuickItem *popupItem = content ? content->parentItem() : nullptr;
    const QMetaObject *type = accessibleAttachedType(parent());
    if (!popupItem || !type)
        return;
    if (QObject *accessible = qmlAttachedPropertiesObject(popupItem, qmlAttachedPropertiesFunction(popupItem, type)))
        accessible->setProperty("name", m_name);
}
