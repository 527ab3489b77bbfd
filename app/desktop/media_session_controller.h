#pragma once

// The app's side of the desktop's media controls: follows the app-wide playback, tells a
// `MediaSession` what it shows, and carries out the commands coming back, by the rules of the
// now-playing bar (what a track is, where previous and next lead).

#include "media_session.h"
#include "now_playing_bar_state.h"
#include "playback.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// What identifies the track on show: the file and the index of its track (-1: the file as a
// whole, or before its first track). None while nothing is current.
struct MediaTrackKey
{
    QString file;
    int trackIndex = -1;

    bool operator==(const MediaTrackKey &) const = default;
};

[[nodiscard]] std::optional<MediaTrackKey> mediaTrackKey(const PlaybackSnapshot &playback);

// The values of a session for the playback as it is; `trackId`, `artist` and `artUrl` are the
// caller's, since they do not follow from the playback alone.
[[nodiscard]] MediaSessionValues mediaSessionValues(
    const PlaybackSnapshot &playback, const QString &trackId, const QString &artist, const QUrl &artUrl);

// Where a relative or absolute seek of the media controls leads.
struct MediaSeekPlan
{
    enum class Action { none, seek, next };
    Action action = Action::none;
    qint64 fileMs = 0; // the target in the file, for `seek`

    bool operator==(const MediaSeekPlan &) const = default;
};

// `offsetMs` from the position within the track: before its start means its start, at or
// past its end means the next track; nothing where the track has no known length.
[[nodiscard]] MediaSeekPlan planSeekBy(const PlaybackSnapshot &playback, qint64 offsetMs);

// To `positionMs` within the track `requestedId`: nothing unless that is `currentId`, the
// track's length is known and the position lies inside it.
[[nodiscard]] MediaSeekPlan planSetPosition(
    const PlaybackSnapshot &playback, const QString &currentId, const QString &requestedId, qint64 positionMs);

// The object path form of the n-th track shown in this process.
[[nodiscard]] QString mediaTrackId(quint64 serial);

class MediaSessionController : public QObject, public MediaSessionCommands
{
    Q_OBJECT

public:
    // A local picture file for a network cover, or an empty URL.
    using CoverFile = std::function<QUrl(const QUrl &cover)>;

    // `artist` is the label's name; `raiseWindow` brings the window forward.
    MediaSessionController(Playback &playback, QString artist, CoverFile coverFile, std::function<void()> raiseWindow,
        QObject *parent = nullptr);

    // The session that hears of every change from now on (none: nobody). It is told the
    // current values at once.
    void setSession(MediaSession *session);

    [[nodiscard]] const MediaSessionValues &values() const { return m_values; }

    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seekBy(qint64 offsetMs) override;
    void setPosition(const QString &trackId, qint64 positionMs) override;
    void raise() override;

private:
    void follow(const MediaSeekPlan &plan);
    void onPositionChanged();
    void onBusyChanged();
    void update();

    QPointer<Playback> m_playback;
    QString m_artist;
    CoverFile m_coverFile;
    std::function<void()> m_raiseWindow;
    MediaSession *m_session = nullptr;

    std::optional<MediaTrackKey> m_trackKey;
    quint64 m_trackSerial = 0;
    QUrl m_cover;
    QUrl m_artUrl;
    MediaSessionValues m_values;
    // A start or seek is under way and has moved the position; the track it began on.
    bool m_jumped = false;
    QString m_trackAtOperationStart;
};
