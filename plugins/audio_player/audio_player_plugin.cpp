/*
 * Publishes one source object in the plugin registry; each createPlayer call on it builds a new
 * QtAudioPlayer from audioStartLimit and the caller's TLS configuration.
 */
#include "audio_player_plugin.h"

#include "plugin_registry.h"
#include "qt_audio_player.h"

namespace {

class QtAudioPlayerSource final : public AudioPlayerSource
{
public:
    std::unique_ptr<AudioPlayer> createPlayer(const QSslConfiguration &tls) override
    {
        return createAudioPlayer(audioStartLimit, tls);
    }
};

} // namespace

// Takes the limit as a parameter, so a caller can use another than the source's.
std::unique_ptr<AudioPlayer> createAudioPlayer(std::chrono::milliseconds startLimit, const QSslConfiguration &tls)
{
    return std::make_unique<QtAudioPlayer>(startLimit, tls);
}

// The app finds the player source under audioPlayerObjectName.
void AudioPlayerPluginRegisterWithRegistrar(QuillfenPluginRegistrar *registrar)
{
    PluginRegistrar::fromHandle(registrar)->publish(
        QString::fromLatin1(audioPlayerObjectName), new QtAudioPlayerSource);
}
