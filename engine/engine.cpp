#include "engine.h"

#include "app_entry.h"
#include "binary_messenger.h"
#include "plugin_registry.h"
#include "system_text_scale.h"

#include <QFontDatabase>
#include <QLibrary>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <fontconfig/fontconfig.h>
#endif

#include <stdexcept>

namespace {

Engine *runningEngine = nullptr;

} // namespace

Engine::Engine(const QString &assetsFolder, QObject *parent)
    : QObject(parent)
    , m_assets(assetsFolder)
    , m_messenger(new BinaryMessenger(this))
    , m_plugins(new PluginRegistry(m_messenger, this))
    , m_textScale(new SystemTextScale(this))
    , m_qmlEngine(std::make_unique<QQmlEngine>())
{
    // QML modules that live in the app library's resources are found below qrc:/.
    m_qmlEngine->addImportPath(QStringLiteral("qrc:/"));
    registerAssetFonts();
    runningEngine = this;
}

Engine::~Engine()
{
    if (runningEngine == this)
        runningEngine = nullptr;
    // The app's items go first, while everything they may refer to still exists.
    delete m_root.data();
    m_view.reset();
#if defined(Q_OS_WIN)
    if (m_parking)
        DestroyWindow(reinterpret_cast<HWND>(m_parking->winId()));
#endif
    m_parking.reset();
    delete m_plugins;
    m_qmlEngine.reset();
}

Engine *Engine::current()
{
    return runningEngine;
}

QQuickWindow *Engine::createView(QSize physicalSize)
{
    if (m_view)
        throw std::logic_error("the engine has a view already");
    m_view = std::make_unique<QQuickWindow>();
    const qreal ratio = m_view->screen() ? m_view->screen()->devicePixelRatio() : 1.0;
    m_view->resize(qRound(physicalSize.width() / ratio), qRound(physicalSize.height() / ratio));
    connect(m_view.get(), &QWindow::widthChanged, this, &Engine::fitRootToView);
    connect(m_view.get(), &QWindow::heightChanged, this, &Engine::fitRootToView);
    // Emitted on the render thread; the callbacks belong to the UI thread.
    connect(m_view.get(), &QQuickWindow::frameSwapped, this, &Engine::runFrameCallbacks, Qt::QueuedConnection);
#if defined(Q_OS_WIN)
    // The host makes the view a child of its own window. Until it does, the view waits in a
    // hidden parent, so that it never appears on the desktop by itself.
    HWND parking = CreateWindowExW(
        0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    m_parking.reset(QWindow::fromWinId(WId(parking)));
    m_view->setFlags(Qt::FramelessWindowHint);
    m_view->setParent(m_parking.get());
    m_view->setVisible(true);
#endif
    return m_view.get();
}

void Engine::runApp(const QString &libraryPath, const QString &entryName, std::vector<std::string> arguments)
{
    QLibrary library(libraryPath);
    if (!library.load())
        throw std::runtime_error(library.errorString().toStdString());
    const QString name = entryName.isEmpty() ? QString::fromLatin1(defaultAppEntryName) : entryName;
    const auto entry = reinterpret_cast<AppEntry>(library.resolve(name.toUtf8().constData()));
    if (!entry)
        throw std::runtime_error(library.errorString().toStdString());
    // The library stays loaded for the life of the process: the types and resources that it
    // registered with Qt must not disappear under Qt's feet.
    m_arguments = std::move(arguments);
    m_argumentPointers.clear();
    for (const std::string &argument : m_arguments)
        m_argumentPointers.push_back(argument.c_str());
    QMetaObject::invokeMethod(
        this, [this, entry] { entry(int(m_argumentPointers.size()), m_argumentPointers.data()); },
        Qt::QueuedConnection);
}

void Engine::showRoot(QQuickItem *root)
{
    if (!m_view)
        throw std::logic_error("the engine has no view to show a root in");
    if (m_root == root)
        return;
    delete m_root.data();
    m_root = root;
    if (root) {
        root->setParent(m_view->contentItem());
        root->setParentItem(m_view->contentItem());
        fitRootToView();
    }
    requestFrame();
}

QQuickItem *Engine::showRoot(const QUrl &component, const QVariantMap &initialProperties)
{
    QQmlComponent factory(m_qmlEngine.get(), component);
    QObject *created = factory.isReady() ? factory.createWithInitialProperties(initialProperties) : nullptr;
    if (!created)
        throw std::runtime_error(factory.errorString().toStdString());
    auto *root = qobject_cast<QQuickItem *>(created);
    if (!root) {
        delete created;
        throw std::runtime_error(component.toString().toStdString() + " is not an item");
    }
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    showRoot(root);
    return root;
}

void Engine::addNextFrameCallback(std::function<void()> callback)
{
    m_frameCallbacks.push_back(std::move(callback));
    requestFrame();
}

void Engine::scheduleFrame()
{
    requestFrame();
}

void Engine::requestFrame()
{
    if (!m_view)
        return;
    if (m_view->isExposed()) {
        m_view->update();
        return;
    }
    // Nothing to draw before the app shows its root, and nobody to tell without a callback.
    if (!m_root || m_frameCallbacks.empty() || m_offscreenFrameQueued)
        return;
    m_offscreenFrameQueued = true;
    QMetaObject::invokeMethod(this, &Engine::drawOffscreenFrame, Qt::QueuedConnection);
}

void Engine::drawOffscreenFrame()
{
    m_offscreenFrameQueued = false;
    if (!m_view || !m_root || m_frameCallbacks.empty())
        return;
    if (m_view->isExposed()) {
        m_view->update();
        return;
    }
    // A view that cannot present (hidden, or inside a hidden host window) draws the frame
    // into an image; Qt Quick renders nothing for it otherwise.
    static_cast<void>(m_view->grabWindow());
    runFrameCallbacks();
}

void Engine::runFrameCallbacks()
{
    // A callback may ask for the next frame again.
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(m_frameCallbacks);
    for (const auto &callback : callbacks)
        callback();
}

void Engine::reloadSystemFonts()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Fontconfig would look again only after its rescan interval; the user expects it now.
    FcInitReinitialize();
#endif
    // Dropping the application fonts makes Qt build its font database anew, system fonts
    // included. (Qt offers no other way; the bundle always has the brand fonts among its assets.)
    QFontDatabase::removeAllApplicationFonts();
    registerAssetFonts();
    requestFrame();
}

void Engine::registerAssetFonts()
{
    for (const QString &file : m_assets.fontFiles()) {
        if (QFontDatabase::addApplicationFont(file) < 0)
            qWarning("Font %s could not be registered", qPrintable(file));
    }
}

void Engine::fitRootToView()
{
    if (m_root && m_view)
        m_root->setSize(m_view->size());
}
