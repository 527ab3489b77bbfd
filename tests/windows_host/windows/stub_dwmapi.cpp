// A stand-in for the desktop window manager's library, loaded instead of the system's
// (a DLL override for the program under test): records the attributes the program sets.

#include "record.h"

#include <sstream>

extern "C" {

__declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    std::ostringstream line;
    line << "dwm_set_window_attribute " << attribute << " size=" << size;
    if (size == sizeof(DWORD))
        line << " value=" << *static_cast<const DWORD *>(value);
    record(line.str());
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DwmGetWindowAttribute(HWND, DWORD, PVOID, DWORD)
{
    return E_NOTIMPL;
}

__declspec(dllexport) HRESULT WINAPI DwmIsCompositionEnabled(BOOL *enabled)
{
    *enabled = FALSE;
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DwmFlush()
{
    return S_OK;
}

} // extern "C"
