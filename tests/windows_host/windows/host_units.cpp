// The host's window and text pieces called directly, under Wine, for what the program's runs
// cannot show from outside: the window class's registration over the objects' lives, a
// second create, show's result, the quit message, and the limits of the UTF-8 conversion.
// Prints one "PASS name" or "FAIL name" line per check; exits with the number of failures.

#include "command_line.h"
#include "win32_window.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

int failures = 0;

// A failed check is only counted and the run goes on, so later checks in the same function still
// execute on whatever state the failure left.
void check(bool passed, const char *name)
{
    std::printf("%s %s\n", passed ? "PASS" : "FAIL", name);
    if (!passed)
        ++failures;
}

// The lookup goes by class name and module handle. If the window code registered under another
// name, the checks for an absent class would pass without proving anything.
bool classRegistered()
{
    WNDCLASSW found {};
    return GetClassInfoW(GetModuleHandleW(nullptr), L"QUILLFEN_WINDOW", &found) != 0;
}

// PM_REMOVE takes the message out of the queue, so one case's quit cannot be found by a later
// call. When there is none, code keeps its old value.
bool quitPosted(int *code)
{
    MSG message;
    if (!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        return false;
    *code = int(message.wParam);
    return true;
}

void windowClassFollowsObjects()
{
    check(!classRegistered(), "no class before the first window");
    auto first = std::make_unique<Win32Window>();
    auto second = std::make_unique<Win32Window>();
    check(!classRegistered(), "constructing registers nothing");
    check(first->create(L"first", { 10, 10 }, { 320, 200 }), "first create");
    check(classRegistered(), "class registered by the first create");
    check(second->create(L"second", { 20, 20 }, { 320, 200 }), "second object's create with the class registered");
    // This ends the window but not the object, which separates the two lifetimes: the class has to
    // follow the count of objects, here still two.
    first->destroy();
    check(first->handle() == nullptr, "destroy clears the handle");
    check(classRegistered(), "class stays while objects are left");
    first.reset();
    check(classRegistered(), "class stays while the second object lives");
    second.reset();
    check(!classRegistered(), "class unregistered with the last object");

    Win32Window again;
    check(again.create(L"again", { 10, 10 }, { 320, 200 }) && classRegistered(), "class registered anew after that");
}

void secondCreateReplacesWindow()
{
    Win32Window window;
    check(window.create(L"one", { 10, 10 }, { 320, 200 }), "create");
    const HWND before = window.handle();
    check(window.create(L"two", { 10, 10 }, { 320, 200 }), "create again");
    check(!IsWindow(before) && IsWindow(window.handle()) && window.handle() != before,
        "a second create replaces the window");
    check(!IsWindowVisible(window.handle()), "created hidden");
    check(!window.show(), "show tells the window was hidden");
    // The operands run left to right, so visibility is read before the second show, which reports
    // the state it found.
    check(IsWindowVisible(window.handle()) && window.show(), "show tells the window was visible");
}

void quitOnlyWhenAsked()
{
    // Starting at -1 means a 0 read later can only have come from a quit message.
    int code = -1;
    {
        Win32Window window;
        window.create(L"stays", { 10, 10 }, { 320, 200 });
        // Going past the object's own destroy makes the handle's clearing depend on the window
        // procedure seeing WM_DESTROY.
        DestroyWindow(window.handle());
        check(window.handle() == nullptr, "WM_DESTROY clears the handle");
    }
    check(!quitPosted(&code), "no quit message without quitOnClose");
    {
        Win32Window window;
        window.create(L"quits", { 10, 10 }, { 320, 200 });
        window.setQuitOnClose(true);
        // SendMessageW returns after the window procedure has handled the close, so no message
        // loop is needed. A posted quit belongs to the thread and outlasts the window.
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    }
    check(quitPosted(&code) && code == 0, "closing posts the quit message with 0");
}

void contentFillsClientArea()
{
    Win32Window window;
    window.create(L"content", { 10, 10 }, { 640, 400 });
    // The child starts at 10 by 10, so it can match the client area only if it is resized.
    const HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window.handle(), nullptr,
        GetModuleHandleW(nullptr), nullptr);
    window.attachContent(child);
    // 500 by 300 is the outer size, frame included, so the comparison uses clientRect instead of
    // these numbers.
    SetWindowPos(window.handle(), nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    RECT client = window.clientRect();
    RECT content {};
    GetWindowRect(child, &content);
    // GetWindowRect answers in screen coordinates; the rectangle's two corners are mapped as two
    // points into the parent's client coordinates.
    MapWindowPoints(HWND_DESKTOP, window.handle(), reinterpret_cast<POINT *>(&content), 2);
    check(EqualRect(&client, &content) != 0, "the content follows a resize");
}

void conversionLimits()
{
    check(toUtf8(nullptr).empty(), "an absent text gives an empty result");
    check(toUtf8(L"").empty(), "an empty text gives an empty result");
    // U+1D11E is the pair D834 DD1E in UTF-16 and four bytes in UTF-8. The expected literal is
    // split after \x9f because the following e would be read as another hex digit.
    check(toUtf8(L"Gr\u00fc\u00dfe \U0001D11E")
            == "Gr\xc3\xbc\xc3\x9f"
               "e \xf0\x9d\x84\x9e",
        "letters and a pair");
    // A high surrogate followed by b has no partner, and the valid letters around it are dropped
    // too.
    const wchar_t lone[] = { L'a', wchar_t(0xD800), L'b', 0 };
    check(toUtf8(lone).empty(), "an unpaired surrogate gives an empty result");
    const std::wstring longest(std::size_t(maxConvertedTextUnits), L'a');
    check(toUtf8(longest.c_str()).size() == std::size_t(maxConvertedTextUnits), "32767 units are converted");
    // Of 40000 units the last 7233 are dropped; each a is one byte, so bytes and units count
    // alike.
    const std::wstring longer(40000, L'a');
    check(toUtf8(longer.c_str()) == std::string(std::size_t(maxConvertedTextUnits), 'a'), "a longer text is cut");
}

} // namespace

int wmain()
{
    windowClassFollowsObjects();
    secondCreateReplacesWindow();
    quitOnlyWhenAsked();
    contentFillsClientArea();
    conversionLimits();
    std::fflush(stdout);
    return failures;
}
