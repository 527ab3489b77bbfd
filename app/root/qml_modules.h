#pragma once

// The one place where the app's QML modules are registered. They are built without plugins,
// so each module's generated qml_register_types_<Uri>() is called here, once per process,
// before any QML loads: at start-up and in the QML test harness. The accessible interfaces of
// their items are installed with them.

void registerQmlModules();
