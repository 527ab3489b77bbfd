#pragma once

// Finds the page stack that an item lives in, for the items inside a page that close it or
// open a page above it.

#include <QObject>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

class PageStacks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The nearest StackView (a PageStack is one) above `item`, or null.
    Q_INVOKABLE static QQuickItem *nearest(QQuickItem *item);
};
