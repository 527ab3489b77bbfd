#include "plugins.h"

#include "audio_player_registration.h"

#include <array>

namespace {

struct NativePlugin
{
    const char *name;
    void (*registerWithRegistrar)(QuillfenPluginRegistrar *registrar);
};

// The app's native plugins: one row each, with the registration function its library exports.
constexpr std::array nativePlugins {
    NativePlugin { "AudioPlayerPlugin", AudioPlayerPluginRegisterWithRegistrar },
};

} // namespace

void registerPlugins(QuillfenEngine *engine)
{
    for (const NativePlugin &plugin : nativePlugins)
        plugin.registerWithRegistrar(QuillfenEngineGetPluginRegistrar(engine, plugin.name));
}
