// The entry point of the app library, called by the engine once its view exists.

#include "app_entry.h"
#include "app_start.h"
#include "qml_modules.h"

QUILLFEN_APP_ENTRY_POINT(quillfen_main)
{
    // The host passes its command line on; the app reads no options.
    Q_UNUSED(argumentCount);
    Q_UNUSED(arguments);
    registerQmlModules();
    launchApp();
}
