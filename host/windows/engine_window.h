#pragma once

// The host's concrete top-level window: runs the app library in the engine's view as its
// content, registers the app's native plugins and opens web addresses for the app. It stays
// hidden until the app has drawn its first frame.

#include "engine_project.h"
#include "quillfen_engine.h"
#include "win32_window.h"

#include <memory>
#include <string>

class EngineWindow : public Win32Window
{
public:
    explicit EngineWindow(EngineProject project);
    ~EngineWindow() override;

protected:
    LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool onCreated() override;
    void onDestroyed() override;

private:
    struct ViewControllerRelease
    {
        void operator()(QuillfenViewController *controller) const { QuillfenViewControllerDestroy(controller); }
    };

    EngineProject m_project;
    // Owns the engine and its view.
    std::unique_ptr<QuillfenViewController, ViewControllerRelease> m_controller;
};

// Hands the address to the shell's "open" verb, with `parent` as the owner of anything the
// shell shows; true when the shell took it. Only https addresses come here.
bool openInBrowser(HWND parent, const std::string &address);
