// A stand-in for the engine library that the Windows host links: it implements the engine's
// C API with a plain child window, records every call in engine_calls.log beside the program
// and, once its first frame is "drawn", plays the steps of engine_script.txt (beside the
// program too) against the host: channel calls, window messages, closing the window.

#include "stub_engine.h"

#include "record.h"

#include <objbase.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct QuillfenMessenger
{
    struct Handler
    {
        QuillfenMessageCallback callback = nullptr;
        void *userData = nullptr;
    };
    std::map<std::string, Handler> handlers;
};

struct QuillfenPluginRegistrar
{
    std::string name;
};

// Lives on deliverCall's stack for the length of one call, so the host has to answer before its
// callback returns.
struct QuillfenMessageResponseHandle
{
    bool answered = false;
    std::string reply;
};

// What the stub keeps between calls from the host: the channel handlers, the plugin registrars,
// the callback waiting for the next frame and the script lines read at creation.
struct QuillfenEngine
{
    QuillfenMessenger messenger;
    // Held by pointer and kept until the engine goes, so an address handed out stays good while
    // more plugins are added.
    std::map<std::string, std::unique_ptr<QuillfenPluginRegistrar>> registrars;
    QuillfenFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
    std::vector<std::string> steps;
};

struct QuillfenView
{
    HWND parking = nullptr;
    HWND window = nullptr;
};

// Owns the engine from the moment of creation, so deleting the controller deletes the engine as
// well, without an engine_destroy line in the log.
struct QuillfenViewController
{
    std::unique_ptr<QuillfenEngine> engine;
    QuillfenView view;
    // Index of the next script line; it only moves forward, so each line is played at most once.
    std::size_t nextStep = 0;
};

namespace {

constexpr UINT_PTR frameTimer = 1;
constexpr UINT runNextStep = WM_APP + 1;
constexpr wchar_t viewClassName[] = L"QuillfenStubView";

// Returns the non-empty lines in order, without the carriage return of a Windows line ending. A
// missing script gives an empty list, and then nothing is played.
std::vector<std::string> readScript()
{
    std::vector<std::string> lines;
    std::ifstream script(std::filesystem::path(programFolder() + L"engine_script.txt"));
    for (std::string line; std::getline(script, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

bool scriptSays(const std::vector<std::string> &steps, const std::string &line)
{
    for (const std::string &step : steps) {
        if (step == line)
            return true;
    }
    return false;
}

// The log shows how the host set COM up on the calling thread; "none" means the query failed, as
// it can when COM was not initialised.
std::string apartmentOfThisThread()
{
    APTTYPE type {};
    APTTYPEQUALIFIER qualifier {};
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
        return "sta";
    case APTTYPE_MTA:
        return "mta";
    default:
        return "other";
    }
}

// Two digits make a byte, so "0aff" gives 10 and 255; a single digit left at the end is ignored.
std::vector<std::uint8_t> bytesOfHex(const std::string &hex)
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Writes left, top, width and height: corners (10, 20) and (110, 70) give "10 20 100 50".
std::string rectText(const RECT &rect)
{
    std::ostringstream text;
    text << rect.left << ' ' << rect.top << ' ' << rect.right - rect.left << ' ' << rect.bottom - rect.top;
    return text.str();
}

// Asked afresh each time because the answer changes: first the parking window, later the host's
// window once it has adopted the view.
HWND topLevelOf(const QuillfenViewController *controller)
{
    return GetAncestor(controller->view.window, GA_ROOT);
}

void recordGeometry(const QuillfenViewController *controller)
{
    const HWND top = topLevelOf(controller);
    RECT window {};
    GetWindowRect(top, &window);
    RECT client {};
    GetClientRect(top, &client);
    RECT view {};
    GetWindowRect(controller->view.window, &view);
    // Treats the rectangle as two points and moves both from screen to client coordinates of the
    // top window, so a view filling the client area reads "0 0" followed by the client size.
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT *>(&view), 2);
    record("geometry window=" + rectText(window) + " client=" + rectText(client) + " view=" + rectText(view)
        + " parent=" + (GetParent(controller->view.window) == top && top != controller->view.window ? "top" : "other")
        + " focus=" + (GetFocus() == controller->view.window ? "view" : "other"));
}

// Calls the host's handler directly on this thread and logs the outcome: unhandled without a
// handler, the reply in hex if one came before the callback returned, otherwise missing.
void deliverCall(QuillfenViewController *controller, const std::string &channel, const std::string &hex)
{
    QuillfenMessenger &messenger = controller->engine->messenger;
    const auto handler = messenger.handlers.find(channel);
    if (handler == messenger.handlers.end()) {
        record("call " + channel + " unhandled");
        return;
    }
    const std::vector<std::uint8_t> bytes = bytesOfHex(hex);
    QuillfenMessageResponseHandle response;
    const QuillfenMessage message { channel.c_str(), bytes.data(), bytes.size(), &response };
    handler->second.callback(&messenger, &message, handler->second.userData);
    record(response.answered ? "reply " + hexOf(response.reply) : std::string("reply missing"));
}

// Writes the current user's app theme setting and creates the key where it is absent. The value
// must be a decimal number; 0 selects dark, 1 light.
void setLightTheme(const std::string &value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return;
    const DWORD light = DWORD(std::stoul(value));
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&light), sizeof light);
    RegCloseKey(key);
}

