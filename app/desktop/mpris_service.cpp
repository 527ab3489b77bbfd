/*
 * Publishes the app's media session on D-Bus and keeps its clients informed. publish() exports the
 * object with its two adaptors and then claims a bus name. From then on update() compares new
 * values with the stored ones and announces the differences, while seeked() reports jumps. Client
 * calls arrive at the adaptors, which read the stored values or forward to the
 * MediaSessionCommands given at publishing. That object is held by reference and must outlive the
 * service.
 */
#include "mpris_service.h"

#include "mpris_adaptors.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The player's properties that announce their changes; the position does not (MPRIS):
// clients read it when they need it and hear of jumps through Seeked.
QVariantMap changedPlayerProperties(const MediaSessionValues &before, const MediaSessionValues &after)
{
    QVariantMap changed;
    if (before.status != after.status)
        changed.insert(QStringLiteral("PlaybackStatus"), mprisStatus(after.status));
    // Any differing field of the track resends the whole map, so a cover found later also reaches
    // clients this way.
    if (before.track != after.track)
        changed.insert(QStringLiteral("Metadata"), mprisMetadata(after.track));
    // Takes a member pointer so that the property name and its flag stand side by side; only flags
    // that flipped are added.
    const auto compare = [&](const char *name, bool MediaSessionControls::*flag) {
        if (before.controls.*flag != after.controls.*flag)
            changed.insert(QString::fromLatin1(name), after.controls.*flag);
    };
    compare("CanGoNext", &MediaSessionControls::canGoNext);
    compare("CanGoPrevious", &MediaSessionControls::canGoPrevious);
    compare("CanPlay", &MediaSessionControls::canPlay);
    compare("CanPause", &MediaSessionControls::canPause);
    compare("CanSeek", &MediaSessionControls::canSeek);
    return changed;
}

bool takeName(QDBusConnection &bus, const QString &name)
{
    QDBusConnectionInterface *daemon = bus.interface();
    // A connection without a bus daemon interface cannot register names.
    if (!daemon)
        return false;
    // Without queueing, a name already held fails at once instead of being granted later, which
    // lets publish() try the next one. Once taken, the name cannot be claimed by another process.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = daemon->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

} // namespace

// The returned words are fixed by MPRIS and must not be translated.
QString mprisStatus(MediaSessionStatus status)
{
    switch (status) {
    case MediaSessionStatus::playing:
        return QStringLiteral("Playing");
    case MediaSessionStatus::paused:
        return QStringLiteral("Paused");
    case MediaSessionStatus::stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// Used for both property reads and change signals, so the two cannot disagree.
QVariantMap mprisMetadata(const std::optional<MediaSessionTrack> &track)
{
    QVariantMap metadata;
    if (!track) {
        // MPRIS's path for "no track".
        metadata.insert(QStringLiteral("mpris:trackid"),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return metadata;
    }
    // The id must be sent as an object path rather than a string; clients return it in
    // SetPosition, where it is matched against the current track.
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track->id)));
    // An unknown length is left out rather than sent as 0. A known one of 215000 ms goes out as
    // 215000000.
    if (track->lengthMs)
        metadata.insert(QStringLiteral("mpris:length"), mprisTime(*track->lengthMs));
    metadata.insert(QStringLiteral("xesam:title"), track->title);
    metadata.insert(QStringLiteral("xesam:album"), track->album);
    // MPRIS defines the artist as a list of strings, hence the list even for one name.
    metadata.insert(QStringLiteral("xesam:artist"), QStringList { track->artist });
    if (!track->artUrl.isEmpty())
        metadata.insert(QStringLiteral("mpris:artUrl"), track->artUrl.toString(QUrl::FullyEncoded));
    return metadata;
}

MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{ }

QString MprisRootAdaptor::desktopEntry() const
{
    return m_service->desktopEntry();
}

void MprisRootAdaptor::Raise()
{
    m_service->commands().raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service)
    , m_service(service)
{ }

QString MprisPlayerAdaptor::playbackStatus() const
{
    return mprisStatus(m_service->values().status);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return mprisMetadata(m_service->values().track);
}

