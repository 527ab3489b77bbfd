#pragma once

// The QML test harness: an offscreen window with a QML engine prepared like the app's (all
// modules registered, the network access factory, asset pictures, the brand fonts), in which a test loads a
// component or a QML text inside the app's theme, waits for frames, finds items by
// objectName, clicks and types, and saves screenshots to $QUILLFEN_SCREENSHOT_DIR.

#include "assets.h"
#include "qml_engine_setup.h"
#include "qml_url_policy.h"

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace testsupport {

class QmlScene
{
public:
    // A shown offscreen window of `size` (logical pixels) with its engine, which loads what
    // `policy` allows (by default what the app's engine does; a test that shows pictures from
    // a site or a folder of its own names it there), keeping network pictures in `pictures`
    // (by default nowhere).
    explicit QmlScene(QSize size = QSize(1280, 720), QmlUrlPolicy policy = appQmlUrlPolicy(),
        std::optional<PictureCacheSettings> pictures = {});
    ~QmlScene();
    QmlScene(const QmlScene &) = delete;
    QmlScene &operator=(const QmlScene &) = delete;

    [[nodiscard]] QQmlEngine &engine() { return *m_engine; }
    [[nodiscard]] QQuickWindow &window() { return *m_window; }

    // Creates the component (e.g. qrc:/Quillfen/Screens/MainMenu.qml) with `properties` as
    // its initial properties, inside the theme, filling the window. Returns the created
    // item, or null when it failed: errors() says why. The item before it is deleted. The
    // item gets the keyboard focus (a FocusScope passes it on to its child with focus: true).
    QQuickItem *load(const QUrl &component, const QVariantMap &properties = {});
    // The same for a QML text with its own imports.
    QQuickItem *loadText(const QByteArray &qml, const QVariantMap &properties = {});
    [[nodiscard]] QQuickItem *root() const { return m_root; }
    [[nodiscard]] const QString &errors() const { return m_errors; }

    void resize(QSize size);
    // Waits until the window has drawn `count` more frames; false after 5 s without them.
    bool waitForFrames(int count = 1);

    // The first item below the window's content (popups included) with this objectName.
    [[nodiscard]] QQuickItem *find(const QString &objectName) const;
    // Every such item that is visible, in tree order.
    [[nodiscard]] QList<QQuickItem *> findAll(const QString &objectName) const;

    // A mouse click at the item's centre, then one frame. False when there is no such item
    // or it is not visible.
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    bool click(const QString &objectName, Qt::MouseButton button = Qt::LeftButton);
    // A key press and release to the window's focus item, then one frame.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Why the item with the keyboard focus is not wholly visible: outside the window, or
    // outside the visible part of a scrolling view around it; empty when it is shown (or
    // nothing has the focus).
    [[nodiscard]] QString focusHiddenBy() const;
    // The same for any item.
    [[nodiscard]] QString hiddenBy(const QQuickItem *item) const;

    // The names of what a screen reader reaches from the window by walking the accessibility
    // tree's children, in tree order (nameless nodes left out).
    [[nodiscard]] QStringList accessibleNames() const;

    // Saves the window as $QUILLFEN_SCREENSHOT_DIR/<name>.png, half a second after the call
    // so that transitions have ended (nothing when the variable is unset), and returns the
    // path, empty on failure.
    QString screenshot(const QString &name);

private:
    QQuickItem *place(QQmlComponent &component, const QVariantMap &properties);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_frame = nullptr;
    QQuickItem *m_root = nullptr;
    QString m_errors;
};

// The app's policy, and pictures over https from this host too (a loopback site's
// authority(), "localhost:<port>": any port of localhost).
[[nodiscard]] QmlUrlPolicy appPolicyWithPicturesFrom(const QString &host);
// The app's policy, and pictures from this local folder too (a test's temporary folder).
[[nodiscard]] QmlUrlPolicy appPolicyWithPictureFolder(const QString &folder);

// Reads assets by key ("assets/menu/musik.webp") from the build's assets folder; install it
// with setAssetReader() where a view should show the real pictures.
[[nodiscard]] AssetReader buildAssetReader();

} // namespace testsupport
