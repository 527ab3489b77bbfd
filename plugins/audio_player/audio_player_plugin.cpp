#include "audio_player_plugin.h"

#include "qt_audio_player.h"

std::unique_ptr<AudioPlayer> createAudioPlayer()
{
    return std::make_unique<QtAudioPlayer>();
}

void AudioPlayerPluginRegisterWithRegistrar(void *registrar)
{
    static_cast<void>(registrar);
}
