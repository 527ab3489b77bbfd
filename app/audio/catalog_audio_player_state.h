#pragma once

// The audio block of a story: which of its files the controls are shown for, following the
// app-wide playback whenever a file of this story starts.

#include "playback.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The chooser's label of a file: its audioTitle, else its whole address.
[[nodiscard]] QString audioFileLabel(const AudioItem &file);

// The index of the first file whose address is `playing`; 0 when none is.
[[nodiscard]] int activeFileIndex(const QList<AudioItem> &files, const QUrl &playing);

class CatalogAudioPlayerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Without one the view shows nothing playing and does nothing.
    Q_PROPERTY(Playback *playback READ playbackObject WRITE setPlayback NOTIFY playbackChanged)
    // The story's QList<AudioItem>, as a variant made by C++.
    Q_PROPERTY(QVariant files READ filesValue WRITE setFiles NOTIFY filesChanged)
    Q_PROPERTY(QStringList labels READ labels NOTIFY filesChanged)
    Q_PROPERTY(bool chooserShown READ chooserShown NOTIFY filesChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QVariant selectedAudio READ selectedAudio NOTIFY selectedChanged)
    // The selected file's address as text: a new one means a new control block.
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectedChanged)

public:
    explicit CatalogAudioPlayerState(QObject *parent = nullptr);

    [[nodiscard]] Playback *playbackObject() const { return m_playback; }
    void setPlayback(Playback *playback);
    [[nodiscard]] QVariant filesValue() const { return QVariant::fromValue(m_files); }
    void setFiles(const QVariant &files);
    void setFiles(QList<AudioItem> files);

    [[nodiscard]] QStringList labels() const;
    [[nodiscard]] bool chooserShown() const { return m_files.size() >= 2; }
    [[nodiscard]] int selected() const { return m_selected; }
    void setSelected(int selected);
    [[nodiscard]] QVariant selectedAudio() const;
    [[nodiscard]] QString selectedKey() const;

    Q_INVOKABLE int activeIndex() const;
    // Follows a file of this story that starts playing; another story's file leaves the
    // choice alone.
    void syncFile();

Q_SIGNALS:
    void playbackChanged();
    void filesChanged();
    void selectedChanged();

private:
    [[nodiscard]] QUrl playingFile() const;

    QPointer<Playback> m_playback;
    QMetaObject::Connection m_fileChanges;
    QList<AudioItem> m_files;
    int m_selected = 0;
};
