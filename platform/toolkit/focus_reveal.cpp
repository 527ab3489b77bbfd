/*
 * Two connections form a chain: the flickable's windowChanged leads to watchWindow, and the
 * window's activeFocusItemChanged leads to reveal. reveal reads the scroll geometry through
 * property names, so it works with whatever item offers them, and leaves the arithmetic to
 * revealedContentY, which touches no item. Setting a flickable only arms the chain; nothing
 * scrolls until the focus next changes.
 */
#include "focus_reveal.h"

#include <QQuickWindow>

#include <algorithm>

// With contentY 0, a view of 400, an item from 380 to 420 and a margin of 16, the bottom edge
// becomes 436 and the result is 36.
double revealedContentY(double contentY, double viewHeight, double itemTop, double itemBottom, double minY,
                        double maxY, double margin)
{
    const double top = itemTop - margin;
    const double bottom = itemBottom + margin;
    double target = contentY;
    if (top < contentY || bottom - top > viewHeight)
        target = top;
    else if (bottom > contentY + viewHeight)
        target = bottom - viewHeight;
    // Content shorter than the view gives a maxY below minY, and std::clamp is undefined for such
    // bounds; the inner max then pins the result to minY.
    return std::clamp(target, minY, std::max(minY, maxY));
}

FocusReveal::FocusReveal(QObject *parent)
    : QObject(parent)
{
}

void FocusReveal::setFlickable(QQuickItem *flickable)
{
    if (flickable == m_flickable)
        return;
    if (m_flickable)
        disconnect(m_windowConnection);
    m_flickable = flickable;
    if (m_flickable)
        m_windowConnection = connect(m_flickable, &QQuickItem::windowChanged, this, &FocusReveal::watchWindow);
    // A flickable that already sits in a window sends no windowChanged, so the first look is taken
    // here.
    watchWindow();
    Q_EMIT flickableChanged();
}

void FocusReveal::setMargin(double margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    Q_EMIT marginChanged();
}

void FocusReveal::watchWindow()
{
    QQuickWindow *window = m_flickable ? m_flickable->window() : nullptr;
    if (window == m_window)
        return;
    disconnect(m_focusConnection);
    m_window = window;
    if (m_window)
        m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &FocusReveal::reveal);
}

void FocusReveal::reveal()
{
    if (!m_flickable || !m_window || !m_flickable->isVisible())
        return;
    QQuickItem *focused = m_window->activeFocusItem();
    const auto *content = m_flickable->property("contentItem").value<QQuickItem *>();
    if (!focused || !content || focused == content || !content->isAncestorOf(focused))
        return;
    const QRectF shown = focused->mapRectToItem(content, focused->boundingRect());
    const double viewHeight = m_flickable->height();
    // A ListView's origin can move away from 0, so both bounds are counted from originY.
    const double minY = m_flickable->property("originY").toDouble();
    const double maxY = minY + m_flickable->property("contentHeight").toDouble() - viewHeight;
    const double contentY = m_flickable->property("contentY").toDouble();
    const double target = revealedContentY(contentY, viewHeight, shown.top(), shown.bottom(), minY, maxY, m_margin);
    if (target != contentY)
        m_flickable->setProperty("contentY", target);
}
