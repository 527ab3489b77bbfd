#pragma once

// Keeps the item with the keyboard focus in view: when Tab (or any other way) moves the focus
// to an item inside a flickable's content that lies partly outside its visible part, the
// flickable scrolls just far enough to show it.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

// The content position that shows [itemTop, itemBottom] (content coordinates) with `margin`
// around it, moving as little as possible from `contentY`; kept between `minY` and `maxY`.
// An item taller than the view is shown from its top.
[[nodiscard]] double revealedContentY(double contentY, double viewHeight, double itemTop, double itemBottom,
                                      double minY, double maxY, double margin);

class FocusReveal : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A Flickable (or a ListView, or a ScrollView's contentItem).
    Q_PROPERTY(QQuickItem *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY marginChanged)

public:
    explicit FocusReveal(QObject *parent = nullptr);

    [[nodiscard]] QQuickItem *flickable() const { return m_flickable; }
    void setFlickable(QQuickItem *flickable);
    [[nodiscard]] double margin() const { return m_margin; }
    void setMargin(double margin);

Q_SIGNALS:
    void flickableChanged();
    void marginChanged();

private:
    void watchWindow();
    void reveal();

    QPointer<QQuickItem> m_flickable;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
    double m_margin = 16;
};
