/*
 * Declares the D-Bus face of the media session: two adaptors that hold no playback state and refer
 * everything to one MprisService. Property reads come from the service's stored values or are
 * constants, and most slots pass on to its commands. The inline helpers convert between the two
 * time units at this border, so the rest of the app sees only milliseconds.
 */
#pragma once

// The two MPRIS interfaces as Qt D-Bus adaptors of the MprisService object.

#include "media_session.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class MprisService;

// MPRIS's position and length are microseconds, the app's milliseconds.
[[nodiscard]] inline qlonglong mprisTime(qint64 ms)
{
    // Widened before multiplying: 1500 ms becomes 1500000 µs.
    return qlonglong(ms) * 1000;
}

[[nodiscard]] inline qint64 appTime(qlonglong us)
{
    // Integer division drops fractions towards zero: 1999 µs becomes 1 ms and -1999 µs becomes -1
    // ms.
    return qint64(us / 1000);
}

[[nodiscard]] QString mprisStatus(MediaSessionStatus status);
[[nodiscard]] QVariantMap mprisMetadata(const std::optional<MediaSessionTrack> &track);

// The class info sets the interface name on the bus, and property and slot names are visible there
// as written, so renaming one changes what clients can call.
class MprisRootAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    // The service becomes the QObject parent, which is how Qt finds the adaptor and when it
    // deletes it.
    explicit MprisRootAdaptor(MprisService *service);

    [[nodiscard]] bool canQuit() const { return false; }
    [[nodiscard]] bool canRaise() const { return true; }
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const { return QStringLiteral("QUILLFEN"); }
    [[nodiscard]] QString desktopEntry() const;
    [[nodiscard]] QStringList supportedUriSchemes() const { return {}; }
    [[nodiscard]] QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    // The window is the user's to close (CanQuit is false).
    void Quit() { }

private:
    // Not owned; as the parent it outlives this adaptor.
    MprisService *m_service;
};

// Minimum and maximum rate share the getter of the rate itself, so clients see a range of exactly
// 1.0. No property has a NOTIFY signal; MprisService announces changes itself.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    explicit MprisPlayerAdaptor(MprisService *service);

    [[nodiscard]] QString playbackStatus() const;
    // Neither speed nor volume is the app's to change.
    [[nodiscard]] double rate() const { return 1.0; }
    [[nodiscard]] double volume() const { return 1.0; }
    [[nodiscard]] QVariantMap metadata() const;
    // Gives the position of the last update, not a live reading of the player.
    [[nodiscard]] qlonglong position() const;
    [[nodiscard]] bool canGoNext() const;
    [[nodiscard]] bool canGoPrevious() const;
    [[nodiscard]] bool canPlay() const;
    [[nodiscard]] bool canPause() const;
    [[nodiscard]] bool canSeek() const;
    [[nodiscard]] bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    // The offset is relative, in microseconds, and may be negative.
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position);
    // No address scheme is supported.
    void OpenUri(const QString &Uri) { Q_UNUSED(Uri); }

Q_SIGNALS:
    // Emitted by MprisService::seeked(); Qt relays it to the bus as a D-Bus signal.
    void Seeked(qlonglong Position);

private:
    MprisService *m_service;
};
