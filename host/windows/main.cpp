// The QUILLFEN program on Windows: opens the top-level window with the app library running
// in the engine's view, and runs the message loop until the window is closed.

#include "command_line.h"
#include "console.h"
#include "engine_project.h"
#include "engine_window.h"

#include <windows.h>

#include <objbase.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // Started from a console, write there; under a debugger without one, open our own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        openConsole();

    // The shell's calls and the engine's plugins expect a single-threaded apartment.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = engineProjectOn(L"data");
    project.entryPointArguments = commandLineArguments();
    EngineWindow window(std::move(project));
    if (!window.create(L"QUILLFEN", { 10, 10 }, { 1280, 720 }))
        return 1;
    window.setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
