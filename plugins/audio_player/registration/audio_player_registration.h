#ifndef QUILLFEN_AUDIO_PLAYER_REGISTRATION_H
#define QUILLFEN_AUDIO_PLAYER_REGISTRATION_H

/* The audio player's native plugin library as a host program sees it: plain C, one entry
 * through which the host registers the plugin with the engine. */

#include "quillfen_engine.h"

#if defined(_WIN32)
#if defined(QUILLFEN_AUDIO_PLAYER_PLUGIN_BUILDING)
#define QUILLFEN_AUDIO_PLAYER_PLUGIN_API __declspec(dllexport)
#else
#define QUILLFEN_AUDIO_PLAYER_PLUGIN_API __declspec(dllimport)
#endif
#else
#define QUILLFEN_AUDIO_PLAYER_PLUGIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Called by the host once, with the engine's registrar for this plugin: publishes the
 * plugin's player source to the app. */
QUILLFEN_AUDIO_PLAYER_PLUGIN_API void AudioPlayerPluginRegisterWithRegistrar(QuillfenPluginRegistrar *registrar);

#ifdef __cplusplus
}
#endif

#endif