// The window as it is on the screen, frame and title bar included, as screenshot.bmp beside
// the program (32-bit, top row first).
bool saveScreenshot(HWND top)
{
    RECT rect {};
    GetWindowRect(top, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    // The minus sign is what puts the top row first; bitmaps are bottom-up otherwise.
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    void *pixels = nullptr;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap
        = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO *>(&header), DIB_RGB_COLORS, &pixels, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // first.
    SelectObject(memory, previous);
    bool saved = false;
    if (copied && pixels) {
        // Four bytes a pixel leave no row padding: 800 by 600 gives 1,920,000 bytes, and the file
        // adds 54 for its two headers.
        const DWORD size = DWORD(width) * DWORD(height) * 4;
        BITMAPFILEHEADER file {};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof header;
        file.bfSize = file.bfOffBits + size;
        std::ofstream out(std::filesystem::path(programFolder() + L"screenshot.bmp"), std::ios::binary);
        out.write(reinterpret_cast<const char *>(&file), sizeof file);
        out.write(reinterpret_cast<const char *>(&header), sizeof header);
        out.write(static_cast<const char *>(pixels), std::streamsize(size));
        saved = bool(out);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

// Plays one script line and then posts runNextStep for the one after it, which lets the host's
// loop handle other messages in between. An unknown command does nothing and the script goes on.
// The script ends at its last line or at "close".
void runStep(QuillfenViewController *controller)
{
    const std::vector<std::string> &steps = controller->engine->steps;
    if (controller->nextStep >= steps.size())
        return;
    const std::string step = steps[controller->nextStep++];
    std::istringstream words(step);
    std::string command;
    words >> command;
    const HWND top = topLevelOf(controller);
    if (command == "call") {
        std::string channel, hex;
        words >> channel >> hex;
        deliverCall(controller, channel, hex);
    } else if (command == "fontchange") {
        record("send WM_FONTCHANGE");
        // Sent, not posted: the host has finished handling it before the next line is played.
        SendMessageW(top, WM_FONTCHANGE, 0, 0);
    } else if (command == "colorization") {
        std::string light;
        words >> light;
        // The setting is written before the message goes out, so a handler that reads it finds the
        // new value.
        setLightTheme(light);
        record("send WM_DWMCOLORIZATIONCOLORCHANGED");
        SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    } else if (command == "dpichanged") {
        unsigned dpi = 0;
        RECT suggested {};
        long width = 0, height = 0;
        words >> dpi >> suggested.left >> suggested.top >> width >> height;
        suggested.right = suggested.left + width;
        suggested.bottom = suggested.top + height;
        // Both halves carry the same dpi. A line "dpichanged 144 10 20 300 200" suggests the
        // rectangle 10, 20, 310, 220, and the geometry logged afterwards shows what the host made
        // of it.
        SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        recordGeometry(controller);
    } else if (command == "geometry") {
        recordGeometry(controller);
    } else if (command == "screenshot") {
        // Repaints frame and children at once, because the copy is taken from the screen and not
        // from the window.
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        record(std::string("screenshot ") + (saveScreenshot(top) ? "saved" : "failed"));
    } else if (command == "close") {
        record("post WM_CLOSE");
        PostMessageW(top, WM_CLOSE, 0, 0);
        // No further step is posted, because closing may destroy the controller and the view
        // window.
        return;
    }
    PostMessageW(controller->view.window, runNextStep, 0, 0);
}

// Runs from the frame timer. It notes whether the host's window was visible before and after the
// frame callback, which shows whether the host waits with showing its window until the first
// frame, then starts the script.
void drawFirstFrame(QuillfenViewController *controller)
{
    QuillfenEngine *engine = controller->engine.get();
    const HWND top = topLevelOf(controller);
    const bool visibleBefore = IsWindowVisible(top) && top != controller->view.window;
    const QuillfenFrameCallback callback = engine->frameCallback;
    // Cleared before the call, so the callback runs once and one that it registers for a later
    // frame is kept.
    engine->frameCallback = nullptr;
    if (callback)
        callback(engine->frameUserData);
    record(std::string("first_frame visible_before=") + (visibleBefore ? "1" : "0")
        + " visible_after=" + (IsWindowVisible(top) ? "1" : "0"));
    recordGeometry(controller);
    PostMessageW(controller->view.window, runNextStep, 0, 0);
}

// Drives the stub from the host's own message loop. The controller pointer is null while the
// window is being created and again while it is destroyed, so the timer and step cases both check
// it.
LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *controller = reinterpret_cast<QuillfenViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_TIMER:
        if (wparam == frameTimer && controller) {
            // Windows timers repeat; without this the timer would keep firing every 200 ms.
            KillTimer(window, frameTimer);
            drawFirstFrame(controller);
        }
        return 0;
    case runNextStep:
        if (controller)
            runStep(controller);
        return 0;
    case WM_PAINT: {
        // The page background with a frame along the view's edges, so that a screenshot shows
        // whether the view fills the window's client area.
        PAINTSTRUCT paint;
        const HDC context = BeginPaint(window, &paint);
        RECT area {};
        GetClientRect(window, &area);
        const HBRUSH frame = CreateSolidBrush(RGB(0x83, 0xBB, 0xED));
        const HBRUSH page = CreateSolidBrush(RGB(0x11, 0x15, 0x1C));
        FillRect(context, &area, frame);
        RECT inside = area;
        InflateRect(&inside, -4, -4);
        FillRect(context, &inside, page);
        SetBkMode(context, TRANSPARENT);
        SetTextColor(context, RGB(0xE5, 0xEA, 0xF0));
        DrawTextW(context, L"engine view (stub)", -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        DeleteObject(page);
        DeleteObject(frame);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

const char *messageName(unsigned message)
{
    switch (message) {
    case WM_FONTCHANGE:
        return "WM_FONTCHANGE";
    case WM_DPICHANGED:
        return "WM_DPICHANGED";
    default:
        return nullptr;
    }
}

} // namespace

extern "C" {

// Logs the project before deciding on failure, so a refused start leaves its settings in the log
// too. On success the caller owns the engine until it passes it to QuillfenViewControllerCreate.
QuillfenEngine *QuillfenEngineCreate(const QuillfenEngineProject *project)
{
    std::ostringstream line;
    line << "engine_create assets=" << utf8Of(project->assets_path) << " icu=" << utf8Of(project->icu_data_path)
         << " app=" << utf8Of(project->app_library_path)
         << " entry_point=" << (project->entry_point ? project->entry_point : "(null)") << " flags=" << project->flags
         << " apartment=" << apartmentOfThisThread() << " arguments=" << project->entry_argument_count;
    record(line.str());
    for (int i = 0; i < project->entry_argument_count; ++i)
        record("argument " + std::to_string(i) + " " + hexOf(std::string(project->entry_arguments[i])));

    auto engine = std::make_unique<QuillfenEngine>();
    engine->steps = readScript();
    // Like the engine, refuse a project whose app library is not there, looked up beside the
    // program whatever the working folder.
    const std::wstring appLibrary = programFolder() + (project->app_library_path ? project->app_library_path : L"");
    if (scriptSays(engine->steps, "fail engine") || GetFileAttributesW(appLibrary.c_str()) == INVALID_FILE_ATTRIBUTES) {
        record("engine_create failed");
        return nullptr;
    }
    return engine.release();
}

void QuillfenEngineDestroy(QuillfenEngine *engine)
{
    record("engine_destroy");
    delete engine;
}

QuillfenViewController *QuillfenViewControllerCreate(int width, int height, QuillfenEngine *engine)
{
    record("view_controller_create width=" + std::to_string(width) + " height=" + std::to_string(height));
    auto controller = std::make_unique<QuillfenViewController>();
    // Ownership passes here, before the scripted failure, so the engine is gone even when null is
    // returned and the caller must not destroy it.
    controller->engine.reset(engine);
    if (scriptSays(engine->steps, "fail view")) {
        record("view_controller_create failed");
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return nullptr;
    }
    WNDCLASSW viewClass {};
    viewClass.lpfnWndProc = viewProcedure;
    viewClass.hInstance = GetModuleHandleW(nullptr);
    viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = viewClassName;
    RegisterClassW(&viewClass);
    // Parked in a hidden window of its own until the host adopts it.
    controller->view.parking = CreateWindowExW(
        0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    controller->view.window = CreateWindowExW(0, viewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
        controller->view.parking, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Messages sent during CreateWindowExW arrive before this and find no controller.
    SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller.get()));
    return controller.release();
}

void QuillfenViewControllerDestroy(QuillfenViewController *controller)
{
    record("view_controller_destroy");
    if (controller->view.window) {
        // Detached first, so messages sent while the window is destroyed no longer reach the
        // controller.
        SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
        DestroyWindow(controller->view.window);
    }
    if (controller->view.parking)
        DestroyWindow(controller->view.parking);
    delete controller;
}

QuillfenEngine *QuillfenViewControllerGetEngine(QuillfenViewController *controller)
{
    return controller->engine.get();
}

QuillfenView *QuillfenViewControllerGetView(QuillfenViewController *controller)
{
    return &controller->view;
}

// Starts the frame timer only if a callback is set, so the host has to register the callback
// before it asks for the redraw.
void QuillfenViewControllerForceRedraw(QuillfenViewController *controller)
{
    record("force_redraw");
    if (controller->engine->frameCallback)
        SetTimer(controller->view.window, frameTimer, 200, nullptr);
}

QuillfenNativeWindow QuillfenViewGetNativeWindow(QuillfenView *view)
{
    return view->window;
}

QuillfenMessenger *QuillfenEngineGetMessenger(QuillfenEngine *engine)
{
    return &engine->messenger;
}

// A later callback for the same channel replaces the earlier one, and a null callback removes the
// channel.
void QuillfenMessengerSetCallback(
    QuillfenMessenger *messenger, const char *channel, QuillfenMessageCallback callback, void *userData)
{
    record(std::string("set_callback ") + channel);
    if (callback)
        messenger->handlers[channel] = { callback, userData };
    else
        messenger->handlers.erase(channel);
}

bool QuillfenMessengerSendResponse(
    QuillfenMessenger *, const QuillfenMessageResponseHandle *handle, const uint8_t *data, size_t size)
{
    // The API hands the handle out as const, but the answer is stored in it.
    auto *response = const_cast<QuillfenMessageResponseHandle *>(handle);
    if (response->answered) {
        record("reply twice");
        return false;
    }
    response->answered = true;
    response->reply.assign(reinterpret_cast<const char *>(data), size);
    return true;
}

QuillfenPluginRegistrar *QuillfenEngineGetPluginRegistrar(QuillfenEngine *engine, const char *pluginName)
{
    record(std::string("plugin_registrar ") + pluginName);
    std::unique_ptr<QuillfenPluginRegistrar> &registrar = engine->registrars[pluginName];
    if (!registrar)
        registrar = std::make_unique<QuillfenPluginRegistrar>(QuillfenPluginRegistrar { pluginName });
    return registrar.get();
}

const char *QuillfenStubRegistrarName(QuillfenPluginRegistrar *registrar)
{
    return registrar->name.c_str();
}

void QuillfenEngineSetNextFrameCallback(QuillfenEngine *engine, QuillfenFrameCallback callback, void *userData)
{
    record("set_next_frame_callback");
    engine->frameCallback = callback;
    engine->frameUserData = userData;
}

void QuillfenEngineReloadSystemFonts(QuillfenEngine *)
{
    record("reload_system_fonts");
}

unsigned QuillfenGetDpiForMonitor(QuillfenMonitor monitor)
{
    UINT dpiX = 96, dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        dpiX = 96;
    record("dpi_for_monitor " + std::to_string(dpiX));
    return dpiX;
}

void QuillfenResyncOutputStreams(void)
{
    record("resync_output_streams");
}

// Returning false tells the host the message was not consumed, so its own handling goes on; the
// result pointer is left untouched.
bool QuillfenViewControllerHandleTopLevelWindowProc(
    QuillfenViewController *, QuillfenNativeWindow, unsigned message, uintptr_t, intptr_t, intptr_t *)
{
    if (const char *name = messageName(message))
        record(std::string("offered ") + name);
    return false;
}

} // extern "C"
