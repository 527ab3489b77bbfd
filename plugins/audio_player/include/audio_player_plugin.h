#pragma once

// The audio player's native plugin library: a player over the platform's media framework,
// and the entry through which the engine registers the plugin.

#include "audio_player.h"
#include "quillfen_engine.h"

#include <QtGlobal>

#include <chrono>
#include <memory>

#if defined(QUILLFEN_AUDIO_PLAYER_PLUGIN_BUILDING)
#define QUILLFEN_AUDIO_PLAYER_PLUGIN_API Q_DECL_EXPORT
#else
#define QUILLFEN_AUDIO_PLAYER_PLUGIN_API Q_DECL_IMPORT
#endif

// How long a start may take before it has begun to play.
inline constexpr std::chrono::milliseconds audioStartLimit{30'000};

// A new player on the default audio output that fetches network files with `tls`. Needs a
// running Qt application.
[[nodiscard]] QUILLFEN_AUDIO_PLAYER_PLUGIN_API std::unique_ptr<AudioPlayer>
createAudioPlayer(std::chrono::milliseconds startLimit = audioStartLimit,
                  const QSslConfiguration &tls = QSslConfiguration::defaultConfiguration());

// Called by the host once, with the engine's registrar for this plugin: publishes the
// plugin's AudioPlayerSource under audioPlayerObjectName.
extern "C" QUILLFEN_AUDIO_PLAYER_PLUGIN_API void
AudioPlayerPluginRegisterWithRegistrar(QuillfenPluginRegistrar *registrar);
