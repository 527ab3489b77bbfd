#pragma once

// What the stub engine offers beyond the engine's C API, for the stub plugin.

#include "quillfen_engine.h"

extern "C" QUILLFEN_ENGINE_API const char *QuillfenStubRegistrarName(QuillfenPluginRegistrar *registrar);
