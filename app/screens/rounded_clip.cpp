/*
 * Draws another item's texture as a triangle fan whose rim follows a rounded outline, so the
 * corners are cut by the geometry itself. The setters store a value and request an update;
 * updatePaintNode then looks up the source's current provider and texture and builds the whole fan
 * again. Texture coordinates follow from each point's relative position in the item, so the
 * picture is stretched to the item's size.
 */
#include "rounded_clip.h"

#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Steps per quarter circle: 12 steps of 7.5 degrees, which make 13 points with both ends included.
constexpr int cornerSegments = 12;

// Appends a quarter circle that starts at fromDegrees. As y grows downwards, growing angles run
// clockwise on screen: 180 is the left end of an arc, 270 the top, 0 the right and 90 the bottom.
void appendArc(QList<QPointF> &points, QPointF centre, qreal radius, qreal fromDegrees)
{
    if (radius <= 0) {
        // A sharp corner: the centre is the corner itself.
        points.append(centre);
        return;
    }
    for (int step = 0; step <= cornerSegments; ++step) {
        const qreal angle = (fromDegrees + 90.0 * step / cornerSegments) * std::numbers::pi / 180.0;
        points.append(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
}

} // namespace

QList<QPointF> roundedOutline(const QSizeF &size, qreal topRadius, qreal bottomRadius)
{
    // Half the shorter side keeps neighbouring arcs from overlapping: at 100 x 40 the limit is 20,
    // so a radius of 30 becomes 20. The outer max keeps the limit from going below 0, since clamp
    // needs an upper bound that is not under its lower one.
    const qreal limit = std::max<qreal>(0, std::min(size.width(), size.height()) / 2);
    const qreal top = std::clamp<qreal>(topRadius, 0, limit);
    const qreal bottom = std::clamp<qreal>(bottomRadius, 0, limit);
    const qreal w = size.width();
    const qreal h = size.height();
    QList<QPointF> points;
    // Clockwise from the top left corner, in item coordinates (y grows downwards).
    appendArc(points, {top, top}, top, 180);
    appendArc(points, {w - top, top}, top, 270);
    appendArc(points, {w - bottom, h - bottom}, bottom, 0);
    appendArc(points, {bottom, h - bottom}, bottom, 90);
    return points;
}

RoundedClip::RoundedClip(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RoundedClip::setSource(QQuickItem *source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
    update();
}

void RoundedClip::setTopRadius(qreal radius)
{
    if (m_topRadius == radius)
        return;
    m_topRadius = radius;
    Q_EMIT topRadiusChanged();
    update();
}

void RoundedClip::setBottomRadius(qreal radius)
{
    if (m_bottomRadius == radius)
        return;
    m_bottomRadius = radius;
    Q_EMIT bottomRadiusChanged();
    update();
}

QSGNode *RoundedClip::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QSGTextureProvider *provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        // Emitted on the render thread; the item is updated on its own.
        if (provider)
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    // Width and height are divisors in the texture coordinates below, so an empty item must not
    // get that far. The old node is deleted here because returning null only takes it out of the
    // scene.
    if (!texture || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }

    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        node->setMaterial(new QSGTextureMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        // With this flag, setGeometry below also frees the fan of the previous call.
        node->setFlag(QSGNode::OwnsGeometry);
    }
    auto *material = static_cast<QSGTextureMaterial *>(node->material());
    material->setTexture(texture);
    material->setFiltering(QSGTexture::Linear);

    // Four round corners give 4 x 13 = 52 points and so 54 vertices; four sharp ones give 4 points
    // and 6 vertices.
    const QList<QPointF> outline = roundedOutline(size(), m_topRadius, m_bottomRadius);
    // A fan around the centre, closed by repeating the first outline point.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), int(outline.size()) + 2);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleFan);
    // The texture may be one part of a larger atlas, so coordinates span this part: with x 0.25
    // and width 0.5, the item's middle maps to 0.5.
    const QRectF sub = texture->normalizedTextureSubRect();
    QSGGeometry::TexturedPoint2D *vertices = geometry->vertexDataAsTexturedPoint2D();
    const auto place = [&](int index, QPointF point) {
        vertices[index].set(float(point.x()), float(point.y()), float(sub.x() + sub.width() * point.x() / width()),
                            float(sub.y() + sub.height() * point.y() / height()));
    };
    place(0, QPointF(width() / 2, height() / 2));
    for (qsizetype i = 0; i < outline.size(); ++i)
        place(int(i) + 1, outline.at(i));
    place(int(outline.size()) + 1, outline.first());
    node->setGeometry(geometry);
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}
