/*
 * Fills the bare top-level window with a running engine. Creation keeps a fixed order: the engine,
 * the controller that takes it over, the plugins and the link channel, then the engine's view as
 * child window; the window itself is shown from the next-frame callback. Messages go to the
 * controller first and reach the base class when it leaves them unanswered. The controller is
 * released by the destructor or by the destruction hook, whichever comes first.
 */
#include "engine_window.h"

#include "external_links_channel.h"
#include "plugins.h"

#include <shellapi.h>

#include <vector>

namespace {

// The channel's handler, bound to the top-level window, which parents the shell's call.
void handleExternalLinkMessage(QuillfenMessenger *messenger, const QuillfenMessage *message, void *window)
{
    const codec::Bytes reply = handleExternalLinkCall(message->message, message->message_size,
        [window](const std::string &address) { return openInBrowser(static_cast<HWND>(window), address); });
    QuillfenMessengerSendResponse(messenger, message->response_handle, reply.data(), reply.size());
}

} // namespace

EngineWindow::EngineWindow(EngineProject project)
    : m_project(std::move(project))
{ }

// The base destructor can no longer reach this class's onDestroyed.
EngineWindow::~EngineWindow()
{
    m_controller.reset();
}

bool EngineWindow::onCreated()
{
    if (!Win32Window::onCreated())
        return false;

    // These pointers borrow the strings held in m_project, so that member must stay unchanged
    // while they are in use.
    std::vector<const char *> arguments;
    for (const std::string &argument : m_project.entryPointArguments)
        arguments.push_back(argument.c_str());
    QuillfenEngineProject project {};
    project.assets_path = m_project.assetsPath.c_str();
    project.icu_data_path = m_project.icuDataPath.c_str();
    project.app_library_path = m_project.appLibraryPath.c_str();
    project.entry_point = m_project.entryPoint.c_str();
    project.entry_argument_count = static_cast<int>(arguments.size());
    project.entry_arguments = arguments.data();
    project.flags = m_project.flags;

    QuillfenEngine *engine = QuillfenEngineCreate(&project);
    // A false return from here on makes create fail but leaves the native window standing until
    // destroy runs.
    if (!engine)
        return false;
    const RECT frame = clientRect();
    // From here on the controller owns the engine, also when it could not be created.
    m_controller.reset(QuillfenViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, engine));
    if (!m_controller)
        return false;
    engine = QuillfenViewControllerGetEngine(m_controller.get());
    QuillfenView *view = QuillfenViewControllerGetView(m_controller.get());
    if (!engine || !view)
        return false;

    registerPlugins(engine);
    QuillfenMessengerSetCallback(
        QuillfenEngineGetMessenger(engine), externalLinksChannel, handleExternalLinkMessage, handle());
    attachContent(QuillfenViewGetNativeWindow(view));
    // Set before the redraw is requested, so that the frame it brings cannot be missed. The
    // callback holds a bare pointer to this object.
    QuillfenEngineSetNextFrameCallback(
        engine, [](void *self) { static_cast<EngineWindow *>(self)->show(); }, this);
    QuillfenViewControllerForceRedraw(m_controller.get());
    return true;
}

// Can run twice for one window: destroy calls it, then DestroyWindow sends WM_DESTROY, which calls
// it again. The second pass finds no controller and does nothing.
void EngineWindow::onDestroyed()
{
    if (m_controller)
        m_controller.reset();
    Win32Window::onDestroyed();
}

LRESULT EngineWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Null while the window is being created and again after its destruction; the base class then
    // handles the messages alone.
    if (m_controller) {
        intptr_t result = 0;
        if (QuillfenViewControllerHandleTopLevelWindowProc(
                m_controller.get(), window, message, wparam, lparam, &result))
            return result;
    }
    if (message == WM_FONTCHANGE && m_controller)
        QuillfenEngineReloadSystemFonts(QuillfenViewControllerGetEngine(m_controller.get()));
    return Win32Window::handleMessage(window, message, wparam, lparam);
}

bool openInBrowser(HWND parent, const std::string &address)
{
    // The accepted addresses are ASCII, where this is one UTF-16 unit per byte; bytes that
    // are not UTF-8, or a NUL that would cut the address short, never reach the shell.
    if (address.find('\0') != std::string::npos)
        return false;
    const int length = static_cast<int>(address.size());
    // The first call only measures. An empty address fails here too, because a length of 0 is an
    // error that returns 0.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, address.data(), length, nullptr, 0);
    if (units <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, address.data(), length, wide.data(), units) != units)
        return false;
    const HINSTANCE result = ShellExecuteW(parent, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // The returned handle is really a status number: 32 and below are errors, for example 2 for a
    // file not found.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
