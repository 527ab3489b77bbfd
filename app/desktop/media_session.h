#pragma once

// The desktop's media controls as the app sees them, whatever the system offers: MPRIS on
// the Linux session bus, the system media transport controls on Windows. The app tells the
// session what plays (`MediaSession`); the session hands the user's commands back
// (`MediaSessionCommands`). Times are milliseconds within the current track.

#include <QString>
#include <QUrl>

#include <optional>

enum class MediaSessionStatus { stopped, playing, paused };

// The track on show. `id` changes whenever another track (of a file, or the file itself)
// becomes current, so that a command meant for the old one can be told apart.
struct MediaSessionTrack
{
    QString id;
    QString title;
    QString album;
    QString artist;
    std::optional<qint64> lengthMs; // none while the track's end is unknown
    QUrl artUrl; // a local picture file, empty when there is none

    bool operator==(const MediaSessionTrack &) const = default;
};

// Which commands do something now.
struct MediaSessionControls
{
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    bool operator==(const MediaSessionControls &) const = default;
};

// Everything a session shows at one moment.
struct MediaSessionValues
{
    std::optional<MediaSessionTrack> track; // none while nothing is current
    MediaSessionStatus status = MediaSessionStatus::stopped;
    qint64 positionMs = 0;
    MediaSessionControls controls;

    bool operator==(const MediaSessionValues &) const = default;
};

// What the system's media controls can ask of the app. Each command returns at once; what it
// starts shows up in the next values.
class MediaSessionCommands
{
public:
    virtual ~MediaSessionCommands() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    // The app has no stopped state of its own: it pauses.
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Moves by `offsetMs` within the track; before its start means its start, past its end
    // means the next track.
    virtual void seekBy(qint64 offsetMs) = 0;
    // Ignored unless `trackId` is the current track's and `positionMs` lies inside it.
    virtual void setPosition(const QString &trackId, qint64 positionMs) = 0;
    // Brings the app's window to the front.
    virtual void raise() = 0;
};

// The system's side, implemented once per platform.
class MediaSession
{
public:
    virtual ~MediaSession() = default;

    // The values changed (the position alone included).
    virtual void update(const MediaSessionValues &values) = 0;
    // The position jumped, by a seek or a start within the track on show.
    virtual void seeked(qint64 positionMs) = 0;
};
