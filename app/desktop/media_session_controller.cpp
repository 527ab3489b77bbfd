/*
 * Turns playback snapshots into the values a desktop session shows, and session commands back into
 * playback calls. The free functions compute from a snapshot alone, while MediaSessionController
 * keeps what must last between snapshots: the track serial, the cover and the values last built.
 * Playback's signals lead to update(), which rebuilds the values and tells the session when they
 * differ. Seeks run the other way: a plan is made from a fresh snapshot and follow() carries it
 * out. A jump is noted while playback is busy and reported once it no longer is.
 */
#include "media_session_controller.h"

#include <algorithm>

namespace {

MediaSessionStatus statusOf(AudioPlayerState state)
{
    switch (state) {
    case AudioPlayerState::playing:
        return MediaSessionStatus::playing;
    case AudioPlayerState::paused:
        return MediaSessionStatus::paused;
    // A file played to its end shows as stopped, since the session has no status for completion.
    case AudioPlayerState::stopped:
    case AudioPlayerState::completed:
        break;
    }
    return MediaSessionStatus::stopped;
}

} // namespace

// Keys differ when either the file or the index does, so going from index 2 to index 3 of one file
// counts as another track.
std::optional<MediaTrackKey> mediaTrackKey(const PlaybackSnapshot &playback)
{
    if (!playback.current)
        return std::nullopt;
    const NowPlayingValues shown = nowPlayingValues(playback, std::nullopt);
    return MediaTrackKey { audioFileKey(playback.current->audio.url), shown.window.index };
}

MediaSessionValues mediaSessionValues(
    const PlaybackSnapshot &playback, const QString &trackId, const QString &artist, const QUrl &artUrl)
{
    MediaSessionValues values;
    // With nothing current the defaults go out: no track, stopped, position 0 and every control
    // off.
    if (!playback.current)
        return values;
    const NowPlayingValues shown = nowPlayingValues(playback, std::nullopt);
    // A length of 0 or less goes out as no length, and canSeek below turns false by the same test,
    // in step with the seek plans, which do nothing for such a track.
    values.track = MediaSessionTrack {
        .id = trackId,
        .title = shown.title,
        .album = playback.current->albumTitle,
        .artist = artist,
        .lengthMs = shown.lengthMs > 0 ? std::optional(shown.lengthMs) : std::nullopt,
        .artUrl = artUrl,
    };
    values.status = statusOf(playback.state);
    values.positionMs = shown.elapsedMs;
    // Play and pause are both offered in any state; play() and pause() check the state themselves.
    values.controls = MediaSessionControls {
        .canPlay = true,
        .canPause = true,
        .canSeek = shown.lengthMs > 0,
        .canGoNext = shown.nextEnabled,
        .canGoPrevious = shown.previousEnabled,
    };
    return values;
}

MediaSeekPlan planSeekBy(const PlaybackSnapshot &playback, qint64 offsetMs)
{
    if (!playback.current)
        return {};
    const NowPlayingValues shown = nowPlayingValues(playback, std::nullopt);
    if (shown.lengthMs <= 0)
        return {};
    // Example: a track starting at 60000 in the file, 30000 long, 5000 elapsed. An offset of -8000
    // is clamped to 0 and seeks to 60000; 10000 gives 15000 and seeks to 75000; 25000 reaches
    // 30000, the length, and plans the next track.
    const qint64 target = std::max(shown.elapsedMs + offsetMs, qint64(0));
    if (target >= shown.lengthMs)
        return { MediaSeekPlan::Action::next, 0 };
    return { MediaSeekPlan::Action::seek, shown.window.startMs + target };
}

MediaSeekPlan planSetPosition(
    const PlaybackSnapshot &playback, const QString &currentId, const QString &requestedId, qint64 positionMs)
{
    if (!playback.current || requestedId != currentId)
        return {};
    const NowPlayingValues shown = nowPlayingValues(playback, std::nullopt);
    // The end itself lies outside: a position there would leave the track (or the file).
    if (shown.lengthMs <= 0 || positionMs < 0 || positionMs >= shown.lengthMs)
        return {};
    // Track time becomes file time: 5000 in a track starting at 60000 seeks to 65000.
    return { MediaSeekPlan::Action::seek, shown.window.startMs + positionMs };
}

// The result must stay a valid D-Bus object path, because mprisMetadata() wraps it in a
// QDBusObjectPath.
QString mediaTrackId(quint64 serial)
{
    return QStringLiteral("/org/quillfen/track/%1").arg(serial);
}

