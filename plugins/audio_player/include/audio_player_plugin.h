#pragma once

// The audio player's native plugin library: a player over the platform's media framework,
// and (from the plain C registration header) the entry through which the host registers it.

#include "audio_player.h"
#include "audio_player_registration.h"

#include <chrono>
#include <memory>

// How long a start may take before it has begun to play.
inline constexpr std::chrono::milliseconds audioStartLimit { 30'000 };

// A new player on the default audio output that fetches network files with `tls`. Needs a
// running Qt application.
[[nodiscard]] QUILLFEN_AUDIO_PLAYER_PLUGIN_API std::unique_ptr<AudioPlayer> createAudioPlayer(
    std::chrono::milliseconds startLimit = audioStartLimit,
    const QSslConfiguration &tls = QSslConfiguration::defaultConfiguration());
