#pragma once

// How the shelf's picture cards and the main menu's section tiles share the width they get.

#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

inline constexpr qreal shelfCardGap = 20;
inline constexpr qreal categoryTileGap = 18;

// The system's text scale as a factor; anything that is no positive number counts as none.
[[nodiscard]] qreal usableTextScale(qreal factor);

// 3 columns from 870 units, 2 from 560, else 1, on the width divided by the text scale, so a
// larger system text size gives fewer columns at the same width.
[[nodiscard]] int shelfColumns(qreal availableWidth, qreal textScale);
// The width of one card: the real width minus the gaps, shared by the columns.
[[nodiscard]] qreal shelfCardWidth(qreal availableWidth, int columns);

// 2 columns from 580 px, else 1.
[[nodiscard]] int categoryGridColumns(qreal width);
[[nodiscard]] qreal categoryTileWidth(qreal width, int columns);

// The shelf's columns for the width it gets and the system text scale.
class ShelfLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(qreal cardWidth READ cardWidth NOTIFY cardWidthChanged)
    Q_PROPERTY(qreal gap READ gap CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    [[nodiscard]] qreal textScale() const { return m_textScale; }
    void setTextScale(qreal scale);
    [[nodiscard]] int columns() const { return m_columns; }
    [[nodiscard]] qreal cardWidth() const { return m_cardWidth; }
    [[nodiscard]] static qreal gap() { return shelfCardGap; }

Q_SIGNALS:
    void availableWidthChanged();
    void textScaleChanged();
    void columnsChanged();
    void cardWidthChanged();

private:
    void update();

    qreal m_availableWidth = 0;
    qreal m_textScale = 1;
    int m_columns = 1;
    qreal m_cardWidth = 0;
};

// The size at which the section tiles' pictures are decoded (logical pixels): the widest tile
// there is (one column just below the two-column width) by the tiles' band of 2.65, so that a
// picture is decoded once, for every window width, and never larger than it is shown.
inline constexpr QSize sectionTilePictureSize { 580, 219 };
// The social tiles' pictures: the tile, 188 wide by the band of 1.73.
inline constexpr QSize socialTilePictureSize { 188, 109 };

// The section tiles' columns for the width they get.
class CategoryGridLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize CONSTANT)
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(qreal tileWidth READ tileWidth NOTIFY tileWidthChanged)
    Q_PROPERTY(qreal gap READ gap CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] qreal availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(qreal width);
    [[nodiscard]] int columns() const { return m_columns; }
    [[nodiscard]] qreal tileWidth() const { return m_tileWidth; }
    [[nodiscard]] static qreal gap() { return categoryTileGap; }
    [[nodiscard]] static QSize pictureSize() { return sectionTilePictureSize; }

Q_SIGNALS:
    void availableWidthChanged();
    void columnsChanged();
    void tileWidthChanged();

private:
    qreal m_availableWidth = 0;
    int m_columns = 1;
    qreal m_tileWidth = 0;
};
