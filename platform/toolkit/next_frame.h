#pragma once

// Runs a callback once, right after the next frame of a window has been drawn.

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class QQuickWindow;

// `callback` runs on the UI thread after the window's next frame, unless `context` is gone
// by then. A window that Qt does not draw (not exposed) runs it after the frame that the
// frame scheduler draws for it, or, where none does, on the next turn of the event loop.
void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback);

// Who draws a window that is not exposed (the engine draws a hidden view into an image until
// the host shows it) takes the callback for after that frame and returns true; false for a
// window that it does not draw. An empty scheduler drops the one set before.
using FrameScheduler = std::function<bool(QQuickWindow *window, std::function<void()> callback)>;
void setFrameScheduler(FrameScheduler scheduler);

class NextFrame : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // QML: NextFrame.after(item, function() { … }) runs the function after the next frame
    // of the item's window, while the item lives; an item not yet in a window waits for one.
    Q_INVOKABLE void after(QQuickItem *item, QJSValue callback);
};
