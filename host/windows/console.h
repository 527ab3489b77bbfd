#pragma once

// Opens a console of the program's own and sends standard output and standard error there,
// the engine's diagnostics included. Does nothing when no console can be allocated.
void openConsole();
