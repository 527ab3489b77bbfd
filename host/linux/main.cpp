// The QUILLFEN program on Linux: runs the app library in the engine's view, which is the
// program's top-level window, and opens web addresses for the app.

#include "external_links.h"
#include "plugins.h"
#include "quillfen_engine.h"

#include <vector>

namespace {

constexpr int logicalWidth = 1280;
constexpr int logicalHeight = 720;

void onExternalLinkCall(QuillfenMessenger *messenger, const QuillfenMessage *message, void *)
{
    const codec::Bytes reply = handleExternalLinkCall(message->message, message->message_size, openWithXdgOpen);
    QuillfenMessengerSendResponse(messenger, message->response_handle, reply.data(), reply.size());
}

void showWindow(void *view)
{
    QuillfenViewShow(static_cast<QuillfenView *>(view));
}

} // namespace

int main(int argc, char **argv)
{
    // The app receives the arguments without the program name; it does not read them.
    const std::vector<const char *> arguments(argv + 1, argv + argc);
    QuillfenEngineProject project {};
    project.assets_path = "data/quillfen_assets";
    project.icu_data_path = "data/icudtl.dat";
    project.app_library_path = "data/app.so";
    project.entry_argument_count = int(arguments.size());
    project.entry_arguments = arguments.data();

    QuillfenEngine *engine = QuillfenEngineCreate(&project);
    if (!engine)
        return 1;
    const double scale = QuillfenGetDpiForMonitor(0) / 96.0;
    QuillfenViewController *controller
        = QuillfenViewControllerCreate(int(logicalWidth * scale), int(logicalHeight * scale), engine);
    if (!controller)
        return 1;
    engine = QuillfenViewControllerGetEngine(controller);
    QuillfenView *view = QuillfenViewControllerGetView(controller);

    registerPlugins(engine);
    QuillfenMessengerSetCallback(QuillfenEngineGetMessenger(engine), externalLinksChannel, onExternalLinkCall, nullptr);
    QuillfenViewSetTitle(view, "QUILLFEN");
    QuillfenEngineSetNextFrameCallback(engine, showWindow, view);
    QuillfenViewControllerForceRedraw(controller);

    const int status = QuillfenRunEventLoop();
    QuillfenViewControllerDestroy(controller);
    return status;
}
