#pragma once

#include "quillfen_engine.h"

// Registers every native plugin of the app with the engine, each through the registrar
// under its own name.
void registerPlugins(QuillfenEngine *engine);
