/*
 * Fills the area between an item's rectangle and a rounded shape inside it with one colour and
 * leaves the shape itself unpainted. The setters store a changed value, emit its signal and
 * schedule a repaint, as a change of size does. The shape is not cached: paint builds it from the
 * current size and radii.
 */
#include "corner_mask.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QPainterPath roundedShape(const QSizeF &size, qreal topRadius, qreal bottomRadius)
{
    // Radii stop at half the shorter side so that two arcs on one edge cannot overlap: in a 100 by
    // 40 item a radius of 30 becomes 20. The outer max keeps the limit at 0 or more, since
    // std::clamp needs an upper bound not below its lower one.
    const qreal limit = std::max<qreal>(0, std::min(size.width(), size.height()) / 2);
    const qreal top = std::clamp<qreal>(topRadius, 0, limit);
    const qreal bottom = std::clamp<qreal>(bottomRadius, 0, limit);
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath path;
    path.moveTo(top, 0);
    path.lineTo(w - top, 0);
    // Qt counts angles counter-clockwise from three o'clock, so start 90 with sweep -90 goes
    // clockwise from the circle's top to its right side, in the direction of the whole outline.
    path.arcTo(QRectF(w - 2 * top, 0, 2 * top, 2 * top), 90, -90);
    path.lineTo(w, h - bottom);
    path.arcTo(QRectF(w - 2 * bottom, h - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    path.lineTo(bottom, h);
    path.arcTo(QRectF(0, h - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    path.lineTo(0, top);
    path.arcTo(QRectF(0, 0, 2 * top, 2 * top), 180, -90);
    path.closeSubpath();
    return path;
}

CornerMask::CornerMask(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void CornerMask::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void CornerMask::setTopRadius(qreal radius)
{
    if (m_topRadius == radius)
        return;
    m_topRadius = radius;
    Q_EMIT topRadiusChanged();
    update();
}

void CornerMask::setBottomRadius(qreal radius)
{
    if (m_bottomRadius == radius)
        return;
    m_bottomRadius = radius;
    Q_EMIT bottomRadiusChanged();
    update();
}

void CornerMask::paint(QPainter *painter)
{
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), size()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(outside.subtracted(roundedShape(size(), m_topRadius, m_bottomRadius)), m_color);
}
