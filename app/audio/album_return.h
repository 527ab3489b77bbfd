#pragma once

// The way back from the now-playing bar to the page where a playback was started: captured
// when a control block builds its item, run when the bar's album area is tapped.

#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQuickItem;

// Makes a page anew: the file to push and its properties. The properties are plain data (the
// story, the selection): an object or component that belonged to the old page dies with it.
struct PageBuilder
{
    QUrl page;
    QVariantMap properties;
};

// Whether the value is plain data: no object, no pointer and no script value anywhere in it.
[[nodiscard]] bool isPlainPageData(const QVariant &value);
// `properties` without the entries that are not plain data; each one left out is logged.
[[nodiscard]] QVariantMap plainPageProperties(const QVariantMap &properties);

// The action for an item played from `block`. It remembers the page stack nearest to the
// block, the outermost page stack, the page of the outermost stack that holds the inner one,
// and the page that holds the block. When run it closes what lies above the shell's page,
// returns to the remembered page while that is still in its stack, and otherwise pushes a
// new page from `builder` onto the inner stack and remembers that one instead.
[[nodiscard]] std::function<void()> albumReturn(QQuickItem *block, PageBuilder builder);
