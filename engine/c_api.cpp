// The C API of quillfen_engine.h over the C++ engine.

#include "quillfen_engine.h"

#include "binary_messenger.h"
#include "engine.h"
#include "plugin_registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#if defined(Q_OS_WIN)
#include <shellscalingapi.h>
#include <windows.h>
#endif

// Wraps the C++ reply function behind the opaque pointer that a host receives.
// QuillfenMessengerSendResponse moves the function out and then erases the handle.
struct QuillfenMessageResponseHandle
{
    BinaryMessenger::Reply reply;
};

struct QuillfenMessenger
{
    BinaryMessenger *messenger = nullptr;
    // Replies the host still owes, keyed by the handle it was given.
    std::map<const QuillfenMessageResponseHandle *, std::unique_ptr<QuillfenMessageResponseHandle>> pending;
};

// The library path, entry point and arguments are kept from creation, because the app runs only
// when a view controller is made. Hosts get the address of the messenger member, so this struct
// must stay where it was allocated. The messenger comes after the Engine, so replies still owed
// are destroyed before it.
struct QuillfenEngine
{
    QString appLibraryPath;
    QString entryPoint;
    std::vector<std::string> arguments;
    std::unique_ptr<Engine> engine;
    QuillfenMessenger messenger;
};

// Owns the engine, but must give it up to destroyEngine() at the end instead of deleting it
// itself, or liveEngines would stay too high.
struct QuillfenViewController
{
    std::unique_ptr<QuillfenEngine> engine;
};

namespace {

// A host without Qt of its own gets the application object from the first engine; it ends
// with the last one.
int liveEngines = 0;
std::unique_ptr<QGuiApplication> ownedApplication;

// An application object that already exists is left alone and never becomes owned here, so
// releaseApplication() cannot end it.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // locals would dangle.
    static int argc = 1;
    static char name[] = "quillfen";
    static char *argv[] = { name, nullptr };
    ownedApplication = std::make_unique<QGuiApplication>(argc, argv);
}

void releaseApplication()
{
    if (liveEngines == 0)
        ownedApplication.reset();
}

QString fromPath(const QuillfenPathChar *path)
{
#if defined(Q_OS_WIN)
    return QString::fromWCharArray(path);
#else
    return QString::fromUtf8(path);
#endif
}

// Needs the application object, since applicationDirPath() depends on it; ensureApplication()
// therefore runs first. A relative "data" becomes the "data" folder beside the executable.
QString resolveAgainstExecutable(const QString &path)
{
    return QFileInfo(path).isAbsolute() ? path : QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

void destroyEngine(QuillfenEngine *engine)
{
    if (!engine)
        return;
    // Deleted before the count drops, so the application object outlives the last Engine.
    delete engine;
    --liveEngines;
    releaseApplication();
}

} // namespace

QuillfenEngine *QuillfenEngineCreate(const QuillfenEngineProject *project)
{
    if (!project || !project->assets_path || !project->app_library_path
        || (project->entry_argument_count > 0 && !project->entry_arguments) || project->entry_argument_count < 0)
        return nullptr;
    ensureApplication();
    // Counted before the paths are checked, so the early return below has to take the count back
    // and release an application object made just above.
    ++liveEngines;
    auto engine = std::make_unique<QuillfenEngine>();
    const QString assets = resolveAgainstExecutable(fromPath(project->assets_path));
    engine->appLibraryPath = resolveAgainstExecutable(fromPath(project->app_library_path));
    if (!QFileInfo(assets).isDir() || !QFileInfo(engine->appLibraryPath).isFile()) {
        --liveEngines;
        releaseApplication();
        return nullptr;
    }
    engine->entryPoint = project->entry_point ? QString::fromUtf8(project->entry_point) : QString();
    // A null argument becomes an empty text rather than being left out, so the ones after it keep
    // their positions.
    for (int i = 0; i < project->entry_argument_count; ++i)
        engine->arguments.emplace_back(project->entry_arguments[i] ? project->entry_arguments[i] : "");
    // The graphics API is one setting for the whole process, and Qt wants it chosen before the
    // first Qt Quick window exists.
    if (project->flags & QUILLFEN_ENGINE_SOFTWARE_RENDERING)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    engine->engine = std::make_unique<Engine>(assets);
    engine->messenger.messenger = engine->engine->messenger();
    return engine.release();
}

void QuillfenEngineDestroy(QuillfenEngine *engine)
{
    destroyEngine(engine);
}

QuillfenViewController *QuillfenViewControllerCreate(int width, int height, QuillfenEngine *engine)
{
    // Takes over the engine at once. On every failure, a width of 0 included, the deleter destroys
    // it, so the host must not destroy it again after a null result.
    std::unique_ptr<QuillfenEngine, void (*)(QuillfenEngine *)> owned(engine, destroyEngine);
    if (owned && width > 0 && height > 0) {
        try {
            owned->engine->createView(QSize(width, height));
            owned->engine->runApp(owned->appLibraryPath, owned->entryPoint, owned->arguments);
            auto *controller = new QuillfenViewController;
            // Released only once the controller exists; until then an exception still leaves the
            // engine to its deleter.
            controller->engine.reset(owned.release());
            return controller;
        } catch (const std::exception &error) {
            std::cerr << error.what() << '\n';
        }
    }
    std::cerr << "Failed to create view controller." << std::endl;
    return nullptr;
}

void QuillfenViewControllerDestroy(QuillfenViewController *controller)
{
    if (!controller)
        return;
    // Taken out of the controller first, so that it passes through destroyEngine() and the live
    // count stays right.
    destroyEngine(controller->engine.release());
    delete controller;
}

