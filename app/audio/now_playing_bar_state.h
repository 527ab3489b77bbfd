#pragma once

// The now-playing bar at the bottom of the shell: what it shows of the app-wide playback,
// its previous/next skips, and its slider within the current track.

#include "playback_snapshot.h"
#include "track_functions.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Everything the bar shows, derived anew at each change of the playback.
struct NowPlayingValues
{
    bool shown = false; // false while nothing is current: the bar then takes no space
    qint64 positionMs = 0; // the dragged position while a drag is pending
    std::optional<qint64> durationMs;
    TrackWindow window;
    qint64 lengthMs = 0; // 0: the track's end is unknown
    qint64 elapsedMs = 0;
    bool playing = false;
    QString title;
    QString elapsedText;
    QString lengthText;
    double sliderTo = 1; // seconds
    double sliderValue = 0; // seconds
    bool sliderEnabled = false;
    bool playPauseEnabled = false;
    bool previousEnabled = false;
    bool nextEnabled = false;

    bool operator==(const NowPlayingValues &) const = default;
};

[[nodiscard]] NowPlayingValues nowPlayingValues(const PlaybackSnapshot &playback, std::optional<qint64> dragMs);

// What a previous/next skip plays: the current item moved to the target file, and where.
struct SkipPlay
{
    PlaybackItem item;
    qint64 startMs = 0;
};

// From the playback's own position, never from a drag; none where the skip leads nowhere.
[[nodiscard]] std::optional<SkipPlay> skipPlay(const PlaybackItem &current, qint64 positionMs, bool forward);

// Plays the previous or next track of the current item; nothing while busy or where the
// skip leads nowhere.
void skip(Playback &playback, bool forward);

// The position a slider value in seconds into the track stands for: up to one millisecond
// before the track's end, so that a drag to the far right stays on the track shown.
[[nodiscard]] qint64 sliderTargetMs(const TrackWindow &window, qint64 lengthMs, double seconds);

// What assistive technology reads for the slider at a value in seconds: "0:12 von 3:05".
[[nodiscard]] QString sliderSpokenValue(qint64 lengthMs, double seconds);

// Content width from which the bar stands in one row.
inline constexpr qreal nowPlayingOneRowWidth = 700;

[[nodiscard]] bool nowPlayingInOneRow(qreal contentWidth);

// The bar's state for QML: the derived values and the operations of its controls.
class NowPlayingBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Without one the view shows nothing playing and does nothing.
    Q_PROPERTY(Playback *playback READ playbackObject WRITE setPlayback NOTIFY playbackChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY valuesChanged)
    Q_PROPERTY(QString title READ title NOTIFY valuesChanged)
    Q_PROPERTY(QString albumTitle READ albumTitle NOTIFY valuesChanged)
    Q_PROPERTY(QUrl cover READ cover NOTIFY valuesChanged)
    Q_PROPERTY(QString coverAsset READ coverAsset NOTIFY valuesChanged)
    // The picture to show: the network cover, else the asset picture, else none.
    Q_PROPERTY(QUrl coverSource READ coverSource NOTIFY valuesChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY valuesChanged)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY valuesChanged)
    Q_PROPERTY(double sliderTo READ sliderTo NOTIFY valuesChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY valuesChanged)
    Q_PROPERTY(bool sliderEnabled READ sliderEnabled NOTIFY valuesChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY valuesChanged)
    Q_PROPERTY(bool playPauseEnabled READ playPauseEnabled NOTIFY valuesChanged)
    Q_PROPERTY(QString playPauseText READ playPauseText NOTIFY valuesChanged)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY valuesChanged)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY valuesChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY valuesChanged)

public:
    explicit NowPlayingBarState(QObject *parent = nullptr);

    [[nodiscard]] Playback *playbackObject() const { return m_playback; }
    void setPlayback(Playback *playback);

    [[nodiscard]] const NowPlayingValues &values() const { return m_values; }
    [[nodiscard]] bool shown() const { return m_values.shown; }
    [[nodiscard]] QString title() const { return m_values.title; }
    [[nodiscard]] QString albumTitle() const;
    [[nodiscard]] QUrl cover() const;
    [[nodiscard]] QString coverAsset() const;
    [[nodiscard]] QUrl coverSource() const;
    [[nodiscard]] QString elapsedText() const { return m_values.elapsedText; }
    [[nodiscard]] QString lengthText() const { return m_values.lengthText; }
    [[nodiscard]] double sliderTo() const { return m_values.sliderTo; }
    [[nodiscard]] double sliderValue() const { return m_values.sliderValue; }
    [[nodiscard]] bool sliderEnabled() const { return m_values.sliderEnabled; }
    [[nodiscard]] bool playing() const { return m_values.playing; }
    [[nodiscard]] bool playPauseEnabled() const { return m_values.playPauseEnabled; }
    [[nodiscard]] QString playPauseText() const;
    [[nodiscard]] bool previousEnabled() const { return m_values.previousEnabled; }
    [[nodiscard]] bool nextEnabled() const { return m_values.nextEnabled; }
    [[nodiscard]] bool dragging() const { return m_dragMs.has_value(); }

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void skip(bool forward);
    // The slider moved to `value` under the user's hand.
    Q_INVOKABLE void drag(double value);
    // The slider was let go: seeks to the dragged position, then forgets it.
    Q_INVOKABLE void release();
    Q_INVOKABLE QString spokenValue(double value) const;
    Q_INVOKABLE static bool inOneRow(qreal contentWidth) { return nowPlayingInOneRow(contentWidth); }
    // Runs the item's way back to its page; an item without one (a file put back into the bar
    // after a start) asks for its album page with albumWanted().
    Q_INVOKABLE void openAlbum();

Q_SIGNALS:
    void playbackChanged();
    void valuesChanged();
    void albumWanted(const QUrl &file);

private:
    [[nodiscard]] const PlaybackItem *current() const;
    void update();

    QPointer<Playback> m_playback;
    QMetaObject::Connection m_changes;
    std::optional<qint64> m_dragMs;
    NowPlayingValues m_values;
};
