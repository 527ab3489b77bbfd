#pragma once

// The audio player as the app sees it: one player for network URLs whose operations
// complete asynchronously and whose changes arrive as events. The app includes only this
// header; the plugin library implements it. Positions and durations are microseconds.

#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

enum class AudioPlayerState { stopped, playing, paused, completed };

// A failed player operation or a failure reported on the event channels.
class AudioPlayerError : public std::exception
{
public:
    explicit AudioPlayerError(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    { }

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Where the player's events go. Each member may be empty; the player calls them on the
// thread it lives on.
struct AudioPlayerEvents
{
    std::function<void(AudioPlayerState state)> stateChanged;
    std::function<void(std::chrono::microseconds duration)> durationChanged;
    std::function<void(std::chrono::microseconds position)> positionChanged;
    // A failure of the file that plays, reported outside any operation.
    std::function<void(const QString &message)> error;
};

class AudioPlayer
{
public:
    AudioPlayer() = default;
    AudioPlayer(const AudioPlayer &) = delete;
    AudioPlayer &operator=(const AudioPlayer &) = delete;
    virtual ~AudioPlayer() = default;

    virtual void setEvents(AudioPlayerEvents events) = 0;

    // Each operation throws AudioPlayerError when it fails. `play` loads `url` afresh and
    // completes once playback runs from `position`.
    virtual QCoro::Task<> play(QString url, std::chrono::microseconds position) = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> resume() = 0;
    virtual QCoro::Task<> seek(std::chrono::microseconds position) = 0;

    [[nodiscard]] virtual AudioPlayerState state() const = 0;
};

// The name under which the plugin publishes its AudioPlayerSource in the engine's plugin
// registry.
inline constexpr char audioPlayerObjectName[] = "audio_player";

// What the plugin publishes: the maker of players, looked up by the app at first use. A player
// fetches network files with the TLS configuration it is made with (the app's trust).
class AudioPlayerSource : public QObject
{
public:
    using QObject::QObject;
    [[nodiscard]] virtual std::unique_ptr<AudioPlayer> createPlayer(const QSslConfiguration &tls) = 0;
};
