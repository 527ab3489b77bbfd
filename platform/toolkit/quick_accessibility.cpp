#include "quick_accessibility.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>

#include <algorithm>

namespace {

// The children in the order they are shown in: an item view (a ListView, a GridView) makes
// its delegates in whatever order it is scrolled, and a screen reader reads its rows from the
// top, as they are drawn.
QList<QQuickItem *> inShownOrder(QQuickItem *item)
{
    QList<QQuickItem *> children = item->childItems();
    const QQuickItem *view = item->parentItem();
    if (view && view->inherits("QQuickItemView") && view->property("contentItem").value<QQuickItem *>() == item) {
        std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
    }
    return children;
}

void collectShown(QQuickItem *item, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : inShownOrder(item)) {
        // Visibility is inherited: nothing inside a hidden item is shown.
        if (!child->isVisible())
            continue;
        if (isAccessibleItem(child))
            found.append(child);
        else
            collectShown(child, found);
    }
}

QAccessibleInterface *childInterface(const QList<QQuickItem *> &children, int index)
{
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
}

int indexIn(const QList<QQuickItem *> &children, const QAccessibleInterface *child)
{
    if (!child)
        return -1;
    return int(children.indexOf(qobject_cast<QQuickItem *>(child->object())));
}

// The last of the children (the one drawn above the others) whose rectangle holds the point.
QAccessibleInterface *childAtPoint(const QList<QQuickItem *> &children, int x, int y)
{
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QAccessibleInterface *child = QAccessible::queryAccessibleInterface(*it);
        if (child && child->rect().contains(x, y))
            return child;
    }
    return nullptr;
}

QAccessibleInterface *quickAccessibleFactory(const QString &, QObject *object)
{
    // Asked with the object's most derived class name first, before Qt Quick's own factory
    // is asked with "QQuickItem" or "QQuickWindow".
    if (auto *window = qobject_cast<QQuickWindow *>(object))
        return new AccessibleQuickWindow(window);
    if (auto *item = qobject_cast<QQuickItem *>(object); item && isAccessibleItem(item))
        return new AccessibleQuickItem(item);
    return nullptr;
}

} // namespace

bool isAccessibleItem(QQuickItem *item)
{
    return QQuickItemPrivate::get(item)->isAccessible;
}

QList<QQuickItem *> shownAccessibleChildren(QQuickItem *item)
{
    QList<QQuickItem *> found;
    if (item)
        collectShown(item, found);
    return found;
}

AccessibleQuickItem::AccessibleQuickItem(QQuickItem *item)
    : QAccessibleQuickItem(item)
{ }

QAccessible::State AccessibleQuickItem::state() const
{
    QAccessible::State state = QAccessibleQuickItem::state();
    // Qt 6.4 leaves this out; `enabled` is inherited, as the input it stands for.
    if (!item()->isEnabled())
        state.disabled = true;
    return state;
}

QAccessibleInterface *AccessibleQuickItem::child(int index) const
{
    return childInterface(shownAccessibleChildren(item()), index);
}

int AccessibleQuickItem::childCount() const
{
    return int(shownAccessibleChildren(item()).size());
}

int AccessibleQuickItem::indexOfChild(const QAccessibleInterface *child) const
{
    return indexIn(shownAccessibleChildren(item()), child);
}

QAccessibleInterface *AccessibleQuickItem::childAt(int x, int y) const
{
    if (clipsChildren() && !rect().contains(x, y))
        return nullptr;
    return childAtPoint(shownAccessibleChildren(item()), x, y);
}

AccessibleQuickWindow::AccessibleQuickWindow(QQuickWindow *window)
    : QAccessibleQuickWindow(window)
{ }

namespace {

QList<QQuickItem *> shownRootItems(const QAccessibleInterface &window)
{
    auto *quickWindow = static_cast<QQuickWindow *>(window.object());
    return quickWindow ? shownAccessibleChildren(quickWindow->contentItem()) : QList<QQuickItem *>();
}

} // namespace

QAccessibleInterface *AccessibleQuickWindow::child(int index) const
{
    return childInterface(shownRootItems(*this), index);
}

int AccessibleQuickWindow::childCount() const
{
    return int(shownRootItems(*this).size());
}

int AccessibleQuickWindow::indexOfChild(const QAccessibleInterface *child) const
{
    return indexIn(shownRootItems(*this), child);
}

QAccessibleInterface *AccessibleQuickWindow::childAt(int x, int y) const
{
    return childAtPoint(shownRootItems(*this), x, y);
}

void installQuickAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(quickAccessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
}