qlonglong MprisPlayerAdaptor::position() const
{
    return mprisTime(m_service->values().positionMs);
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_service->values().controls.canGoNext;
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_service->values().controls.canGoPrevious;
}

bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->values().controls.canPlay;
}

bool MprisPlayerAdaptor::canPause() const
{
    return m_service->values().controls.canPause;
}

bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->values().controls.canSeek;
}

void MprisPlayerAdaptor::Next()
{
    m_service->commands().next();
}

void MprisPlayerAdaptor::Previous()
{
    m_service->commands().previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_service->commands().pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_service->commands().playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_service->commands().stop();
}

void MprisPlayerAdaptor::Play()
{
    m_service->commands().play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_service->commands().seekBy(appTime(Offset));
}

// The path's text is the app's own track id, so the controller can compare it directly; a NoTrack
// path matches no id made by mediaTrackId().
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    m_service->commands().setPosition(TrackId.path(), appTime(Position));
}

MprisService::MprisService(QDBusConnection bus, MediaSessionCommands &commands, QString desktopEntry)
    : m_bus(std::move(bus))
    , m_commands(commands)
    , m_desktopEntry(std::move(desktopEntry))
{
    // Not leaked: the adaptors are children of this object and are deleted with it. They must
    // exist before registerObject(), which exports them.
    new MprisRootAdaptor(this);
    m_player = new MprisPlayerAdaptor(this);
}

MprisService::~MprisService()
{
    m_bus.unregisterObject(mprisObjectPath);
    // The name is empty when publish() gave up before taking one, and then there is none to
    // release.
    if (!m_serviceName.isEmpty())
        m_bus.unregisterService(m_serviceName);
}

std::unique_ptr<MprisService> MprisService::publish(
    QDBusConnection bus, MediaSessionCommands &commands, QString desktopEntry)
{
    if (!bus.isConnected())
        return nullptr;
    std::unique_ptr<MprisService> service(new MprisService(bus, commands, std::move(desktopEntry)));
    // The object is registered before the name is claimed, so a client that reacts to the new name
    // already finds something to talk to.
    if (!bus.registerObject(mprisObjectPath, service.get(), QDBusConnection::ExportAdaptors))
        return nullptr;
    // MPRIS's form for a second instance of a player: the name with ".instance<pid>".
    for (const QString &name : { mprisServicePrefix,
             mprisServicePrefix + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()) }) {
        // With process id 4242 the second attempt asks for the prefix followed by ".instance4242".
        // If that fails too, the service is destroyed on return and its destructor withdraws the
        // object.
        if (takeName(bus, name)) {
            service->m_serviceName = name;
            return service;
        }
    }
    return nullptr;
}

void MprisService::update(const MediaSessionValues &values)
{
    // The comparison needs the old values, so it comes before the assignment; the assignment
    // precedes the signal, so that property reads agree with it. A change of position alone is
    // stored but sends nothing.
    const QVariantMap changed = changedPlayerProperties(m_values, values);
    m_values = values;
    if (!changed.isEmpty())
        announce(playerInterface, changed);
}

void MprisService::seeked(qint64 positionMs)
{
    Q_EMIT m_player->Seeked(mprisTime(positionMs));
}

// Qt does not send PropertiesChanged for adaptor properties by itself, so the signal is built by
// hand.
void MprisService::announce(const QString &interface, const QVariantMap &changed)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        mprisObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The last argument would name properties that changed without their value; it is empty
    // because the new values are in the map.
    signal << interface << changed << QStringList();
    m_bus.send(signal);
}

QDBusConnection sessionBusIfAny()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Either an explicit address or the usual socket is enough: a runtime folder of /run/user/1000
    // is checked for /run/user/1000/bus.
    const bool hasBus = !address.isEmpty()
        || (!runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus")));
    // Constructing a connection from a name that was never connected yields an unconnected one,
    // for which publish() returns null.
    if (!hasBus)
        return QDBusConnection(QStringLiteral("quillfen-no-session-bus"));
    return QDBusConnection::sessionBus();
}
