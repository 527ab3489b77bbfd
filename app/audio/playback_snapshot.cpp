#include "playback_snapshot.h"

#include <algorithm>

QString time(qint64 ms)
{
    // Positions are never negative; a stray one reads as the start rather than "0:-5".
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    // Only the seconds are padded: 125,999 ms is 125 whole seconds and gives 2:05.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString spokenPosition(qint64 positionMs, std::optional<qint64> lengthMs)
{
    return time(positionMs) + QStringLiteral(" von ") + (lengthMs ? time(*lengthMs) : missingTime);
}

PlaybackSnapshot PlaybackSnapshot::of(const Playback *playback)
{
    if (!playback)
        return {};
    const std::optional<PlaybackItem> &current = playback->current();
    return PlaybackSnapshot {
        .current = current ? &*current : nullptr,
        .state = playback->state(),
        .positionMs = playback->positionMs(),
        .durationMs = playback->durationMs(),
        .busy = playback->busy(),
        .failedFile = playback->failedFile(),
    };
}
