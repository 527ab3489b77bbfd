#pragma once

// Time texts and the one picture of the playback state that the audio views derive their
// values from, so that the rules can be tested as plain tables.

#include "playback.h"

#include <QString>

#include <optional>

// M:SS, minutes without upper limit: 65,400 gives 1:05, 4,530,000 gives 75:30.
[[nodiscard]] QString time(qint64 ms);

// Stands where an end time is missing.
inline const QString missingTime = QStringLiteral("–:––");

// What a position slider says to assistive technology: "0:12 von 3:05", or "0:12 von –:––"
// while the length is not known.
[[nodiscard]] QString spokenPosition(qint64 positionMs, std::optional<qint64> lengthMs);

// What the views read of `Playback` at one moment; `current` points into the playback (or a
// test's item) and is valid only as long as that is unchanged.
struct PlaybackSnapshot
{
    const PlaybackItem *current = nullptr;
    AudioPlayerState state = AudioPlayerState::stopped;
    qint64 positionMs = 0;
    std::optional<qint64> durationMs = std::nullopt;
    bool busy = false;
    QUrl failedFile = {};

    // Nothing current, nothing busy when there is no playback.
    [[nodiscard]] static PlaybackSnapshot of(const Playback *playback);
};
