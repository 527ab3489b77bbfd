#pragma once

// The entry point that an app library exports for the engine. The engine calls it once, on
// the UI thread, after the view exists and the event loop has started, with the arguments of
// the engine project as UTF-8 texts.

#include <QtGlobal>

using AppEntry = void (*)(int argumentCount, const char *const *arguments);

inline constexpr char defaultAppEntryName[] = "quillfen_main";

#define QUILLFEN_APP_ENTRY_POINT(name)                                                                                 \
    extern "C" Q_DECL_EXPORT void name(int argumentCount, const char *const *arguments)
