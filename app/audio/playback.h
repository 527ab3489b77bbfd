#pragma once

// The app-wide playback state over the one audio player: which item plays, where and
// whether it plays, whether the last operation failed. Every audio view reads and calls it.

#include "audio_player.h"
#include "catalog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What a view hands to `play`, kept as `current` while it plays. QML reads it as a value.
struct PlaybackItem
{
    Q_GADGET
    QML_VALUE_TYPE(playbackItem)
    Q_PROPERTY(QString albumTitle MEMBER albumTitle CONSTANT)
    Q_PROPERTY(QString coverAsset READ coverAssetPath CONSTANT)
    Q_PROPERTY(QUrl cover READ coverUrl CONSTANT)
    Q_PROPERTY(QUrl audioUrl READ audioUrl CONSTANT)
    Q_PROPERTY(QString audioTitle READ audioTitle CONSTANT)

public:
    // Empty when the item has none.
    [[nodiscard]] QString coverAssetPath() const { return coverAsset.value_or(QString()); }
    [[nodiscard]] QUrl coverUrl() const { return cover.value_or(QUrl()); }
    [[nodiscard]] QUrl audioUrl() const { return audio.url; }
    // The title views show for the file (its own or its file name).
    [[nodiscard]] QString audioTitle() const { return ::audioTitle(audio); }

    QString albumTitle;
    std::optional<QString> coverAsset;
    AudioItem audio;
    std::optional<QUrl> cover;
    QList<AudioItem> files; // all files of the album, in catalog order
    std::function<void()> openAlbum;
};

// Observers are told after every change through `changed()`; each property has its own
// signal besides, sent only when its value changes. `file` stands apart: it changes only
// when another URL starts or resumes.
class Playback : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl file READ file NOTIFY fileChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY currentChanged)
    // An empty item while nothing is current.
    Q_PROPERTY(PlaybackItem current READ currentValue NOTIFY currentChanged)
    Q_PROPERTY(State state READ stateValue NOTIFY stateChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionMsChanged)
    Q_PROPERTY(QVariant durationMs READ durationMsValue NOTIFY durationMsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QUrl failedFile READ failedFile NOTIFY failedFileChanged)

public:
    // The player's states under names QML can use.
    enum class State {
        Stopped = int(AudioPlayerState::stopped),
        Playing = int(AudioPlayerState::playing),
        Paused = int(AudioPlayerState::paused),
        Completed = int(AudioPlayerState::completed),
    };
    Q_ENUM(State)

    explicit Playback(QObject *parent = nullptr);
    ~Playback() override;

    // Empty when nothing has started yet.
    [[nodiscard]] const QUrl &file() const { return m_file; }
    [[nodiscard]] const std::optional<PlaybackItem> &current() const { return m_current; }
    [[nodiscard]] AudioPlayerState state() const { return m_state; }
    [[nodiscard]] qint64 positionMs() const { return m_positionMs; }
    [[nodiscard]] std::optional<qint64> durationMs() const { return m_durationMs; }
    [[nodiscard]] bool busy() const { return m_busy; }
    // Empty when the last operation did not fail.
    [[nodiscard]] const QUrl &failedFile() const { return m_failedFile; }

    // The audio player, made through the installed factory at first use.
    AudioPlayer &engine();

    // Starts `item` at `startMs`, or continues it there when it is current; with `toggle`,
    // pauses it instead when it is the playing current file. Never throws; dropped while busy.
    QCoro::Task<> play(PlaybackItem item, std::optional<qint64> startMs = std::nullopt, bool toggle = false);
    // Dropped while busy or when nothing is current.
    QCoro::Task<> seek(qint64 ms);
    // Records a failure of the current file and logs it.
    void error(const std::exception &failure);
    void error(const QString &errorText);

    // The operations for QML and key handling; each runs to its end on its own. `startMs`
    // is a number of milliseconds or undefined.
    Q_INVOKABLE void playItem(const PlaybackItem &item, const QVariant &startMs = {}, bool toggle = false);
    Q_INVOKABLE void seekTo(qint64 ms);
    // Play/pause of the current item; nothing while none is current.
    Q_INVOKABLE void togglePlay();

Q_SIGNALS:
    void changed();
    void fileChanged();
    void currentChanged();
    void stateChanged();
    void positionMsChanged();
    void durationMsChanged();
    void busyChanged();
    void failedFileChanged();

private:
    [[nodiscard]] bool hasCurrent() const { return m_current.has_value(); }
    [[nodiscard]] PlaybackItem currentValue() const { return m_current.value_or(PlaybackItem{}); }
    [[nodiscard]] State stateValue() const { return State(int(m_state)); }
    [[nodiscard]] QVariant durationMsValue() const;
    void setFile(const QUrl &file);
    void setCurrent(std::optional<PlaybackItem> item);
    void setState(AudioPlayerState state);
    void setPositionMs(qint64 positionMs);
    void setDurationMs(std::optional<qint64> durationMs);
    void setBusy(bool busy);
    void setFailedFile(const QUrl &file);
    void markCurrentFailed();

    std::unique_ptr<AudioPlayer> m_engine;
    QUrl m_file;
    std::optional<PlaybackItem> m_current;
    AudioPlayerState m_state = AudioPlayerState::stopped;
    qint64 m_positionMs = 0;
    std::optional<qint64> m_durationMs;
    bool m_busy = false;
    QUrl m_failedFile;
};

// The app's one playback state, made at first use and kept until the process ends.
[[nodiscard]] Playback &playback();
