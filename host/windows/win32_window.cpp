/*
 * Ties one native window to one C++ object. create passes the object as the creation parameter,
 * windowProcedure stores it in the window's user data, and later messages go from there to the
 * virtual handleMessage. The end can start from either side, with a call to destroy or with a
 * WM_DESTROY from the system, and both ways run onDestroyed. The objects share one window class
 * through a counter and a flag that have no lock, so they have to be used from one thread.
 */
#include "win32_window.h"

#include "quillfen_engine.h"
#include "resources/resource.h"

#include <dwmapi.h>

namespace {

constexpr wchar_t windowClassName[] = L"QUILLFEN_WINDOW";

// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD useImmersiveDarkMode = 20;

// Process-wide: the class is registered at most once and unregistered with the last window
// object.
int liveWindowObjects = 0;
bool windowClassRegistered = false;

void registerWindowClass(WNDPROC procedure)
{
    if (windowClassRegistered)
        return;
    WNDCLASSW windowClass {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = windowClassName;
    // A failed registration leaves the flag false, so the next create tries again.
    windowClassRegistered = RegisterClassW(&windowClass) != 0;
}

void unregisterWindowClassIfUnused()
{
    if (liveWindowObjects > 0)
        return;
    // Refused while a window of the class is left; the class then stays registered.
    if (UnregisterClassW(windowClassName, GetModuleHandleW(nullptr)))
        windowClassRegistered = false;
}

// Fractions are dropped: at 120 DPI the scale is 1.25, so 1280 becomes 1600 and 10 becomes 12.
int scaled(int logical, double scale)
{
    return static_cast<int>(logical * scale);
}

// Windows 10 before the Anniversary Update has no per-monitor scaling of the title bar and
// borders, so the function is looked up rather than imported.
void enableNonClientDpiScaling(HWND window)
{
    const HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(WINAPI *)(HWND);
    const FARPROC found = GetProcAddress(user32, "EnableNonClientDpiScaling");
    if (found)
        reinterpret_cast<EnableNonClientDpiScaling>(reinterpret_cast<void (*)()>(found))(window);
    // Gives back only the reference taken above; User32 stays loaded through the program's own use
    // of it.
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++liveWindowObjects;
}

Win32Window::~Win32Window()
{
    // Counted down first, so that destroy can unregister the class when this was the last object.
    // Virtual calls from here reach this class's versions, no longer a subclass's.
    --liveWindowObjects;
    destroy();
}

bool Win32Window::create(const std::wstring &title, Point origin, Size size)
{
    destroy();
    registerWindowClass(windowProcedure);

    const POINT target { origin.x, origin.y };
    // The monitor is needed first because its DPI sets the scale for both position and size; a
    // point off every screen gives the nearest one.
    const HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = QuillfenGetDpiForMonitor(monitor) / 96.0;

    // m_window is already set when this returns, since WM_NCCREATE arrives during the call.
    const HWND window = CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, scaled(origin.x, scale),
        scaled(origin.y, scale), scaled(size.width, scale), scaled(size.height, scale), nullptr, nullptr,
        GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    return onCreated();
}

bool Win32Window::show()
{
    return ShowWindow(m_window, SW_SHOWNORMAL) != 0;
}

void Win32Window::destroy()
{
    // Runs while the native window still exists, so a subclass can release what lives inside it
    // before DestroyWindow takes the children along.
    onDestroyed();
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    // The same call inside WM_DESTROY comes too early for the last object, as its window still
    // exists then; this one succeeds.
    unregisterWindowClassIfUnused();
}

void Win32Window::attachContent(HWND content)
{
    m_content = content;
    // The parent must be set before the move, because a child's position is measured from its
    // parent's client area.
    SetParent(content, m_window);
    const RECT frame = clientRect();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::clientRect() const
{
    RECT frame {};
    GetClientRect(m_window, &frame);
    return frame;
}

bool Win32Window::onCreated()
{
    return true;
}

void Win32Window::onDestroyed() { }

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Messages sent before this one find no stored object and get the default handling below.
    if (message == WM_NCCREATE) {
        const auto *creation = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wparam, lparam);
    const LRESULT result = self->handleMessage(window, message, wparam, lparam);
    // Nothing reaches the object once its window is gone.
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return result;
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared before the hook, so that handle() no longer gives out a dying window.
        m_window = nullptr;
        onDestroyed();
        unregisterWindowClassIfUnused();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // Windows suggests a rectangle that fits the new DPI; the resize then brings a WM_SIZE,
        // which refits the content.
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
            suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_content) {
            const RECT frame = clientRect();
            MoveWindow(m_content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_content)
            SetFocus(m_content);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        return 0;
    default:
        // The message's own window: after WM_DESTROY the stored handle is already cleared.
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

void applyTitleBarTheme(HWND window)
{
    DWORD lightMode = 1;
    DWORD size = sizeof lightMode;
    // A missing value or one of another type fails here and leaves the title bar untouched. A
    // stored 0 means dark, any other number light.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightMode, &size)
        != ERROR_SUCCESS)
        return;
    const BOOL dark = lightMode == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(window, useImmersiveDarkMode, &dark, sizeof dark);
}
