#pragma once

// The one seam through which the app obtains its audio player: whoever loads the app
// installs the factory (the plugin's player), tests install a fake.

#include "audio_player.h"

#include <functional>
#include <memory>

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// Installs the factory used from now on; returns the one that was in place.
AudioPlayerFactory setAudioPlayerFactory(AudioPlayerFactory factory);

// A new player from the installed factory. Throws AudioPlayerError when none is installed.
[[nodiscard]] std::unique_ptr<AudioPlayer> createConfiguredAudioPlayer();
