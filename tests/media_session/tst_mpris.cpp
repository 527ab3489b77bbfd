/*
 * Tests the app's media-player interface on D-Bus from a client's side, over a private
 * dbus-daemon. In the long test a Playback plays files from a local TLS server, a
 * MediaSessionController links it to an MprisService on one bus connection, and a client on a
 * second connection calls methods, reads properties and collects signals; playerctl joins in as a
 * separate process. App and client share one thread, so waiting for an answer has to keep the
 * event loop running. The shorter tests cover a service name already taken and a missing bus. Bus,
 * server and player factory are set up once, before the tests.
 */
#include "audio_fixture.h"
#include "audio_player_factory.h"
#include "audio_player_plugin.h"
#include "cover_cache_fixture.h"
#include "cover_files.h"
#include "diagnostic_capture.h"
#include "fake_site.h"
#include "media_session_controller.h"
#include "mpris_service.h"
#include "task_runner.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using testsupport::cacheCover;
using testsupport::coverPng;
using testsupport::DiagnosticCapture;
using testsupport::makeMp3;
using testsupport::runTask;
using testsupport::useNullAudioOutput;

namespace {

// Upper bound for a single wait, in milliseconds. A wait ends as soon as its condition holds, so a
// passing run doesn't spend this time.
constexpr int eventLimitMs = 10'000;
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString desktopId = QStringLiteral("example.quillfen.Quillfen");

// A session bus of the test's own: dbus-daemon with its socket in a temporary folder, ended
// with the test.
class TestBus
{
public:
    bool start(const QString &folder)
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // --nofork keeps the daemon a direct child of m_daemon, so that killing the process ends
        // the bus. --print-address=1 writes the address to standard output, file descriptor 1,
        // where start() reads it.
        m_daemon.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--address=unix:path=") + folder + QStringLiteral("/bus"),
            QStringLiteral("--print-address=1") });
        m_daemon.start();
        if (!m_daemon.waitForStarted(eventLimitMs))
            return false;
        // The printed address doubles as the sign that the bus is listening. Output may arrive in
        // pieces, so the loop waits for a whole line; if the daemon exits or stays silent up to
        // the limit, waitForReadyRead() fails and start() returns false.
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(eventLimitMs))
                return false;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }

    ~TestBus()
    {
        // Also reached when start() failed, where the daemon may not be running. Waiting after
        // kill() lets the process end before its QProcess is destroyed.
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(eventLimitMs);
        }
    }

    // Qt keeps connections by name and hands out the existing one for a name already in use, so
    // each participant needs a name of its own to be a separate peer on the bus.
    [[nodiscard]] QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }
    [[nodiscard]] const QString &address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// What a client on the bus hears from the player.
class BusListener : public QObject
{
    Q_OBJECT

public:
    // One map for each PropertiesChanged signal of the player interface, holding just the
    // properties that signal carried. Tests search the whole list, because changes may be spread
    // over several signals.
    QList<QVariantMap> playerChanges;
    QList<QString> changedInterfaces;
    // Positions from Seeked, in microseconds as MPRIS sends them, while Playback counts in
    // milliseconds: 2'500'000 here is 2'500 there.
    QList<qlonglong> seeks;

Q_SIGNALS:
    void heard();

public Q_SLOTS:
    // The parameter types must match the string in SLOT() and the signal's D-Bus signature, or
    // nothing is delivered. Changes of the object's other interfaces arrive here too, hence the
    // check before the map is stored.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated)
    {
        Q_UNUSED(invalidated);
        changedInterfaces.append(interface);
        if (interface == playerInterface)
            playerChanges.append(changed);
        Q_EMIT heard();
    }

    void seeked(qlonglong position)
    {
        seeks.append(position);
        Q_EMIT heard();
    }
};

