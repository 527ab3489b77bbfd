#pragma once

// A row of items that wraps onto further lines when it is too narrow: each line either
// centred or spread to both ends (a line of one item then at the start), its items centred
// vertically within the line.

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>

struct WrapRowLayout
{
    QList<QPointF> positions;
    qreal height = 0;
};

enum class WrapAlignment { centre, spread };

// Places items of `sizes` in lines no wider than `available` (an item wider than that gets a
// line of its own), `spacing` apart within a line and `lineSpacing` between lines.
[[nodiscard]] WrapRowLayout wrapRowLayout(
    const QList<QSizeF> &sizes, qreal available, qreal spacing, qreal lineSpacing, WrapAlignment alignment);

class WrapRow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    // Whether the items of a line spread to both ends instead of gathering in the centre.
    Q_PROPERTY(bool spread READ spread WRITE setSpread NOTIFY spreadChanged)

public:
    explicit WrapRow(QQuickItem *parent = nullptr);

    [[nodiscard]] qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    [[nodiscard]] qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal lineSpacing);
    [[nodiscard]] bool spread() const { return m_spread; }
    void setSpread(bool spread);

Q_SIGNALS:
    void spacingChanged();
    void lineSpacingChanged();
    void spreadChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    void watch(QQuickItem *child);

    qreal m_spacing = 0;
    qreal m_lineSpacing = 0;
    bool m_spread = false;
};
