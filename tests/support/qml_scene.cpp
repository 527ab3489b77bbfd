/*
 * Sets up a QML engine, a window and a theme frame, and lets a test drive the item shown in that
 * frame. load() and loadText() both end in place(), which replaces the frame's content and, on
 * failure, returns null and keeps the error text. Searches by name start at the window's content
 * item and not at the loaded item, which is how they reach popups. click(), key() and resize()
 * wait for a frame before they return, so the test looks at the scene after its action. Setup
 * failures in the constructor end the process through qFatal.
 */
#include "qml_scene.h"

#include "asset_bundle.h"
#include "errors.h"
#include "qml_engine_setup.h"
#include "qml_modules.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

namespace testsupport {

namespace {

constexpr int screenshotSettleMs = 500;

const QUrl themeFrame(QStringLiteral("qrc:/Quillfen/Toolkit/ThemeFrame.qml"));

// Walks depth first and adds an item before its children, so the first entry is the first in tree
// order. isVisible() is false below a hidden parent too, so visibleOnly needs no check of the
// ancestors.
void collect(QQuickItem *item, const QString &objectName, QList<QQuickItem *> &found, bool visibleOnly)
{
    if (item->objectName() == objectName && (!visibleOnly || item->isVisible()))
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, objectName, found, visibleOnly);
}

void collectNames(QAccessibleInterface *node, QStringList &names)
{
    // Ends the walk where there is no interface: the window's query and child() can both give
    // null.
    if (!node)
        return;
    if (const QString name = node->text(QAccessible::Name); !name.isEmpty())
        names.append(name);
    for (int i = 0; i < node->childCount(); ++i)
        collectNames(node->child(i), names);
}

// The brand fonts of the build's assets, as the engine registers them in the app.
void registerBuildFonts()
{
    // The initialiser of a static local runs once per process, so a test program that creates
    // several scenes registers the fonts only with the first one.
    static const bool registered = [] {
        QDirIterator fonts(QStringLiteral(QUILLFEN_BUILD_ASSETS_DIR "/fonts"), { QStringLiteral("*.ttf") });
        while (fonts.hasNext())
            QFontDatabase::addApplicationFont(fonts.next());
        return true;
    }();
    static_cast<void>(registered);
}

} // namespace

QmlUrlPolicy appPolicyWithPicturesFrom(const QString &host)
{
    QmlUrlPolicy policy = appQmlUrlPolicy();
    policy.webHosts.append(host);
    return policy;
}

QmlUrlPolicy appPolicyWithPictureFolder(const QString &folder)
{
    QmlUrlPolicy policy = appQmlUrlPolicy();
    policy.pictureFolders.append(folder);
    return policy;
}

AssetReader buildAssetReader()
{
    return [](const QString &key) {
        // The key is checked before it becomes part of a path. Keys begin with the assets folder's
        // own name, hence the step up: "assets/menu/a.webp" is read from <assets
        // folder>/../assets/menu/a.webp. A refused key and an unreadable file throw the same
        // error.
        if (!AssetBundle::isValidKey(key))
            throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
        QFile file(QStringLiteral(QUILLFEN_BUILD_ASSETS_DIR "/../") + key);
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
        return file.readAll();
    };
}

QmlScene::QmlScene(QSize size, QmlUrlPolicy policy, std::optional<PictureCacheSettings> pictures)
{
    registerQmlModules();
    registerBuildFonts();
    m_engine = std::make_unique<QQmlEngine>();
    prepareQmlEngine(*m_engine, policy, std::move(pictures));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(size);
    m_window->show();
    // Key events reach the focus item only in the active window.
    m_window->requestActivate();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        qFatal("QmlScene: the window does not become active");

    QQmlComponent frame(m_engine.get(), themeFrame);
    // Null both when the creation fails and when the root object is not an item.
    m_frame = qobject_cast<QQuickItem *>(frame.create());
    if (!m_frame)
        qFatal("QmlScene: the theme frame does not load: %s", qPrintable(frame.errorString()));
    // This sets only the visual parent; the frame still belongs to this class, and the destructor
    // deletes it.
    m_frame->setParentItem(m_window->contentItem());
    m_frame->setSize(m_window->size());
    m_frame->setFocus(true);
    // The frame follows the window's size through these two connections. With m_frame as their
    // context they end when the frame is deleted, which happens before the window goes.
    QObject::connect(m_window.get(), &QWindow::widthChanged, m_frame, [this](int width) { m_frame->setWidth(width); });
    QObject::connect(
        m_window.get(), &QWindow::heightChanged, m_frame, [this](int height) { m_frame->setHeight(height); });
}

QmlScene::~QmlScene()
{
    // Taken down from the inside out: the frame lets go of its content before that is deleted, and
    // both items go before the window and the engine they were created with. m_root is null when
    // nothing is loaded, which delete accepts.
    m_frame->setProperty("contentItem", QVariant::fromValue<QQuickItem *>(nullptr));
    delete m_root;
    delete m_frame;
    m_window.reset();
    m_engine.reset();
}

QQuickItem *QmlScene::load(const QUrl &component, const QVariantMap &properties)
{
    QQmlComponent factory(m_engine.get(), component);
    return place(factory, properties);
}

QQuickItem *QmlScene::loadText(const QByteArray &qml, const QVariantMap &properties)
{
    QQmlComponent factory(m_engine.get());
    factory.setData(qml, QUrl(QStringLiteral("qrc:/testsupport/Scene.qml")));
    return place(factory, properties);
}

