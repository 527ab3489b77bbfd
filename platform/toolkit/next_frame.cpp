#include "next_frame.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

FrameScheduler &frameScheduler()
{
    static FrameScheduler scheduler;
    return scheduler;
}

} // namespace

void setFrameScheduler(FrameScheduler scheduler)
{
    frameScheduler() = std::move(scheduler);
}

void afterNextFrame(QQuickWindow *window, QObject *context, std::function<void()> callback)
{
    const QPointer<QObject> guard(context);
    auto run = [guard, callback = std::move(callback)] {
        if (guard)
            callback();
    };
    if (!window || !window->isExposed()) {
        if (window && frameScheduler() && frameScheduler()(window, run))
            return;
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
    window->update();
}

void NextFrame::after(QQuickItem *item, QJSValue callback)
{
    if (!item || !callback.isCallable())
        return;
    std::function<void()> run = [callback]() mutable { callback.call(); };
    if (item->window()) {
        afterNextFrame(item->window(), item, std::move(run));
        return;
    }
    // An item that is completed before it is put into its window (the root, and all of the
    // first page) waits for the first frame of the window that it lands in.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection
        = QObject::connect(item, &QQuickItem::windowChanged, item, [item, connection, run](QQuickWindow *window) {
              if (!window)
                  return;
              QObject::disconnect(*connection);
              afterNextFrame(window, item, run);
          });
}
