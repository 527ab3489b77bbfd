#include "playback.h"

#include "audio_log.h"
#include "audio_player_factory.h"
#include "diagnostics.h"

#include <utility>

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

const QString logPrefix = QStringLiteral("QUILLFEN-Audioplayer: ");

microseconds toPlayerTime(qint64 ms)
{
    return microseconds(ms * 1000);
}

qint64 fromPlayerTime(microseconds time)
{
    return time.count() / 1000;
}

} // namespace

Playback::Playback(QObject *parent)
    : QObject(parent)
{ }

Playback::~Playback() = default;

AudioPlayer &Playback::engine()
{
    if (m_engine)
        return *m_engine;
    m_engine = createConfiguredAudioPlayer();
    m_engine->setEvents({
        .stateChanged =
            [this](AudioPlayerState state) {
                setState(state);
                Q_EMIT changed();
            },
        .durationChanged =
            [this](microseconds duration) {
                const qint64 durationMs = fromPlayerTime(duration);
                if (durationMs > 0)
                    setDurationMs(durationMs);
                Q_EMIT changed();
            },
        .positionChanged =
            [this](microseconds position) {
                // While a start or seek runs, reports of the old place would move the shown
                // position back and forth.
                if (m_busy)
                    return;
                setPositionMs(fromPlayerTime(position));
                Q_EMIT changed();
            },
        .error = [this](const QString &message) { error(message); },
    });
    return *m_engine;
}

QCoro::Task<> Playback::play(PlaybackItem item, std::optional<qint64> startMs, bool toggle)
{
    if (m_busy)
        co_return;
    setBusy(true);
    const QUrl url = item.audio.url;
    const bool sameFile = m_current && m_current->audio.isSameFile(item.audio);
    const bool freshStart = !sameFile || !m_failedFile.isEmpty() || m_state == AudioPlayerState::completed
        || m_state == AudioPlayerState::stopped;
    setFailedFile({});
    Q_EMIT changed();
    try {
        AudioPlayer &player = engine();
        if (sameFile && toggle && m_state == AudioPlayerState::playing) {
            co_await player.pause();
        } else {
            if (freshStart) {
                if (!startMs && m_startPositions)
                    startMs = m_startPositions(url);
                const qint64 fromMs = startMs.value_or(0);
                setDurationMs(item.audio.durationMs);
                co_await player.play(url.toString(QUrl::FullyEncoded), toPlayerTime(fromMs));
                setPositionMs(fromMs);
            } else {
                if (startMs) {
                    co_await player.seek(toPlayerTime(*startMs));
                    setPositionMs(*startMs);
                }
                co_await player.resume();
            }
            setCurrent(std::move(item));
            setFile(url);
        }
        setState(player.state());
    } catch (const std::exception &failure) {
        setFailedFile(url);
        if (!sameFile)
            setCurrent(std::nullopt);
        logDiagnostic(lcAudio(), logPrefix, failure);
    }
    setBusy(false);
    Q_EMIT changed();
}

void Playback::restore(PlaybackItem item, qint64 positionMs, std::optional<qint64> durationMs)
{
    if (m_current)
        return;
    // Stopped, so that the first play starts the file afresh, from the saved position.
    const QUrl url = item.audio.url;
    setDurationMs(durationMs ? durationMs : item.audio.durationMs);
    setPositionMs(positionMs);
    setCurrent(std::move(item));
    setFile(url);
    Q_EMIT changed();
}

QCoro::Task<> Playback::seek(qint64 ms)
{
    if (m_busy || !m_current)
        co_return;
    setBusy(true);
    Q_EMIT changed();
    try {
        co_await engine().seek(toPlayerTime(ms));
        setPositionMs(ms);
    } catch (const std::exception &failure) {
        error(failure);
    }
    setBusy(false);
    Q_EMIT changed();
}

void Playback::error(const std::exception &failure)
{
    markCurrentFailed();
    logDiagnostic(lcAudio(), logPrefix, failure);
    Q_EMIT changed();
}

void Playback::error(const QString &errorText)
{
    markCurrentFailed();
    logDiagnostic(lcAudio(), logPrefix, errorText);
    Q_EMIT changed();
}

void Playback::markCurrentFailed()
{
    setFailedFile(m_current ? m_current->audio.url : QUrl());
}

QVariant Playback::durationMsValue() const
{
    return m_durationMs ? QVariant(*m_durationMs) : QVariant();
}

void Playback::setFile(const QUrl &file)
{
    if (audioFileKey(file) == audioFileKey(m_file))
        return;
    m_file = file;
    Q_EMIT fileChanged();
}

void Playback::setCurrent(std::optional<PlaybackItem> item)
{
    // Items carry their own actions and cannot be compared; every start hands in a new one.
    if (!item && !m_current)
        return;
    m_current = std::move(item);
    Q_EMIT currentChanged();
}

void Playback::setState(AudioPlayerState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void Playback::setPositionMs(qint64 positionMs)
{
    if (positionMs == m_positionMs)
        return;
    m_positionMs = positionMs;
    Q_EMIT positionMsChanged();
}

void Playback::setDurationMs(std::optional<qint64> durationMs)
{
    if (durationMs == m_durationMs)
        return;
    m_durationMs = durationMs;
    Q_EMIT durationMsChanged();
}

void Playback::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void Playback::setFailedFile(const QUrl &file)
{
    if (audioFileKey(file) == audioFileKey(m_failedFile))
        return;
    m_failedFile = file;
    Q_EMIT failedFileChanged();
}
