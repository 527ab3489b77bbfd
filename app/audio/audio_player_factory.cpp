/*
 * Holds the process-wide player factory and makes players from it.
 */
#include "audio_player_factory.h"

#include <utility>

namespace {

AudioPlayerFactory &installedFactory()
{
    // Built empty on the first call, so it exists whenever either function below needs it.
    static AudioPlayerFactory factory;
    return factory;
}

} // namespace

AudioPlayerFactory setAudioPlayerFactory(AudioPlayerFactory factory)
{
    return std::exchange(installedFactory(), std::move(factory));
}

std::unique_ptr<AudioPlayer> createConfiguredAudioPlayer()
{
    const AudioPlayerFactory &factory = installedFactory();
    // An empty factory and one that returns null both end in the exception, so callers get a
    // player or an error.
    std::unique_ptr<AudioPlayer> player = factory ? factory() : nullptr;
    if (!player)
        throw AudioPlayerError(QStringLiteral("Kein Audioplayer eingerichtet"));
    return player;
}
