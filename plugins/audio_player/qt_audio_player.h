#pragma once

// The app's audio player over QMediaPlayer and QAudioOutput.

#include "audio_player.h"
#include "media_relay.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>

#include <chrono>

#include <memory>
#include <optional>

class QtAudioPlayer final : public QObject, public AudioPlayer
{
    Q_OBJECT
public:
    // A start that has not begun to play after `startLimit` fails, so that a server that
    // stalls or trickles cannot keep the player busy for good. Network files are fetched
    // with `tls`.
    QtAudioPlayer(std::chrono::milliseconds startLimit, QSslConfiguration tls);

    void setEvents(AudioPlayerEvents events) override;
    QCoro::Task<> play(QString url, std::chrono::microseconds position) override;
    QCoro::Task<> pause() override;
    QCoro::Task<> resume() override;
    QCoro::Task<> seek(std::chrono::microseconds position) override;
    [[nodiscard]] AudioPlayerState state() const override { return m_state; }

Q_SIGNALS:
    void startSettled();

private:
    // A `play` in flight: the media loads, the player seeks to the start position when
    // there is one, and the call completes at the first position report from there.
    enum class StartPhase { loading, seeking, landing };
    struct Start
    {
        qint64 positionMs = 0;
        StartPhase phase = StartPhase::loading;
        bool done = false;
        std::optional<QString> error;
    };

    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onPositionChanged(qint64 positionMs);
    void beginLanding();
    [[nodiscard]] bool mediaLoaded() const;
    // The failure text when `positionMs` is not before the end of media of known length.
    [[nodiscard]] std::optional<QString> pastTheEnd(const QString &what, qint64 positionMs) const;
    void onError(const QString &errorString);
    // Ends the start in flight; a failed one also stops the player, so nothing plays on
    // from where the framework happened to be.
    void settleStart(std::optional<QString> error);
    void updateState();
    [[nodiscard]] AudioPlayerState mappedState() const;

    // The framework's address of `source`: network files go through the relay.
    [[nodiscard]] QUrl framedSource(const QUrl &source);

    MediaRelay m_relay;
    QMediaPlayer m_player;
    QAudioOutput m_output;
    AudioPlayerEvents m_events;
    AudioPlayerState m_state = AudioPlayerState::stopped;
    QString m_url;
    // Set by the first error of the loaded source; the framework's follow-up errors for the
    // same failure are not reported again.
    bool m_sourceFailed = false;
    std::shared_ptr<Start> m_start;
    QTimer m_startTimer;
};
