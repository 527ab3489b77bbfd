#include "now_playing_bar_state.h"

#include "assets.h"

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
    // Seconds, so that assistive technology reads the slider's value as the elapsed time.
    values.sliderTo = values.lengthMs > 0 ? double(values.lengthMs) / 1000.0 : 1;
    values.sliderValue = values.lengthMs > 0 ? double(values.elapsedMs) / 1000.0 : 0;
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
    return SkipPlay { std::move(item), target->startMs };
}

void skip(Playback &playback, bool forward)
{
    if (!playback.current() || playback.busy())
        return;
    if (std::optional<SkipPlay> target = skipPlay(*playback.current(), playback.positionMs(), forward))
        playback.playItem(target->item, target->startMs);
}

qint64 sliderTargetMs(const TrackWindow &window, qint64 lengthMs, double seconds)
{
    if (lengthMs <= 0)
        return window.startMs;
    const double ms = std::clamp(seconds * 1000.0, 0.0, double(lengthMs - 1));
    return window.startMs + std::llround(ms);
}

QString sliderSpokenValue(qint64 lengthMs, double seconds)
{
    return spokenPosition(std::llround(seconds * 1000.0), lengthMs > 0 ? std::optional(lengthMs) : std::nullopt);
}

bool nowPlayingInOneRow(qreal contentWidth)
{
    return contentWidth >= nowPlayingOneRowWidth;
}

NowPlayingBarState::NowPlayingBarState(QObject *parent)
    : QObject(parent)
{ }

void NowPlayingBarState::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    disconnect(m_changes);
    m_playback = playback;
    if (m_playback)
        m_changes = connect(m_playback, &Playback::changed, this, &NowPlayingBarState::update);
    update();
    Q_EMIT playbackChanged();
}

const PlaybackItem *NowPlayingBarState::current() const
{
    return m_playback && m_playback->current() ? &*m_playback->current() : nullptr;
}

void NowPlayingBarState::update()
{
    m_values = nowPlayingValues(PlaybackSnapshot::of(m_playback), m_dragMs);
    Q_EMIT valuesChanged();
}

QString NowPlayingBarState::albumTitle() const
{
    return current() ? current()->albumTitle : QString();
}

QUrl NowPlayingBarState::cover() const
{
    return current() ? current()->coverUrl() : QUrl();
}

QString NowPlayingBarState::coverAsset() const
{
    return current() ? current()->coverAssetPath() : QString();
}

QUrl NowPlayingBarState::coverSource() const
{
    if (!current())
        return {};
    if (current()->cover)
        return *current()->cover;
    if (current()->coverAsset && !current()->coverAsset->isEmpty())
        return assetPictureUrl(*current()->coverAsset);
    return {};
}

QString NowPlayingBarState::playPauseText() const
{
    return m_values.playing ? pauseText : playText;
}

void NowPlayingBarState::togglePlay()
{
    if (m_playback && !m_playback->busy())
        m_playback->togglePlay();
}

void NowPlayingBarState::skip(bool forward)
{
    if (m_playback)
        ::skip(*m_playback, forward);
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
    if (!m_dragMs || !m_playback)
        return;
    QCoro::connect(m_playback->seek(*m_dragMs), this, [this] {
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
    if (!current())
        return;
    if (!current()->openAlbum) {
        Q_EMIT albumWanted(current()->audio.url);
        return;
    }
    // A copy: the pages it closes and opens may end the item's life in the meantime.
    const std::function<void()> action = current()->openAlbum;
    action();
}
