#include "now_playing_bar_state.h"

#include <cmath>

namespace {

const QString pauseText = QStringLiteral("Pausieren");
const QString playText = QStringLiteral("Abspielen");

} // namespace

NowPlayingValues nowPlayingValues(const PlaybackSnapshot &playback, std::optional<qint64> dragMs)
{
    NowPlayingValues values;
    const PlaybackItem *item = playback.current;
    if (!item)
        return values;
    values.shown = true;
    values.positionMs = dragMs.value_or(playback.positionMs);
    values.durationMs = playback.durationMs ? playback.durationMs : item->audio.durationMs;
    values.window = trackWindow(item->audio, values.positionMs, values.durationMs);
    values.lengthMs = values.window.endMs ? *values.window.endMs - values.window.startMs : 0;
    // Without a known end the elapsed time is only kept from going below zero.
    const qint64 upper = values.lengthMs > 0 ? values.lengthMs : values.positionMs;
    values.elapsedMs = std::clamp(values.positionMs - values.window.startMs, qint64(0), std::max(upper, qint64(0)));
    values.playing = playback.state == AudioPlayerState::playing;
    values.title = currentTrackTitle(item->audio, values.positionMs, item->albumTitle);
    values.elapsedText = time(values.elapsedMs);
    values.lengthText = values.window.endMs ? time(values.lengthMs) : missingTime;
    values.sliderValue = values.lengthMs > 0 ? double(values.elapsedMs) / double(values.lengthMs) : 0;
    values.sliderEnabled = values.lengthMs > 0 && !playback.busy;
    values.playPauseEnabled = !playback.busy;
    values.previousEnabled = !playback.busy && skipPlay(*item, playback.positionMs, false);
    values.nextEnabled = !playback.busy && skipPlay(*item, playback.positionMs, true);
    return values;
}

std::optional<SkipPlay> skipPlay(const PlaybackItem &current, qint64 positionMs, bool forward)
{
    const std::optional<SkipTarget> target = adjacentTrack(current.files, current.audio.url, positionMs, forward);
    if (!target)
        return std::nullopt;
    PlaybackItem item = current;
    item.audio = target->audio;
    return SkipPlay{std::move(item), target->startMs};
}

void skip(Playback &playback, bool forward)
{
    if (!playback.current() || playback.busy())
        return;
    if (std::optional<SkipPlay> target = skipPlay(*playback.current(), playback.positionMs(), forward))
        playback.playItem(target->item, target->startMs);
}

qint64 sliderTargetMs(const TrackWindow &window, qint64 lengthMs, double value)
{
    if (lengthMs <= 0)
        return window.startMs;
    return window.startMs + std::llround(std::clamp(value, 0.0, 1.0) * double(lengthMs - 1));
}

QString sliderSpokenValue(qint64 lengthMs, double value)
{
    return time(std::llround(value * double(lengthMs)));
}

bool nowPlayingInOneRow(qreal contentWidth)
{
    return contentWidth >= nowPlayingOneRowWidth;
}

NowPlayingBarState::NowPlayingBarState(QObject *parent)
    : QObject(parent)
{
    setPlayback(nullptr);
}

void NowPlayingBarState::setPlayback(Playback *playback)
{
    if (m_changes && playback == m_playback)
        return;
    m_playback = playback;
    disconnect(m_changes);
    m_changes = connect(&activePlayback(), &Playback::changed, this, &NowPlayingBarState::update);
    update();
    Q_EMIT playbackChanged();
}

Playback &NowPlayingBarState::activePlayback() const
{
    return m_playback ? *m_playback : playback();
}

void NowPlayingBarState::update()
{
    m_values = nowPlayingValues(PlaybackSnapshot::of(activePlayback()), m_dragMs);
    Q_EMIT valuesChanged();
}

QString NowPlayingBarState::albumTitle() const
{
    const auto &current = activePlayback().current();
    return current ? current->albumTitle : QString();
}

QUrl NowPlayingBarState::cover() const
{
    const auto &current = activePlayback().current();
    return current ? current->coverUrl() : QUrl();
}

QString NowPlayingBarState::coverAsset() const
{
    const auto &current = activePlayback().current();
    return current ? current->coverAssetPath() : QString();
}

QString NowPlayingBarState::playPauseText() const
{
    return m_values.playing ? pauseText : playText;
}

void NowPlayingBarState::togglePlay()
{
    activePlayback().togglePlay();
}

void NowPlayingBarState::skip(bool forward)
{
    ::skip(activePlayback(), forward);
}

void NowPlayingBarState::drag(double value)
{
    if (!m_values.shown)
        return;
    m_dragMs = sliderTargetMs(m_values.window, m_values.lengthMs, value);
    update();
}

void NowPlayingBarState::release()
{
    if (!m_dragMs)
        return;
    QCoro::connect(activePlayback().seek(*m_dragMs), this, [this] {
        m_dragMs.reset();
        update();
    });
}

QString NowPlayingBarState::spokenValue(double value) const
{
    return sliderSpokenValue(m_values.lengthMs, value);
}

void NowPlayingBarState::openAlbum()
{
    const auto &current = activePlayback().current();
    if (!current || !current->openAlbum)
        return;
    // A copy: the pages it closes and opens may end the item's life in the meantime.
    const std::function<void()> action = current->openAlbum;
    action();
}
