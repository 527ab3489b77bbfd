#include "track_functions.h"

namespace {

// The last track in list order that starts at or before the position; -1 when none does.
int trackIndexAt(const QList<Track> &tracks, qint64 positionMs)
{
    // With starts 0, 60,000 and 120,000, position 60,000 already gives 1 and 90,000 still does. Of
    // tracks with equal starts the later one wins.
    int index = -1;
    for (int i = 0; i < tracks.size(); ++i) {
        if (tracks[i].startMs <= positionMs)
            index = i;
    }
    return index;
}

} // namespace

QString currentTrackTitle(const AudioItem &audio, qint64 positionMs, const QString &fallback)
{
    const QList<Track> &tracks = audio.tracks;
    // Tracks are sorted by their start, so the last one that has begun is the one playing.
    const int best = trackIndexAt(tracks, positionMs);
    if (best >= 0 && !tracks[best].title.isEmpty())
        return tracks[best].title;
    const QString title = audioTitle(audio);
    return title.isEmpty() ? fallback : title;
}

TrackWindow trackWindow(const AudioItem &audio, qint64 positionMs, std::optional<qint64> durationMs)
{
    const QList<Track> &tracks = audio.tracks;
    TrackWindow window;
    window.index = trackIndexAt(tracks, positionMs);
    window.startMs = window.index >= 0 ? tracks[window.index].startMs : 0;
    // Before the first track the index is -1, so `next` is 0 and the window ends where the first
    // track starts.
    const int next = window.index + 1;
    window.endMs = next < tracks.size() ? std::optional(tracks[next].startMs) : durationMs;
    return window;
}

std::optional<SkipTarget> adjacentTrack(const QList<AudioItem> &files, const QUrl &fileUrl, qint64 positionMs,
                                        bool forward)
{
    const QString fileText = audioFileKey(fileUrl);
    qsizetype fileIndex = -1;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (audioFileKey(files[i].url) == fileText) {
            fileIndex = i;
            break;
        }
    }
    if (fileIndex < 0)
        return std::nullopt;

    const AudioItem &file = files[fileIndex];
    // From index -1, forward gives 0, the first track, and backward gives -2, which leads to the
    // previous file. A file without tracks has no valid target and moves on to its neighbour
    // either way.
    const int target = trackWindow(file, positionMs, file.durationMs).index + (forward ? 1 : -1);
    if (target >= 0 && target < file.tracks.size())
        return SkipTarget{file, file.tracks[target].startMs};

    const qsizetype neighbourIndex = fileIndex + (forward ? 1 : -1);
    if (neighbourIndex < 0 || neighbourIndex >= files.size())
        return std::nullopt;
    const AudioItem &neighbour = files[neighbourIndex];
    if (neighbour.tracks.isEmpty())
        return SkipTarget{neighbour, 0};
    // Going back enters the neighbour at its last track, so skipping passes through the files in
    // order.
    return SkipTarget{neighbour, forward ? neighbour.tracks.constFirst().startMs : neighbour.tracks.constLast().startMs};
}
