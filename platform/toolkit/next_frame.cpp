/*
 * Defers a callback either to the window's next frame swap or, without an exposed window, to the
 * next event loop turn. The QML entry uses the item as context, so the callback is dropped with
 * it.
 */
#include "next_frame.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback)
{
    // Checked again when the callback is due, since the context may be destroyed in between.
    const QPointer<QObject> guard(context);
    auto run = [guard, callback = std::move(callback)] {
        if (guard)
            callback();
    };
    if (!window || !window->isExposed()) {
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
        return;
    }
    // frameSwapped comes from the render thread; the callback belongs to the UI thread.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, context,
        [connection, run = std::move(run)] {
            QObject::disconnect(*connection);
            run();
        },
        Qt::QueuedConnection);
    // An idle window draws nothing by itself, so a frame is requested; otherwise the callback
    // could wait indefinitely.
    window->update();
}

void NextFrame::after(QQuickItem *item, QJSValue callback)
{
    if (!item || !callback.isCallable())
        return;
    afterNextFrame(item->window(), item, [callback]() mutable { callback.call(); });
}
