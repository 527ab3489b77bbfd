#pragma once

// Where the listener stopped in every audio file that was played, kept in one small JSON file
// in the app data folder, so that a file goes on from there, also after the app was closed,
// and the last one played is back in the now-playing bar after a start.

#include "playback.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

// One played file: the item it was played as (without its way back to the album page), where
// it stopped, and when it was last used.
struct ListeningEntry
{
    PlaybackItem item;
    qint64 positionMs = 0;
    // The track of an album file that holds the position; -1 before the first or without tracks.
    int track = -1;
    // The player's duration when it was known, otherwise the catalog's.
    std::optional<qint64> durationMs;
    // Milliseconds since the epoch.
    qint64 usedAtMs = 0;

    [[nodiscard]] const QUrl &url() const { return item.audio.url; }
};

// A position this close to the end of a file counts as the file heard to its end.
constexpr qint64 defaultFinishedWithinMs = 5'000;

// Where a file starts that stopped at `positionMs`: there, or 0 when the position lies within
// `finishedWithinMs` of the known end (or beyond it) or is negative.
[[nodiscard]] qint64 resumeStartMs(
    qint64 positionMs, std::optional<qint64> durationMs, qint64 finishedWithinMs = defaultFinishedWithinMs);

// The store of all listening positions in one file. Writes go through the safe save, strictly
// one after another in the order they were asked for; a broken file counts as empty and is
// reported with one log line.
class ListeningPositions : public QObject
{
    Q_OBJECT

public:
    // The app's file: app data folder + "/Hoerstand.json". Throws the app data folder's error.
    [[nodiscard]] static QString userFile();

    // Reads `file` at once; touches nothing when it does not exist. A position within
    // `finishedWithinMs` of a file's end counts as the file heard to its end.
    explicit ListeningPositions(
        QString file, qint64 finishedWithinMs = defaultFinishedWithinMs, QObject *parent = nullptr);

    [[nodiscard]] const QString &file() const { return m_file; }

    // Newest first.
    [[nodiscard]] const QList<ListeningEntry> &entries() const { return m_entries; }
    [[nodiscard]] std::optional<ListeningEntry> entry(const QUrl &url) const;
    // The file played last, if any.
    [[nodiscard]] std::optional<ListeningEntry> last() const;
    // Where `url` goes on when it is started afresh without a position of its own; none when
    // it was never played or was heard to its end.
    [[nodiscard]] std::optional<qint64> resumeFrom(const QUrl &url) const;

    // Keeps `entry` as its file's position (a finished file at its start) and queues the
    // write of the whole store. Returns that write's completion.
    QFuture<void> record(ListeningEntry entry);

    [[nodiscard]] static QByteArray encode(const QList<ListeningEntry> &entries);
    // Throws FormatError for content that is not a store.
    [[nodiscard]] static QList<ListeningEntry> decode(const QByteArray &json);

Q_SIGNALS:
    void changed();

private:
    QString m_file;
    qint64 m_finishedWithinMs;
    QList<ListeningEntry> m_entries;
    QFuture<void> m_lastWrite;
};

// Keeps a playback's positions in a store: every `intervalMs` while it plays, when it pauses,
// after every start and seek, at the end of the file, and when the recorder goes away (the
// app's close).
class ListeningRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultIntervalMs = 5'000;

    // Puts the store's last file into `playback` as its current item, not playing, at its
    // saved position, and lets `playback` start every file at its saved position.
    ListeningRecorder(
        Playback &playback, ListeningPositions &store, int intervalMs = defaultIntervalMs, QObject *parent = nullptr);
    // Records where the current file stands.
    ~ListeningRecorder() override;

    // Records the current file's position now.
    void recordNow();

private:
    void stateChanged();
    void busyChanged();

    Playback &m_playback;
    ListeningPositions &m_store;
    QTimer m_timer;
    bool m_wasBusy = false;
};
