// A stand-in for the audio player's plugin library: records its registration.

#include "audio_player_registration.h"
#include "record.h"
#include "stub_engine.h"

void AudioPlayerPluginRegisterWithRegistrar(QuillfenPluginRegistrar *registrar)
{
    record(std::string("audio_player_plugin_registered ") + QuillfenStubRegistrarName(registrar));
}
