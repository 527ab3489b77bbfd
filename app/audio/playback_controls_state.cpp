#include "playback_controls_state.h"

#include "audio_values.h"
#include "track_functions.h"

#include <cmath>

namespace {

const QString pauseLabel = QStringLiteral("Pause");
const QString playLabel = QStringLiteral("Abspielen");

} // namespace

ControlValues controlValues(const PlaybackSnapshot &playback, const AudioItem &audio, std::optional<double> dragSeconds)
{
    ControlValues values;
    values.active = playback.current && playback.current->audio.isSameFile(audio);
    const std::optional<qint64> reported = values.active ? playback.durationMs : std::nullopt;
    values.durationMs = reported.value_or(audio.durationMs.value_or(0));
    values.playing = values.active && playback.state == AudioPlayerState::playing;
    values.positionMs = values.active ? playback.positionMs : 0;
    values.shownPositionMs = dragSeconds ? std::llround(*dragSeconds * 1000.0) : values.positionMs;
    values.playText = values.playing ? pauseLabel : playLabel;
    values.timeText = time(values.shownPositionMs) + QStringLiteral(" / ")
        + (values.durationMs != 0 ? time(values.durationMs) : missingTime);
    // Seconds, so that assistive technology reads the slider's value as the position.
    values.sliderTo = values.durationMs != 0 ? double(values.durationMs) / 1000.0 : 1;
    values.sliderValue = std::clamp(dragSeconds.value_or(double(values.positionMs) / 1000.0), 0.0, values.sliderTo);
    values.busy = playback.busy;
    values.sliderEnabled = values.active && !playback.busy && values.durationMs != 0;
    values.playEnabled = !playback.busy;
    if (values.active)
        values.currentTrack = trackWindow(audio, values.shownPositionMs, std::nullopt).index;
    values.failed = !playback.failedFile.isEmpty() && audioFileKey(playback.failedFile) == audioFileKey(audio.url);
    return values;
}

TrackRowsModel::TrackRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void TrackRowsModel::setTracks(QList<Track> tracks)
{
    beginResetModel();
    m_tracks = std::move(tracks);
    endResetModel();
}

int TrackRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant TrackRowsModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside the list, which keeps the access to m_tracks below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Track &track = m_tracks[index.row()];
    switch (role) {
    case NumberRole:
        return index.row() + 1;
    case TitleRole:
        return track.title;
    case StartTextRole:
        return time(track.startMs);
    case StartMsRole:
        return track.startMs;
    default:
        return {};
    }
}

QHash<int, QByteArray> TrackRowsModel::roleNames() const
{
    return { { NumberRole, "number" }, { TitleRole, "title" }, { StartTextRole, "startText" },
        { StartMsRole, "startMs" } };
}

PlaybackControlsState::PlaybackControlsState(QObject *parent)
    : QObject(parent)
{ }

void PlaybackControlsState::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    // Without this the old playback would go on triggering update(). On the first call the
    // connection is empty and nothing happens.
    disconnect(m_changes);
    m_playback = playback;
    if (m_playback)
        m_changes = connect(m_playback, &Playback::changed, this, &PlaybackControlsState::update);
    update();
    Q_EMIT playbackChanged();
}

void PlaybackControlsState::setAudio(const QVariant &audio)
{
    m_audio = audioItemFrom(audio).value_or(AudioItem {});
    m_tracks.setTracks(m_audio.tracks);
    Q_EMIT inputsChanged();
    update();
}

void PlaybackControlsState::setFiles(const QVariant &files)
{
    // The files only go into item() and affect no shown value, so update() is not needed.
    m_files = audioItemsFrom(files);
    Q_EMIT inputsChanged();
}

void PlaybackControlsState::setAlbumPageProperties(const QVariantMap &properties)
{
    m_albumPageProperties = plainPageProperties(properties);
    Q_EMIT inputsChanged();
}

void PlaybackControlsState::setBlock(QQuickItem *block)
{
    if (block == m_block)
        return;
    m_block = block;
    Q_EMIT inputsChanged();
}

void PlaybackControlsState::update()
{
    m_values = controlValues(PlaybackSnapshot::of(m_playback), m_audio, m_dragValue);
    Q_EMIT valuesChanged();
}

QString PlaybackControlsState::failureText()
{
    return QStringLiteral("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden.");
}

QString PlaybackControlsState::trackListHeading()
{
    return QStringLiteral("Trackliste");
}

PlaybackItem PlaybackControlsState::item() const
{
    return PlaybackItem {
        .albumTitle = m_albumTitle,
        .coverAsset = m_coverAsset.isEmpty() ? std::nullopt : std::optional(m_coverAsset),
        .audio = m_audio,
        .cover = m_cover.isEmpty() ? std::nullopt : std::optional(m_cover),
        .files = m_files,
        .openAlbum = albumReturn(m_block, PageBuilder { m_albumPage, m_albumPageProperties }),
    };
}

void PlaybackControlsState::togglePlay()
{
    if (!m_playback || !m_values.playEnabled)
        return;
    // The empty variant means no start position; `true` asks for a toggle.
    m_playback->playItem(item(), {}, true);
}

void PlaybackControlsState::playTrack(int index)
{
    if (!m_playback || !m_values.playEnabled || index < 0 || index >= m_audio.tracks.size())
        return;
    m_playback->playItem(item(), m_audio.tracks[index].startMs);
}

void PlaybackControlsState::drag(double value)
{
    // A drag already begun may go on when the slider is disabled meanwhile, for instance by
    // `busy`.
    if (!m_values.sliderEnabled && !m_dragValue)
        return;
    m_dragValue = value;
    update();
}

void PlaybackControlsState::release()
{
    if (!m_dragValue || !m_playback)
        return;
    QCoro::connect(m_playback->seek(std::llround(*m_dragValue * 1000.0)), this, [this] {
        m_dragValue.reset();
        update();
    });
}

QString PlaybackControlsState::spokenValue(double seconds) const
{
    return spokenPosition(
        std::llround(seconds * 1000.0), m_values.durationMs != 0 ? std::optional(m_values.durationMs) : std::nullopt);
}
