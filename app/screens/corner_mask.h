#pragma once

// Rounds the corners of the picture below it by painting what lies outside the rounded shape
// in the colour of the surface around the picture. Qt Quick clips only to rectangles, and
// this works with every scene graph backend, the software one included.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class CornerMask : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY topRadiusChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY bottomRadiusChanged)

public:
    explicit CornerMask(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] qreal topRadius() const { return m_topRadius; }
    void setTopRadius(qreal radius);
    [[nodiscard]] qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal radius);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void topRadiusChanged();
    void bottomRadiusChanged();

private:
    QColor m_color;
    qreal m_topRadius = 0;
    qreal m_bottomRadius = 0;
};

// The rectangle of `size` with rounded corners (radii limited to half the shorter side), as a
// path for painting.
[[nodiscard]] QPainterPath roundedShape(const QSizeF &size, qreal topRadius, qreal bottomRadius);
