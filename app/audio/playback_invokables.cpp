// The operations that QML and the key handling start: each task runs to its end on its own,
// and `play` and `seek` never throw, so nothing is left to wait for it.

#include "playback.h"

namespace {

std::optional<qint64> millisecondsOrNone(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    return ok ? std::optional(ms) : std::nullopt;
}

} // namespace

void Playback::playItem(const PlaybackItem &item, const QVariant &startMs, bool toggle)
{
    QCoro::connect(play(item, millisecondsOrNone(startMs), toggle), this, [] {});
}

void Playback::seekTo(qint64 ms)
{
    QCoro::connect(seek(ms), this, [] {});
}

void Playback::togglePlay()
{
    if (m_current)
        playItem(*m_current, {}, true);
}
