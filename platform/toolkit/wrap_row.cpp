/*
 * Splits the layout into a pure function that computes positions from sizes and an item that
 * applies them to its children. Property setters, child changes and width changes do not lay out
 * directly but call polish(). Qt Quick then calls updatePolish() once before the next frame,
 * however many requests came in. That step measures the children, moves them and publishes the
 * implicit size.
 */
#include "wrap_row.h"

#include <algorithm>

WrapRowLayout wrapRowLayout(
    const QList<QSizeF> &sizes, qreal available, qreal spacing, qreal lineSpacing, WrapAlignment alignment)
{
    WrapRowLayout layout;
    layout.positions.resize(sizes.size());
    qsizetype first = 0;
    qreal top = 0;
    while (first < sizes.size()) {
        // Take items while they fit; the first of a line always goes in.
        qsizetype end = first + 1;
        qreal used = sizes[first].width();
        // Spacing counts only between items. With 300 available, spacing 10 and three items 100
        // wide, two use 210; a third would need 320 and starts the next line.
        while (end < sizes.size() && used + spacing + sizes[end].width() <= available) {
            used += spacing + sizes[end].width();
            ++end;
        }
        qreal lineHeight = 0;
        for (qsizetype i = first; i < end; ++i)
            lineHeight = std::max(lineHeight, sizes[i].height());
        const qsizetype count = end - first;
        // Zero when a single item is wider than the line, so it starts at 0 instead of a negative
        // position.
        const qreal free = std::max<qreal>(0, available - used);
        qreal x = 0;
        qreal gap = spacing;
        // Spread, a line of one item keeps it at the start.
        if (alignment == WrapAlignment::spread) {
            // The check avoids dividing by zero. In the example 90 is free, so the gap becomes 100
            // and the items sit at 0 and 200, ending exactly at 300.
            if (count > 1)
                gap = spacing + free / qreal(count - 1);
        } else {
            // Centred, the same line starts at 45.
            x = free / 2;
        }
        for (qsizetype i = first; i < end; ++i) {
            layout.positions[i] = QPointF(x, top + (lineHeight - sizes[i].height()) / 2);
            x += sizes[i].width() + gap;
        }
        top += lineHeight;
        first = end;
        // Line spacing goes between lines only, so the height has none at the end; with no items
        // it is 0.
        if (first < sizes.size())
            top += lineSpacing;
    }
    layout.height = top;
    return layout;
}

WrapRow::WrapRow(QQuickItem *parent)
    : QQuickItem(parent)
{ }

void WrapRow::setSpacing(qreal spacing)
{
    if (qFuzzyCompare(m_spacing, spacing))
        return;
    m_spacing = spacing;
    Q_EMIT spacingChanged();
    polish();
}

void WrapRow::setLineSpacing(qreal lineSpacing)
{
    if (qFuzzyCompare(m_lineSpacing, lineSpacing))
        return;
    m_lineSpacing = lineSpacing;
    Q_EMIT lineSpacingChanged();
    polish();
}

void WrapRow::setSpread(bool spread)
{
    if (m_spread == spread)
        return;
    m_spread = spread;
    Q_EMIT spreadChanged();
    polish();
}

void WrapRow::watch(QQuickItem *child)
{
    // Visibility is watched on hidden children too, so that one takes its place when it appears.
    // The unique connection keeps repeated calls from connecting twice.
    for (auto signal : { &QQuickItem::implicitWidthChanged, &QQuickItem::implicitHeightChanged,
             &QQuickItem::widthChanged, &QQuickItem::heightChanged, &QQuickItem::visibleChanged })
        connect(child, signal, this, &QQuickItem::polish, Qt::UniqueConnection);
}

void WrapRow::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemChildAddedChange) {
        watch(value.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Otherwise a child moved to another parent would go on triggering layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void WrapRow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height plays no part in the layout, and reacting to it would request another pass whenever
    // the implicit height set below resizes the row.
    if (newGeometry.width() != oldGeometry.width())
        polish();
}

void WrapRow::updatePolish()
{
    QList<QQuickItem *> shown;
    QList<QSizeF> sizes;
    for (QQuickItem *child : childItems()) {
        // A Repeater places its items beside itself; an empty slot takes no place either.
        if (!child->isVisible() || child->inherits("QQuickRepeater") || (child->width() <= 0 && child->height() <= 0))
            continue;
        shown.append(child);
        sizes.append(child->size());
    }
    const WrapRowLayout layout = wrapRowLayout(
        sizes, width(), m_spacing, m_lineSpacing, m_spread ? WrapAlignment::spread : WrapAlignment::centre);
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown[i]->setPosition(layout.positions[i]);
    // Unwrapped, the row is as wide as its items in one line.
    qreal oneLine = 0;
    // Independent of the current width, so a row sized by its implicit width settles instead of
    // shrinking with each wrap.
    for (const QSizeF &size : sizes)
        oneLine += size.width();
    if (sizes.size() > 1)
        oneLine += m_spacing * qreal(sizes.size() - 1);
    setImplicitWidth(oneLine);
    setImplicitHeight(layout.height);
}
