#pragma once

// Runs a callback once, right after the next frame of a window has been drawn.

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class QQuickWindow;

// `callback` runs on the UI thread after the window's next frame, unless `context` is gone
// by then. A window that cannot draw (not exposed) draws no frame: the callback then runs
// on the next turn of the event loop.
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback);

class NextFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // QML: NextFrame.after(item, function() { … }) runs the function after the next frame
    // of the item's window, while the item lives.
    Q_INVOKABLE void after(QQuickItem *item, QJSValue callback);
};
