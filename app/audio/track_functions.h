#pragma once

// Where a position lies within an audio file's track list, and where skipping leads.

#include "catalog.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The track around a position.
struct TrackWindow
{
    int index = -1; // -1: before the first track, or no tracks
    std::optional<qint64> endMs; // start of the next track; for the last, the duration
    qint64 startMs = 0;

    bool operator==(const TrackWindow &) const = default;
};

// Where a previous/next skip leads: a file and the position in it.
struct SkipTarget
{
    AudioItem audio;
    qint64 startMs = 0;

    bool operator==(const SkipTarget &) const = default;
};

// The title to show at `positionMs`: the track's, else the file's (audioTitle), else
// `fallback`.
[[nodiscard]] QString currentTrackTitle(const AudioItem &audio, qint64 positionMs, const QString &fallback);

[[nodiscard]] TrackWindow trackWindow(const AudioItem &audio, qint64 positionMs, std::optional<qint64> durationMs);

// The previous (`forward` false) or next track from `positionMs` in the file `fileUrl`,
// crossing into the neighbouring file at either end; none past the first or last track,
// or when `fileUrl` is not among `files`.
[[nodiscard]] std::optional<SkipTarget> adjacentTrack(const QList<AudioItem> &files, const QUrl &fileUrl,
                                                      qint64 positionMs, bool forward);
