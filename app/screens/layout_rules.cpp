/*
 * Turns an available width into a column count and the width of one column. The free functions
 * hold the arithmetic; the two layout objects store their inputs, recompute when one changes and
 * signal only the results that differ.
 */
#include "layout_rules.h"

#include <algorithm>
#include <cmath>

namespace {

qreal sharedWidth(qreal width, int columns, qreal gap)
{
    // Two columns on 600 units with a gap of 20 get (600 - 20) / 2 = 290 each. A width smaller
    // than the gaps gives 0, not a negative size.
    return std::max<qreal>(0, (width - (columns - 1) * gap) / columns);
}

} // namespace

qreal usableTextScale(qreal factor)
{
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

int shelfColumns(qreal availableWidth, qreal textScale)
{
    // At 900 units a scale of 1.25 leaves 720, so two columns instead of three.
    const qreal effectiveWidth = availableWidth / usableTextScale(textScale);
    if (effectiveWidth >= 870)
        return 3;
    if (effectiveWidth >= 560)
        return 2;
    return 1;
}

qreal shelfCardWidth(qreal availableWidth, int columns)
{
    return sharedWidth(availableWidth, columns, shelfCardGap);
}

int categoryGridColumns(qreal width)
{
    return width >= 580 ? 2 : 1;
}

qreal categoryTileWidth(qreal width, int columns)
{
    return sharedWidth(width, columns, categoryTileGap);
}

void ShelfLayout::setAvailableWidth(qreal width)
{
    if (m_availableWidth == width)
        return;
    m_availableWidth = width;
    Q_EMIT availableWidthChanged();
    update();
}

void ShelfLayout::setTextScale(qreal scale)
{
    if (m_textScale == scale)
        return;
    m_textScale = scale;
    Q_EMIT textScaleChanged();
    update();
}

void ShelfLayout::update()
{
    // The card width follows from the new column count, so the columns come first.
    const int columns = shelfColumns(m_availableWidth, m_textScale);
    const qreal cardWidth = shelfCardWidth(m_availableWidth, columns);
    if (columns != m_columns) {
        m_columns = columns;
        Q_EMIT columnsChanged();
    }
    if (cardWidth != m_cardWidth) {
        m_cardWidth = cardWidth;
        Q_EMIT cardWidthChanged();
    }
}

void CategoryGridLayout::setAvailableWidth(qreal width)
{
    if (m_availableWidth == width)
        return;
    m_availableWidth = width;
    Q_EMIT availableWidthChanged();
    // From 579 to 580 the tile shrinks from 579 to (580 - 18) / 2 = 281, as the second column
    // appears.
    const int columns = categoryGridColumns(width);
    const qreal tileWidth = categoryTileWidth(width, columns);
    if (columns != m_columns) {
        m_columns = columns;
        Q_EMIT columnsChanged();
    }
    if (tileWidth != m_tileWidth) {
        m_tileWidth = tileWidth;
        Q_EMIT tileWidthChanged();
    }
}