QuillfenEngine *QuillfenViewControllerGetEngine(QuillfenViewController *controller)
{
    return controller->engine.get();
}

QuillfenView *QuillfenViewControllerGetView(QuillfenViewController *controller)
{
    return reinterpret_cast<QuillfenView *>(controller->engine->engine->view());
}

void QuillfenViewControllerForceRedraw(QuillfenViewController *controller)
{
    controller->engine->engine->scheduleFrame();
}

QuillfenNativeWindow QuillfenViewGetNativeWindow(QuillfenView *view)
{
    // winId() creates the native window if there is none yet, so the host may ask before the view
    // is shown.
    auto *window = reinterpret_cast<QQuickWindow *>(view);
#if defined(Q_OS_WIN)
    return reinterpret_cast<QuillfenNativeWindow>(window->winId());
#else
    return QuillfenNativeWindow(window->winId());
#endif
}

QuillfenMessenger *QuillfenEngineGetMessenger(QuillfenEngine *engine)
{
    return &engine->messenger;
}

void QuillfenMessengerSetCallback(
    QuillfenMessenger *messenger, const char *channel, QuillfenMessageCallback callback, void *user_data)
{
    const QString name = QString::fromUtf8(channel);
    if (!callback) {
        messenger->messenger->setMessageHandler(name, {});
        return;
    }
    // The handler keeps its own copy of the name, since the host's string may be gone when a
    // message arrives. The message struct points into this copy and into the message bytes, so the
    // host may use both only during the callback.
    const QByteArray channelName(channel);
    messenger->messenger->setMessageHandler(
        name, [messenger, channelName, callback, user_data](const QByteArray &bytes, BinaryMessenger::Reply reply) {
            auto handle = std::make_unique<QuillfenMessageResponseHandle>();
            handle->reply = std::move(reply);
            const QuillfenMessageResponseHandle *key = handle.get();
            // Stored before the callback runs, so that a host answering inside the callback finds
            // its handle. The raw pointer is taken first because the move empties the owner.
            messenger->pending.emplace(key, std::move(handle));
            const QuillfenMessage message { channelName.constData(),
                reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), key };
            callback(messenger, &message, user_data);
        });
}

bool QuillfenMessengerSendResponse(
    QuillfenMessenger *messenger, const QuillfenMessageResponseHandle *handle, const uint8_t *data, size_t size)
{
    // The handle is only looked up, not dereferenced, so one that is not in the map gives false.
    // Null data with a nonzero size gives false too and leaves the reply owed, so the host can
    // still answer.
    const auto pending = messenger->pending.find(handle);
    if (pending == messenger->pending.end() || (size > 0 && !data))
        return false;
    // Moved out and erased before the call, so the handle is already spent when the reply runs. A
    // size of 0 sends empty bytes, which the sender takes as no answer.
    const BinaryMessenger::Reply reply = std::move(pending->second->reply);
    messenger->pending.erase(pending);
    reply(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return true;
}

QuillfenPluginRegistrar *QuillfenEngineGetPluginRegistrar(QuillfenEngine *engine, const char *plugin_name)
{
    return engine->engine->plugins()->registrar(QString::fromUtf8(plugin_name))->handle();
}

void QuillfenEngineSetNextFrameCallback(QuillfenEngine *engine, QuillfenFrameCallback callback, void *user_data)
{
    // Only the pointer user_data is captured; what it points to must live until the frame callback
    // has run.
    engine->engine->addNextFrameCallback([callback, user_data] { callback(user_data); });
}

void QuillfenEngineReloadSystemFonts(QuillfenEngine *engine)
{
    engine->engine->reloadSystemFonts();
}

unsigned QuillfenGetDpiForMonitor(QuillfenMonitor monitor)
{
#if defined(Q_OS_WIN)
    UINT dpiX = 96;
    UINT dpiY = 96;
    // 96 DPI is a scale of 100%, the neutral answer when the monitor cannot be asked.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return dpiX;
#else
    // Qt scales by the screen's device pixel ratio; that is the scale the host must use.
    if (!qGuiApp)
        return 96;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Here a monitor is an index into Qt's screen list, and one outside it means the primary
    // screen. A device pixel ratio of 1.5 gives 144.
    QScreen *screen = monitor >= 0 && monitor < screens.size() ? screens.at(monitor) : QGuiApplication::primaryScreen();
    return screen ? unsigned(qRound(96 * screen->devicePixelRatio())) : 96;
#endif
}

void QuillfenResyncOutputStreams(void)
{
#if defined(Q_OS_WIN)
    // This library may use a C runtime of its own: point its streams at the new console too.
    FILE *stream = nullptr;
    // freopen_s closes the old stream before it opens the new one, so without a console the
    // streams would be lost.
    if (GetConsoleWindow()) {
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
    }
#endif
    std::ios::sync_with_stdio(true);
    std::fflush(stdout);
    std::fflush(stderr);
}

#if defined(Q_OS_WIN)
bool QuillfenViewControllerHandleTopLevelWindowProc(
    QuillfenViewController *, QuillfenNativeWindow, unsigned, uintptr_t, intptr_t, intptr_t *)
{
    // Qt receives what the view needs on the view's own window; the host's window messages
    // stay with the host.
    return false;
}
#else
void QuillfenViewSetTitle(QuillfenView *view, const char *title)
{
    reinterpret_cast<QQuickWindow *>(view)->setTitle(QString::fromUtf8(title));
}

void QuillfenViewShow(QuillfenView *view)
{
    reinterpret_cast<QQuickWindow *>(view)->show();
}

int QuillfenRunEventLoop(void)
{
    return QCoreApplication::exec();
}
#endif
