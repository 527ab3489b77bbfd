#pragma once

// Shows another item's picture (any texture provider, such as a ShaderEffectSource) cut to a
// rectangle with rounded corners: the story pictures and the tiles' picture bands. Qt Quick
// itself clips only to rectangles.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTextureProvider;

class RoundedClip : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY topRadiusChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY bottomRadiusChanged)

public:
    explicit RoundedClip(QQuickItem *parent = nullptr);

    [[nodiscard]] QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    [[nodiscard]] qreal topRadius() const { return m_topRadius; }
    void setTopRadius(qreal radius);
    [[nodiscard]] qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal radius);

Q_SIGNALS:
    void sourceChanged();
    void topRadiusChanged();
    void bottomRadiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    qreal m_topRadius = 0;
    qreal m_bottomRadius = 0;
};

// The outline of a rectangle with rounded corners as points clockwise around it, each corner
// an arc of short steps (one point for a radius of 0); radii are limited to half the shorter
// side.
[[nodiscard]] QList<QPointF> roundedOutline(const QSizeF &size, qreal topRadius, qreal bottomRadius);