// A D-Bus variant's map or object path as Qt D-Bus delivers it to a client.
QVariantMap mapOf(const QVariant &value)
{
    // A container inside a variant arrives as a QDBusArgument that is still to be decoded. A value
    // that is already a map takes the second way, and an invalid one gives an empty map.
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

// Gives an empty string when the metadata has no track id, since an invalid QVariant converts to
// an empty path.
QString trackIdOf(const QVariantMap &metadata)
{
    const QVariant id = metadata.value(QStringLiteral("mpris:trackid"));
    if (id.canConvert<QDBusArgument>()) {
        QDBusObjectPath path;
        id.value<QDBusArgument>() >> path;
        return path.path();
    }
    return id.value<QDBusObjectPath>().path();
}

} // namespace

// QtTest runs the private slots in the order of their declaration, between initTestCase() and
// cleanupTestCase(). A failed check in initTestCase() skips the tests that need its bus and
// server.
class TestMpris : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so the daemon of m_bus ends before this folder with
    // its socket is removed.
    QTemporaryDir m_folder;
    FakeSite m_site { FakeSite::Transport::tls };
    TestBus m_bus;
    QByteArray m_cover = coverPng();

    // A blocking call from the client that lets the app's side run meanwhile (both are in
    // this process and this thread).
    static QDBusMessage call(QDBusConnection &client, const QString &service, const QString &interface,
        const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, mprisObjectPath, interface, method);
        message.setArguments(arguments);
        // BlockWithGui runs the event loop until the reply comes. With QDBus::Block the service,
        // which answers in this same thread, could not run and the call would end in a timeout.
        return client.call(message, QDBus::BlockWithGui, eventLimitMs);
    }

    // An error reply becomes an empty map, from which every value reads as an invalid QVariant.
    static QVariantMap allProperties(QDBusConnection &client, const QString &service, const QString &interface)
    {
        const QDBusMessage reply = call(client, service, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("GetAll"), { interface });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return mapOf(reply.arguments().constFirst());
    }

    static QVariant property(
        QDBusConnection &client, const QString &service, const QString &interface, const QString &name)
    {
        const QDBusMessage reply = call(client, service, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"), { interface, name });
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        // Get wraps its value in a D-Bus variant, and that layer is taken off here. A map inside,
        // such as Metadata, still has to go through mapOf().
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // Debian's command-line MPRIS client on the test's bus; its output, or the failure. It runs
    // while this thread's event loop answers for the app.
    QString playerctl(const QStringList &arguments) const
    {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // This copy of the environment differs from the test's own in the bus address alone, which
        // leads playerctl to the private bus instead of the desktop's.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        client.setProcessEnvironment(environment);
        QSignalSpy finished(&client, &QProcess::finished);
        client.start(QStringLiteral("playerctl"), QStringList { QStringLiteral("--player=quillfen") } + arguments);
        if (!client.waitForStarted(eventLimitMs))
            return QStringLiteral("playerctl (scripts/setup installs it) did not start");
        // The spy's wait() spins the event loop, in which the service answers playerctl's calls.
        // QProcess::waitForFinished() would block this thread and leave the client without an
        // answer.
        if (!finished.wait(eventLimitMs) || client.exitCode() != 0)
            return QStringLiteral("playerctl failed: ") + QString::fromLocal8Bit(client.readAllStandardError());
        return QString::fromLocal8Bit(client.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY2(m_bus.start(m_folder.path()), "dbus-daemon (scripts/setup installs it) did not start");
        useNullAudioOutput();
        FakeSite::trustTestCaOnly();
        QByteArray tone;
        // makeMp3() reports trouble as text, and an empty string means success.
        const QString failure = makeMp3(m_folder.path(), QStringLiteral("tone"), QStringLiteral("6"), &tone);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        FakeResponse ranged = FakeResponse::ok(tone, "audio/mpeg");
        ranged.acceptRanges = true;
        // Both URLs serve the same bytes, so the tests tell the two files apart by URL and
        // metadata, not by sound.
        m_site.serve("/audio/first.mp3", ranged);
        m_site.serve("/audio/second.mp3", ranged);
        QVERIFY(m_site.start());
        setAudioPlayerFactory([] { return createAudioPlayer(); });
    }

    void cleanupTestCase() { setAudioPlayerFactory({}); }

    // A client controls the real player playing a real file, and hears every change.
    void clientReadsAndControlsThePlayer()
    {
        QNetworkDiskCache pictures;
        pictures.setCacheDirectory(m_folder.filePath(QStringLiteral("Bilder")));
        const QUrl coverUrl = m_site.url(QStringLiteral("/cover.png"));
        // Puts the picture into the disk cache under its URL. The site is given no /cover.png to
        // serve, so the art file checked below has to get its bytes from this cache.
        cacheCover(pictures, coverUrl, m_cover, m_cover.size());
        // The controller's callback refers to covers, and covers is given a pointer to pictures,
        // so both are declared before the controller and outlive it.
        CoverFiles covers(&pictures);

        Playback playback;
        int raised = 0;
        // This label is what clients get as xesam:artist further down, while Identity is the bare
        // QUILLFEN.
        MediaSessionController controller(
            playback, QStringLiteral("QUILLFEN (Beispiel-Label)"),
            [&covers](const QUrl &cover) { return covers.fileFor(cover); }, [&raised] { ++raised; });
        std::unique_ptr<MprisService> service
            = MprisService::publish(m_bus.connect(QStringLiteral("app")), controller, desktopId);
        QVERIFY(service);
        QCOMPARE(service->serviceName(), QStringLiteral("org.mpris.MediaPlayer2.quillfen"));
        controller.setSession(service.get());

        // A connection apart from the app's, so calls and signals pass through the daemon as they
        // would for another program.
        QDBusConnection client = m_bus.connect(QStringLiteral("client"));
        QVERIFY(client.isConnected());
        const QString name = service->serviceName();
        BusListener listener;
        // Subscribing before anything plays makes sure that the first change to Playing is heard.
        QVERIFY(client.connect(name, mprisObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), &listener,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(client.connect(
            name, mprisObjectPath, playerInterface, QStringLiteral("Seeked"), &listener, SLOT(seeked(qlonglong))));

        const QVariantMap root = allProperties(client, name, rootInterface);
        QCOMPARE(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("QUILLFEN"));
        QCOMPARE(root.value(QStringLiteral("DesktopEntry")).toString(), desktopId);
        QCOMPARE(root.value(QStringLiteral("CanRaise")), QVariant(true));
        QCOMPARE(root.value(QStringLiteral("CanQuit")), QVariant(false));
        QCOMPARE(root.value(QStringLiteral("HasTrackList")), QVariant(false));
        QCOMPARE(root.value(QStringLiteral("SupportedUriSchemes")).toStringList(), QStringList());
        QCOMPARE(root.value(QStringLiteral("SupportedMimeTypes")).toStringList(), QStringList());

        // With nothing loaded the metadata still carries a track id, the path MPRIS reserves for
        // no track. CanControl is true all the same: it tells whether the player takes commands at
        // all, not whether there is something to play.
        QVariantMap player = allProperties(client, name, playerInterface);
        QCOMPARE(player.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(trackIdOf(mapOf(player.value(QStringLiteral("Metadata")))),
            QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        QCOMPARE(player.value(QStringLiteral("CanPlay")), QVariant(false));
        QCOMPARE(player.value(QStringLiteral("CanControl")), QVariant(true));

        // The user starts the first of two files in the app; both have tracks at 0 and 3 s.
        const QList<Track> tracks { { 0, QStringLiteral("Aufbruch") }, { 3'000, QStringLiteral("Am Fluss") } };
        const AudioItem first { 6'000, QStringLiteral("Erster Teil"), tracks,
            m_site.url(QStringLiteral("/audio/first.mp3")) };
        // This file has no tracks, so it has to appear as a single entry under its own title.
        const AudioItem second { 6'000, QStringLiteral("Zweiter Teil"), {},
            m_site.url(QStringLiteral("/audio/second.mp3")) };
        // The file list sets the order for Next and Previous: the two tracks of first, then
        // second.
        const PlaybackItem item { QStringLiteral("Die lange Reise"), std::nullopt, first, coverUrl, { first, second },
            [] {} };
        runTask(playback.play(item));
        QCOMPARE(playback.state(), AudioPlayerState::playing);

        QTRY_VERIFY_WITH_TIMEOUT(!listener.playerChanges.isEmpty()
                && property(client, name, playerInterface, QStringLiteral("PlaybackStatus"))
                    == QStringLiteral("Playing"),
            eventLimitMs);
        // Get alone would pass even if the signals left the status out, so the recorded ones must
        // contain Playing as well.
        QVERIFY(
            std::any_of(listener.playerChanges.cbegin(), listener.playerChanges.cend(), [](const QVariantMap &change) {
                return change.value(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
            }));
        player = allProperties(client, name, playerInterface);
        const QVariantMap metadata = mapOf(player.value(QStringLiteral("Metadata")));
        // Kept as the reference for later steps: a seek within the track must leave the id as it
        // is, and SetPosition is obeyed when it names this id.
        const QString firstTrack = trackIdOf(metadata);
        QVERIFY(firstTrack.startsWith(QStringLiteral("/org/quillfen/track/")));
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Aufbruch"));
        QCOMPARE(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Die lange Reise"));
        QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
            QStringList { QStringLiteral("QUILLFEN (Beispiel-Label)") });
        // The length of the track, not of the file: from 0 to the second track at 3'000 ms, which
        // is 3'000'000 microseconds.
        QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 3'000'000);
        // Clients get a local file with exactly the cached bytes instead of the cover's web
        // address.
        const QUrl art(metadata.value(QStringLiteral("mpris:artUrl")).toString());
        QVERIFY2(art.isLocalFile(), qPrintable(art.toString()));
        QFile artFile(art.toLocalFile());
        QVERIFY(artFile.open(QIODevice::ReadOnly));
        QCOMPARE(artFile.readAll(), m_cover);
        QCOMPARE(player.value(QStringLiteral("CanPlay")), QVariant(true));
        QCOMPARE(player.value(QStringLiteral("CanPause")), QVariant(true));
        QCOMPARE(player.value(QStringLiteral("CanSeek")), QVariant(true));
        QCOMPARE(player.value(QStringLiteral("CanGoNext")), QVariant(true));
        QCOMPARE(player.value(QStringLiteral("CanGoPrevious")), QVariant(false));
        QTRY_VERIFY_WITH_TIMEOUT(
            property(client, name, playerInterface, QStringLiteral("Position")).toLongLong() > 0, eventLimitMs);

        // A desktop's own client sees the same.
        QCOMPARE(playerctl({ QStringLiteral("metadata"), QStringLiteral("xesam:title") }), QStringLiteral("Aufbruch"));
        QCOMPARE(playerctl({ QStringLiteral("status") }), QStringLiteral("Playing"));

        // PlayPause pauses the real player and plays it again.
        listener.playerChanges.clear();
        QCOMPARE(call(client, name, playerInterface, QStringLiteral("PlayPause")).type(), QDBusMessage::ReplyMessage);
        // The reply says that the call was answered, not that the player has acted, so the state
        // is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::paused, eventLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(listener.playerChanges.cbegin(), listener.playerChanges.cend(),
                                     [](const QVariantMap &change) {
                                         return change.value(QStringLiteral("PlaybackStatus"))
                                             == QStringLiteral("Paused");
                                     }),
            eventLimitMs);
        call(client, name, playerInterface, QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::playing, eventLimitMs);

        // Seek moves within the track and is answered by Seeked with the new place.
        QTRY_VERIFY_WITH_TIMEOUT(!playback.busy(), eventLimitMs);
        // The base for the relative seek, read while nothing is in progress. Below 1'000 ms the
        // target, before + 1'500, stays under 2'500 and so inside the first track, which ends at
        // 3'000.
        const qint64 before = playback.positionMs();
        QVERIFY(before < 1'000);
        call(client, name, playerInterface, QStringLiteral("Seek"), { qlonglong(1'500'000) });
        QTRY_COMPARE_WITH_TIMEOUT(listener.seeks.size(), 1, eventLimitMs);
        // Seeked carries the target in microseconds. With before = 400 the expected value is (400
        // + 1'500) * 1'000 = 1'900'000; playback that runs on between the reading and the seek may
        // shift it by less than 1 ms.
        QVERIFY2(qAbs(listener.seeks.constFirst() - (before + 1'500) * 1'000) < 1'000,
            qPrintable(QString::number(listener.seeks.constFirst())));
        QTRY_VERIFY_WITH_TIMEOUT(!playback.busy(), eventLimitMs);
        // Playback goes on after the seek, so the position has a lower bound here and no exact
        // value.
        QVERIFY(playback.positionMs() >= before + 1'500);
        QCOMPARE(trackIdOf(mapOf(property(client, name, playerInterface, QStringLiteral("Metadata")))), firstTrack);

        // SetPosition for a stale track is ignored; for the current one it seeks there.
        listener.seeks.clear();
        // 200'000 microseconds would be a valid place in the track, so the foreign id is the one
        // reason to ignore this call.
        call(client, name, playerInterface, QStringLiteral("SetPosition"),
            { QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/quillfen/track/999"))), qlonglong(200'000) });
        QVERIFY(!playback.busy());
        call(client, name, playerInterface, QStringLiteral("SetPosition"),
            { QVariant::fromValue(QDBusObjectPath(firstTrack)), qlonglong(2'500'000) });
        // The count of one covers both calls: the stale one must not have added a Seeked, and the
        // value checked next is that of the second call.
        QTRY_COMPARE_WITH_TIMEOUT(listener.seeks.size(), 1, eventLimitMs);
        QCOMPARE(listener.seeks.constFirst(), qlonglong(2'500'000));
        QTRY_VERIFY_WITH_TIMEOUT(!playback.busy(), eventLimitMs);
        QVERIFY(playback.positionMs() >= 2'500);

        // Next leads to the file's second track, then into the second file, each a new track.
        listener.playerChanges.clear();
        call(client, name, playerInterface, QStringLiteral("Next"));
        // Am Fluss begins at 3'000 ms of the same file, so this Next stays inside the file and is
        // still a change of track for the client.
        QTRY_VERIFY_WITH_TIMEOUT(!playback.busy() && playback.positionMs() >= 3'000, eventLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(listener.playerChanges.cbegin(), listener.playerChanges.cend(),
                [&](const QVariantMap &change) {
                    return change.contains(QStringLiteral("Metadata"))
                        && mapOf(change.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title"))
                        == QStringLiteral("Am Fluss");
                }),
            eventLimitMs);
        // Both tracks lie in one file, so the id must depend on the track and not just on the
        // file.
        const QString secondTrack
            = trackIdOf(mapOf(property(client, name, playerInterface, QStringLiteral("Metadata"))));
        QVERIFY(secondTrack != firstTrack);
        QCOMPARE(property(client, name, playerInterface, QStringLiteral("CanGoPrevious")), QVariant(true));

        call(client, name, playerInterface, QStringLiteral("Next"));
        // current() is tested first because this condition is evaluated repeatedly while the file
        // changes.
        QTRY_VERIFY_WITH_TIMEOUT(
            playback.current() && playback.current()->audio.url == second.url && !playback.busy(), eventLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(mapOf(property(client, name, playerInterface, QStringLiteral("Metadata")))
                                      .value(QStringLiteral("xesam:title"))
                                      .toString(),
            QStringLiteral("Zweiter Teil"), eventLimitMs);
        QCOMPARE(property(client, name, playerInterface, QStringLiteral("CanGoNext")), QVariant(false));
        // The list was last cleared before SetPosition, so its one entry comes from there. Neither
        // Next added a Seeked, although both changed the position.
        QVERIFY2(listener.seeks.size() == 1, "a new track is no jump");

        // The client pauses and plays through the same interface.
        QCOMPARE(playerctl({ QStringLiteral("pause") }), QString());
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::paused, eventLimitMs);
        // An empty result means success: playerctl prints nothing for play, and a failure would
        // come back as text.
        QCOMPARE(playerctl({ QStringLiteral("play") }), QString());
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::playing, eventLimitMs);

        // Stop pauses; Raise reaches the window.
        call(client, name, playerInterface, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::paused, eventLimitMs);
        call(client, name, rootInterface, QStringLiteral("Raise"));
        // No waiting here: the callback must have run by the time Raise is answered.
        QCOMPARE(raised, 1);
        QVERIFY(playback.failedFile().isEmpty());
    }

    // The second service asks for the name while the first still holds it. The plain name must be
    // free at the start, so a service destroyed at the end of an earlier test must have given it
    // up.
    void secondInstanceTakesASuffixedName()
    {
        Playback playback;
        MediaSessionController controller(playback, QStringLiteral("Label"), {}, {});
        std::unique_ptr<MprisService> first
            = MprisService::publish(m_bus.connect(QStringLiteral("first")), controller, desktopId);
        std::unique_ptr<MprisService> second
            = MprisService::publish(m_bus.connect(QStringLiteral("second")), controller, desktopId);
        QVERIFY(first && second);
        QCOMPARE(first->serviceName(), QStringLiteral("org.mpris.MediaPlayer2.quillfen"));
        // The process id sets the suffix apart from those of other running instances: with process
        // id 4711 the name ends in quillfen.instance4711.
        QCOMPARE(second->serviceName(),
            QStringLiteral("org.mpris.MediaPlayer2.quillfen.instance%1").arg(QCoreApplication::applicationPid()));
    }

    // Having no session bus is a normal condition: publish() answers with a null pointer, and
    // nothing goes to the Qt log or the captured diagnostics.
    void noBusMeansNoSessionAndNoWord()
    {
        QList<QString> messages;
        // A Qt message handler is a plain function pointer, so the lambda can't capture the local
        // list. It reaches the list through this static pointer.
        static QList<QString> *sink = nullptr;
        sink = &messages;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });
        DiagnosticCapture diagnostics;
        {
            // The inner block ends the controller and the playback while the handler is still in
            // place, so a message from their destructors would count too.
            Playback playback;
            MediaSessionController controller(playback, QStringLiteral("Label"), {}, {});
            // An address of valid form whose socket doesn't exist, so that the connection attempt
            // itself fails.
            const QString missing = QStringLiteral("unix:path=") + m_folder.filePath(QStringLiteral("no-bus-here"));
            QVERIFY(!MprisService::publish(
                QDBusConnection::connectToBus(missing, QStringLiteral("none")), controller, desktopId));

            // A session without a bus address or runtime bus socket: not even an attempt.
            const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            QTemporaryDir runtimeWithoutBus;
            // A session bus is commonly found through a socket named bus in this folder. An empty
            // folder rules that way out, as the unset address rules out the other.
            qputenv("XDG_RUNTIME_DIR", runtimeWithoutBus.path().toLocal8Bit());
            QVERIFY(!sessionBusIfAny().isConnected());
            QVERIFY(!MprisService::publish(sessionBusIfAny(), controller, desktopId));
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            qputenv("XDG_RUNTIME_DIR", runtime);
        }
        qInstallMessageHandler(previous);
        QCOMPARE(messages, QList<QString>());
        QCOMPARE(diagnostics.lines(), QStringList());
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that the D-Bus calls need
// and requires no display.
QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
