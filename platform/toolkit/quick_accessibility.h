#pragma once

// Qt Quick's accessibility as a screen reader should meet it. Qt 6.4 reads every item as
// enabled, and keeps what is hidden (the pages a stack has covered, a bar that takes no room)
// in the accessibility tree, where a screen reader reads it out as if it were shown. These
// interfaces take the place of Qt Quick's own for every item and window: a disabled item
// reads as disabled, and only what is shown is in the tree.
//
// They build on Qt Quick's private accessibility classes (Qt6::QuickPrivate), the only way to
// keep the rest of Qt Quick's behaviour (roles, names, actions, values, text) as it is.

#include <QtQuick/private/qaccessiblequickitem_p.h>
#include <QtQuick/private/qaccessiblequickview_p.h>

#include <QList>

class QQuickItem;
class QQuickWindow;

// Whether Qt Quick gives the item an accessible interface: it sets an Accessible property
// and is not ignored.
[[nodiscard]] bool isAccessibleItem(QQuickItem *item);

// The accessible items below `item` that are shown, in tree order: each item's nearest
// accessible descendants, none inside a hidden item.
[[nodiscard]] QList<QQuickItem *> shownAccessibleChildren(QQuickItem *item);

class AccessibleQuickItem : public QAccessibleQuickItem
{
public:
    explicit AccessibleQuickItem(QQuickItem *item);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
};

class AccessibleQuickWindow : public QAccessibleQuickWindow
{
public:
    explicit AccessibleQuickWindow(QQuickWindow *window);

    [[nodiscard]] QAccessibleInterface *child(int index) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override;
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override;
};

// Makes the interfaces above for every window and accessible item; installed once, at the
// registration of the QML modules. QAccessible asks the factory installed last first, so a
// module installs the interfaces of its own item types after this one.
void installQuickAccessibility();
