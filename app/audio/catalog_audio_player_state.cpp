/*
 * Keeps the selected file of a story's audio block in step with the shared playback. A new
 * playback or file list selects the playing file, or the first one when none matches; later file
 * changes arrive through syncFile. All these paths end in setSelected, which checks the index and
 * emits the change.
 */
#include "catalog_audio_player_state.h"

#include "audio_values.h"
#include "track_functions.h"

QString audioFileLabel(const AudioItem &file)
{
    const QString title = audioTitle(file);
    // A file whose address names none is told apart by its address.
    return title.isEmpty() ? file.url.toDisplayString() : title;
}

// Files are compared by audioFileKey, and the first of several equal ones wins. With files A, B,
// C, playing B gives 1, while an unrelated file gives 0, the same as playing A.
int activeFileIndex(const QList<AudioItem> &files, const QUrl &playing)
{
    if (playing.isEmpty())
        return 0;
    const QString key = audioFileKey(playing);
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (audioFileKey(files[i].url) == key)
            return int(i);
    }
    return 0;
}

CatalogAudioPlayerState::CatalogAudioPlayerState(QObject *parent)
    : QObject(parent)
{
}

void CatalogAudioPlayerState::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    // Without this the former playback would go on moving the selection.
    disconnect(m_fileChanges);
    m_playback = playback;
    if (m_playback)
        m_fileChanges = connect(m_playback, &Playback::fileChanged, this, &CatalogAudioPlayerState::syncFile);
    setSelected(activeIndex());
    Q_EMIT playbackChanged();
}

QUrl CatalogAudioPlayerState::playingFile() const
{
    return m_playback ? m_playback->file() : QUrl();
}

void CatalogAudioPlayerState::setFiles(const QVariant &files)
{
    setFiles(audioItemsFrom(files));
}

void CatalogAudioPlayerState::setFiles(QList<AudioItem> files)
{
    m_files = std::move(files);
    Q_EMIT filesChanged();
    // The player opens on the file of its story that playback holds.
    m_selected = -1;
    // The -1 above differs from each valid index, so selectedChanged goes out even when the index
    // stays 0; selectedAudio and selectedKey now refer to another list.
    setSelected(activeIndex());
}

QStringList CatalogAudioPlayerState::labels() const
{
    QStringList labels;
    for (const AudioItem &file : m_files)
        labels.append(audioFileLabel(file));
    return labels;
}

void CatalogAudioPlayerState::setSelected(int selected)
{
    // Index 0 is accepted for an empty list too, which lets setFiles settle there; selectedAudio
    // and selectedKey then return empty values.
    if (selected == m_selected || selected < 0 || (selected >= m_files.size() && selected != 0))
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

QVariant CatalogAudioPlayerState::selectedAudio() const
{
    if (m_selected < 0 || m_selected >= m_files.size())
        return {};
    return QVariant::fromValue(m_files[m_selected]);
}

QString CatalogAudioPlayerState::selectedKey() const
{
    if (m_selected < 0 || m_selected >= m_files.size())
        return {};
    return audioFileKey(m_files[m_selected].url);
}

int CatalogAudioPlayerState::activeIndex() const
{
    return activeFileIndex(m_files, playingFile());
}

void CatalogAudioPlayerState::syncFile()
{
    // The match is looked for first because activeIndex() also answers 0 for no match. Without it,
    // another story's file would throw the choice back to the first entry.
    const QString playing = audioFileKey(playingFile());
    for (const AudioItem &file : m_files) {
        if (audioFileKey(file.url) == playing) {
            setSelected(activeIndex());
            return;
        }
    }
}
