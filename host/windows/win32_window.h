#pragma once

// The host's top-level window: a plain overlapping Win32 window that scales itself to the
// monitor's DPI, follows the user's light or dark app mode in its title bar and holds one
// child window as its content. Subclasses hook creation, destruction and messages.

#include <windows.h>

#include <string>

class Win32Window
{
public:
    // In logical units (96 DPI).
    struct Point
    {
        int x = 0;
        int y = 0;
    };
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window hidden, replacing any window made before; true when the window
    // exists and onCreated succeeded.
    bool create(const std::wstring &title, Point origin, Size size);
    // Shows the window in its normal state; returns whether it was visible before.
    bool show();
    // Ends the window; the destructor runs it too.
    void destroy();
    // Makes `content` a child of the window, filling its client area, with the keyboard focus.
    void attachContent(HWND content);

    [[nodiscard]] HWND handle() const { return m_window; }
    [[nodiscard]] RECT clientRect() const;
    // Destroying the window then ends the message loop.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

protected:
    // Subclasses call this for every message they do not handle themselves.
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // Runs once the native window exists; false makes create fail.
    virtual bool onCreated();
    virtual void onDestroyed();

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

    HWND m_window = nullptr;
    bool m_quitOnClose = false;
    HWND m_content = nullptr;
};

// Asks for the dark title bar exactly when the user's app mode is dark; without the app mode
// in the registry the title bar keeps the system default.
void applyTitleBarTheme(HWND window);