QQuickItem *QmlScene::place(QQmlComponent &component, const QVariantMap &properties)
{
    // The old item goes first, even if the new one then fails to load, so pointers from an earlier
    // load() are invalid from here on. Setting m_root to null keeps root() from returning the
    // deleted item and the destructor from deleting it again.
    m_frame->setProperty("contentItem", QVariant::fromValue<QQuickItem *>(nullptr));
    delete m_root;
    m_root = nullptr;
    m_errors.clear();
    QObject *created = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    if (!created) {
        m_errors = component.errorString();
        return nullptr;
    }
    m_root = qobject_cast<QQuickItem *>(created);
    if (!m_root) {
        // An object that is not an item, such as a plain QtObject, cannot be placed in the frame
        // and has no other owner here.
        delete created;
        m_errors = QStringLiteral("the component is not an item");
        return nullptr;
    }
    // States that the item belongs to this class and not to the JavaScript garbage collector:
    // place() and the destructor delete it.
    QQmlEngine::setObjectOwnership(m_root, QQmlEngine::CppOwnership);
    // The frame's content gets its font, palette and Material theme from the frame.
    m_frame->setProperty("contentItem", QVariant::fromValue(m_root));
    // The screen under test has the keyboard, as a page of the app has.
    m_root->setFocus(true);
    waitForFrames();
    return m_root;
}

void QmlScene::resize(QSize size)
{
    m_window->resize(size);
    waitForFrames();
}

bool QmlScene::waitForFrames(int count)
{
    // The spy is connected before the first update(), so no swap is missed. A scene at rest draws
    // nothing by itself, hence the update() for each frame. The 5 s limit starts anew with each
    // frame: three frames may take up to 15 s.
    QSignalSpy frames(m_window.get(), &QQuickWindow::frameSwapped);
    for (int drawn = 0; drawn < count; ++drawn) {
        m_window->update();
        if (!frames.wait(5000))
            return false;
    }
    return true;
}

QString QmlScene::focusHiddenBy() const
{
    const QQuickItem *focused = m_window->activeFocusItem();
    // The content item has the active focus when no item of the scene took it, so it counts as no
    // focus.
    if (!focused || focused == m_window->contentItem())
        return {};
    return hiddenBy(focused);
}

// The item's rectangle is shrunk by half a pixel on each side before the comparison: in a window
// 1280 wide, a right edge at 1280.4 becomes 1279.9 and passes, while 1280.6 becomes 1280.1 and is
// reported. The item must not be null.
QString QmlScene::hiddenBy(const QQuickItem *focused) const
{
    // Half a pixel of rounding either way.
    const QRectF shown = focused->mapRectToScene(focused->boundingRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Reports the shrunken rectangle: an item at 10,20 of size 30x40 reads as 10.5,20.5 29x39.
    const auto describe = [&](const QString &what, const QRectF &area) {
        return QStringLiteral("%1 at %2,%3 %4x%5 lies outside %6 (%7,%8 %9x%10)")
            .arg(focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                 : focused->objectName())
            .arg(shown.x())
            .arg(shown.y())
            .arg(shown.width())
            .arg(shown.height())
            .arg(what)
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height());
    };
    const QRectF window(QPointF(0, 0), m_window->size());
    if (!window.contains(shown))
        return describe(QStringLiteral("the window"), window);
    // Goes through all ancestors, since scrolling views can be nested and each one clips what it
    // shows; the innermost view that cuts the item off is reported. Views derived from Flickable,
    // such as ListView, match as well.
    for (QQuickItem *around = focused->parentItem(); around; around = around->parentItem()) {
        if (!around->inherits("QQuickFlickable"))
            continue;
        const QRectF area = around->mapRectToScene(around->boundingRect());
        if (!area.contains(shown))
            return describe(QString::fromLatin1(around->metaObject()->className()), area);
    }
    return {};
}

QStringList QmlScene::accessibleNames() const
{
    QStringList names;
    collectNames(QAccessible::queryAccessibleInterface(m_window.get()), names);
    return names;
}

QQuickItem *QmlScene::find(const QString &objectName) const
{
    QList<QQuickItem *> found;
    // Hidden items count here, unlike in findAll(); click() checks the visibility itself.
    collect(m_window->contentItem(), objectName, found, false);
    return found.isEmpty() ? nullptr : found.front();
}

QList<QQuickItem *> QmlScene::findAll(const QString &objectName) const
{
    QList<QQuickItem *> found;
    collect(m_window->contentItem(), objectName, found, true);
    return found;
}

bool QmlScene::click(QQuickItem *item, Qt::MouseButton button)
{
    if (!item || !item->isVisible())
        return false;
    // Mapping to the scene takes scrolling and transforms into account. toPoint() rounds: an item
    // 101 wide at x 10 is clicked at 61, from 60.5.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), button, Qt::NoModifier, centre.toPoint());
    waitForFrames();
    return true;
}

bool QmlScene::click(const QString &objectName, Qt::MouseButton button)
{
    return click(find(objectName), button);
}

void QmlScene::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), key, modifiers);
    waitForFrames();
}

QString QmlScene::screenshot(const QString &name)
{
    // Checked before the settling time, so a run without a screenshot folder does not wait.
    const QString folder = qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    // Page transitions and fading scroll bars last a few hundred milliseconds.
    QTest::qWait(screenshotSettleMs);
    waitForFrames();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return m_window->grabWindow().save(path) ? path : QString();
}

} // namespace testsupport
