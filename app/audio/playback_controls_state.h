#pragma once

// The control block of one audio file on an album or story page: play/pause, the time, a
// slider within the file, the busy line, the failure text and the track list.

#include "album_return.h"
#include "playback_snapshot.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the block shows for its file, derived anew at each change of the playback.
struct ControlValues
{
    bool active = false; // the block's file is the current one
    qint64 durationMs = 0; // 0: no duration known
    bool playing = false;
    qint64 positionMs = 0;
    qint64 shownPositionMs = 0; // the dragged value while a drag is pending
    QString playText;
    QString timeText;
    double sliderTo = 1;
    double sliderValue = 0;
    bool sliderEnabled = false;
    bool playEnabled = false; // also the track rows
    bool busy = false;
    bool failed = false;
    int currentTrack = -1; // the row of the track that plays; -1 when none of this file does

    bool operator==(const ControlValues &) const = default;
};

[[nodiscard]] ControlValues controlValues(
    const PlaybackSnapshot &playback, const AudioItem &audio, std::optional<double> dragSeconds);

// The track list of one file: number from 1, title, start time.
class TrackRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { NumberRole = Qt::UserRole + 1, TitleRole, StartTextRole, StartMsRole };

    explicit TrackRowsModel(QObject *parent = nullptr);

    void setTracks(QList<Track> tracks);
    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QList<Track> m_tracks;
};

class PlaybackControlsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Without one the view shows nothing playing and does nothing.
    Q_PROPERTY(Playback *playback READ playbackObject WRITE setPlayback NOTIFY playbackChanged)
    Q_PROPERTY(QString albumTitle MEMBER m_albumTitle NOTIFY inputsChanged)
    Q_PROPERTY(QUrl cover MEMBER m_cover NOTIFY inputsChanged)
    Q_PROPERTY(QString coverAsset MEMBER m_coverAsset NOTIFY inputsChanged)
    // An AudioItem, and the album's QList<AudioItem>, as variants made by C++.
    Q_PROPERTY(QVariant audio READ audioValue WRITE setAudio NOTIFY inputsChanged)
    Q_PROPERTY(QVariant files READ filesValue WRITE setFiles NOTIFY inputsChanged)
    // The page that holds the block, made anew when the bar leads back to it: its file and
    // properties, which keep plain data only (see plainPageProperties).
    Q_PROPERTY(QUrl albumPage MEMBER m_albumPage NOTIFY inputsChanged)
    Q_PROPERTY(
        QVariantMap albumPageProperties READ albumPageProperties WRITE setAlbumPageProperties NOTIFY inputsChanged)
    // The block's own item, from which the way back to its page is found.
    Q_PROPERTY(QQuickItem *block READ block WRITE setBlock NOTIFY inputsChanged)
    Q_PROPERTY(TrackRowsModel *tracks READ tracks CONSTANT)
    Q_PROPERTY(bool hasTracks READ hasTracks NOTIFY inputsChanged)
    Q_PROPERTY(bool active READ active NOTIFY valuesChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY valuesChanged)
    Q_PROPERTY(QString playText READ playText NOTIFY valuesChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY valuesChanged)
    Q_PROPERTY(double sliderTo READ sliderTo NOTIFY valuesChanged)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY valuesChanged)
    Q_PROPERTY(bool sliderEnabled READ sliderEnabled NOTIFY valuesChanged)
    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY valuesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY valuesChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY valuesChanged)
    Q_PROPERTY(int currentTrack READ currentTrack NOTIFY valuesChanged)
    Q_PROPERTY(QString failureText READ failureText CONSTANT)
    Q_PROPERTY(QString trackListHeading READ trackListHeading CONSTANT)

public:
    explicit PlaybackControlsState(QObject *parent = nullptr);

    [[nodiscard]] Playback *playbackObject() const { return m_playback; }
    void setPlayback(Playback *playback);
    [[nodiscard]] QVariant audioValue() const { return QVariant::fromValue(m_audio); }
    void setAudio(const QVariant &audio);
    [[nodiscard]] QVariant filesValue() const { return QVariant::fromValue(m_files); }
    void setFiles(const QVariant &files);
    [[nodiscard]] const QVariantMap &albumPageProperties() const { return m_albumPageProperties; }
    void setAlbumPageProperties(const QVariantMap &properties);
    [[nodiscard]] QQuickItem *block() const { return m_block; }
    void setBlock(QQuickItem *block);

    [[nodiscard]] const ControlValues &values() const { return m_values; }
    [[nodiscard]] TrackRowsModel *tracks() { return &m_tracks; }
    [[nodiscard]] bool hasTracks() const { return !m_audio.tracks.isEmpty(); }
    [[nodiscard]] bool active() const { return m_values.active; }
    [[nodiscard]] bool playing() const { return m_values.playing; }
    [[nodiscard]] QString playText() const { return m_values.playText; }
    [[nodiscard]] QString timeText() const { return m_values.timeText; }
    [[nodiscard]] double sliderTo() const { return m_values.sliderTo; }
    [[nodiscard]] double sliderValue() const { return m_values.sliderValue; }
    [[nodiscard]] bool sliderEnabled() const { return m_values.sliderEnabled; }
    [[nodiscard]] bool playEnabled() const { return m_values.playEnabled; }
    [[nodiscard]] bool busy() const { return m_values.busy; }
    [[nodiscard]] bool failed() const { return m_values.failed; }
    [[nodiscard]] int currentTrack() const { return m_values.currentTrack; }
    [[nodiscard]] static QString failureText();
    [[nodiscard]] static QString trackListHeading();

    // A new item for this block, with its own way back to the block's page.
    [[nodiscard]] PlaybackItem item() const;

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void playTrack(int index);
    // The slider, in seconds into the file, moved under the user's hand.
    Q_INVOKABLE void drag(double seconds);
    Q_INVOKABLE void release();
    Q_INVOKABLE QString spokenValue(double seconds) const;

Q_SIGNALS:
    void playbackChanged();
    void inputsChanged();
    void valuesChanged();

private:
    void update();

    QPointer<Playback> m_playback;
    QMetaObject::Connection m_changes;
    QString m_albumTitle;
    QUrl m_cover;
    QString m_coverAsset;
    AudioItem m_audio;
    QList<AudioItem> m_files;
    QUrl m_albumPage;
    QVariantMap m_albumPageProperties;
    QPointer<QQuickItem> m_block;
    std::optional<double> m_dragValue;
    TrackRowsModel m_tracks;
    ControlValues m_values;
};