MediaSessionController::MediaSessionController(
    Playback &playback, QString artist, CoverFile coverFile, std::function<void()> raiseWindow, QObject *parent)
    : QObject(parent)
    , m_playback(&playback)
    , m_artist(std::move(artist))
    , m_coverFile(std::move(coverFile))
    , m_raiseWindow(std::move(raiseWindow))
{
    connect(&playback, &Playback::positionMsChanged, this, &MediaSessionController::onPositionChanged);
    connect(&playback, &Playback::busyChanged, this, &MediaSessionController::onBusyChanged);
    connect(&playback, &Playback::changed, this, &MediaSessionController::update);
    // Fills m_values before a session is attached, so that setSession() has current values to hand
    // over.
    update();
}

void MediaSessionController::setSession(MediaSession *session)
{
    // The session is not owned. Set null here before destroying it if the controller can still
    // update.
    m_session = session;
    if (m_session)
        m_session->update(m_values);
}

void MediaSessionController::onPositionChanged()
{
    // Position reports of the player arrive only while nothing is busy; a position set while
    // busy is the place a start or seek went to.
    if (m_playback && m_playback->busy())
        m_jumped = true;
}

void MediaSessionController::onBusyChanged()
{
    if (m_playback && m_playback->busy()) {
        // A new operation drops the mark of the previous one. The id kept is the one last shown;
        // without a track it is empty, which no id from mediaTrackId() equals, so a start from
        // nothing reports no jump.
        m_jumped = false;
        m_trackAtOperationStart = m_values.track ? m_values.track->id : QString();
    }
}

void MediaSessionController::update()
{
    const PlaybackSnapshot snapshot = PlaybackSnapshot::of(m_playback);
    const std::optional<MediaTrackKey> key = mediaTrackKey(snapshot);
    const QUrl cover = snapshot.current ? snapshot.current->coverUrl() : QUrl();
    // Losing the track resets the key but not the serial: A shows as 1, nothing keeps 1, and A
    // again becomes 2. Ids are thus not reused when the same track returns.
    const bool trackChanged = key && key != m_trackKey;
    if (trackChanged)
        ++m_trackSerial;
    m_trackKey = key;
    // A cover may reach the picture cache while it plays: look again with each track.
    if (cover != m_cover || trackChanged) {
        m_cover = cover;
        m_artUrl = cover.isEmpty() || !m_coverFile ? QUrl() : m_coverFile(cover);
    }
    const MediaSessionValues values = mediaSessionValues(snapshot, mediaTrackId(m_trackSerial), m_artist, m_artUrl);
    const bool changed = values != m_values;
    // Stored before the session is told, so that values() already agrees with what it receives.
    m_values = values;
    if (changed && m_session)
        m_session->update(m_values);
    // The mark survives updates made while still busy. It is handled after the session's update,
    // so a client asking for the position upon the jump gets the new one.
    if (m_jumped && !snapshot.busy) {
        m_jumped = false;
        // A start on another track is a new track, not a jump within one.
        if (m_values.track && m_values.track->id == m_trackAtOperationStart && m_session)
            m_session->seeked(m_values.positionMs);
    }
}

void MediaSessionController::play()
{
    // togglePlay() flips the state, so without this check a play command during playback would
    // pause it. pause() needs the opposite check.
    if (m_playback && m_playback->current() && m_playback->state() != AudioPlayerState::playing)
        m_playback->togglePlay();
}

void MediaSessionController::pause()
{
    if (m_playback && m_playback->current() && m_playback->state() == AudioPlayerState::playing)
        m_playback->togglePlay();
}

void MediaSessionController::playPause()
{
    if (m_playback)
        m_playback->togglePlay();
}

void MediaSessionController::stop()
{
    pause();
}

void MediaSessionController::next()
{
    // The leading :: picks the free function skip(); true leads forward, false in previous() leads
    // back.
    if (m_playback)
        ::skip(*m_playback, true);
}

void MediaSessionController::previous()
{
    if (m_playback)
        ::skip(*m_playback, false);
}

void MediaSessionController::seekBy(qint64 offsetMs)
{
    if (m_playback)
        follow(planSeekBy(PlaybackSnapshot::of(m_playback), offsetMs));
}

void MediaSessionController::setPosition(const QString &trackId, qint64 positionMs)
{
    if (!m_playback || !m_values.track)
        return;
    // The id to match is the one last handed to the session, which is what a client can have read.
    follow(planSetPosition(PlaybackSnapshot::of(m_playback), m_values.track->id, trackId, positionMs));
}

void MediaSessionController::raise()
{
    if (m_raiseWindow)
        m_raiseWindow();
}

// Callers must have checked m_playback, as seekBy() and setPosition() do; it is used here without
// a test.
void MediaSessionController::follow(const MediaSeekPlan &plan)
{
    switch (plan.action) {
    case MediaSeekPlan::Action::none:
        return;
    case MediaSeekPlan::Action::seek:
        m_playback->seekTo(plan.fileMs);
        return;
    case MediaSeekPlan::Action::next:
        next();
        return;
    }
}
