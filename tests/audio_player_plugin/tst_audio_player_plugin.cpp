/*
 * Plays generated MP3 files from a fake TLS site and checks what a listener and the log get to
 * see: state, position, duration, the file blamed for a failure, and the German error lines. Most
 * tests go through Playback, which reports a failure in failedFile() and the log instead of
 * throwing; the ones that need their own start limit, TLS setup or overlapping starts call the
 * player directly and expect an AudioPlayerError. initTestCase() has to run first, since it
 * encodes the files, sets up the routes and installs the player factory. The site is shared by the
 * tests, and its request record serves as proof of loads and range requests.
 */
#include "audio_fixture.h"
#include "audio_player_factory.h"
#include "audio_player_plugin.h"
#include "diagnostic_capture.h"
#include "fake_site.h"
#include "listening_positions.h"
#include "playback.h"
#include "task_runner.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using std::chrono::microseconds;
using testsupport::DiagnosticCapture;
using testsupport::makeMp3;
using testsupport::runTask;
using testsupport::runTaskExpecting;
using testsupport::useNullAudioOutput;

namespace {

// Limits for things that happen within a fraction of a second; reaching one fails the test.
constexpr int eventLimitMs = 10'000;

// The one AudioItem is both the current audio and the only entry of the item's list. Without a
// catalog duration the item carries none, so a duration seen later is not the catalog's.
PlaybackItem itemFor(const QUrl &url, std::optional<qint64> catalogDurationMs = std::nullopt)
{
    const AudioItem audio { catalogDurationMs, std::nullopt, {}, url };
    return PlaybackItem { QStringLiteral("Album"), std::nullopt, audio, std::nullopt, { audio }, [] {} };
}

bool hasRangeRequest(const FakeSite &site, const QByteArray &path)
{
    for (const FakeRequest &request : site.requests()) {
        // "bytes=0-" asks for the whole file from its start and proves no jump, so it is left out.
        // A header such as "bytes=24000-" counts.
        if (request.path == path && request.header("range").startsWith("bytes=")
            && request.header("range") != "bytes=0-")
            return true;
    }
    return false;
}

// Whether the next position report lies just after `ms`: playback runs from there.
bool reportsFrom(Playback &playback, qint64 ms)
{
    // The spy starts counting here, so reports sent before the call do not satisfy the wait.
    QSignalSpy reports(&playback, &Playback::positionMsChanged);
    if (!reports.wait(eventLimitMs)) {
        qWarning() << "no position report";
        return false;
    }
    // The position is read from the playback after the signal, with one second of slack for slow
    // machines. For 2,500 the range is 2,500 to 3,500, so a player that began again at 0 is
    // caught.
    if (playback.positionMs() < ms || playback.positionMs() > ms + 1000) {
        qWarning() << "position report" << playback.positionMs() << "after a start at" << ms;
        return false;
    }
    return true;
}

// The log line of a start or seek at or after the end of a file of about `lengthMs`.
void verifyPastTheEndLine(
    const QString &line, const QString &what, qint64 positionMs, qint64 lengthMs, const QUrl &file)
{
    // The address is escaped because its dots would otherwise match any character. The
    // two-argument arg() fills both places in one pass, so a percent sign in the address is not
    // taken for a placeholder.
    const QRegularExpression pattern(QStringLiteral(
        "^QUILLFEN-Audioplayer: %1 (\\d+) ms liegt nicht vor dem Ende der Datei bei (\\d+) ms, uri = %2$")
                                         .arg(what, QRegularExpression::escape(file.toString())));
    const QRegularExpressionMatch match = pattern.match(line);
    // "$" also matches before a final newline, hence the extra look at where the match ends. A
    // failing check in this helper marks the test as failed but returns only from the helper; the
    // caller runs on.
    QVERIFY2(match.hasMatch() && match.capturedEnd() == line.size(), qPrintable(line));
    QCOMPARE(match.captured(1).toLongLong(), positionMs);
    const qint64 endMs = match.captured(2).toLongLong();
    // The logged end may differ a little from the length reported earlier, but must not lie after
    // the refused position. With a length of 4,000 and a position of 4,000, an end of 3,900 passes
    // and 4,010 fails.
    QVERIFY2(qAbs(endMs - lengthMs) < 150 && endMs <= positionMs, qPrintable(line));
}

} // namespace

class TestAudioPlayerPlugin : public QObject
{
    Q_OBJECT

private:
    // Holds the encoded files and the saved listening position of the restart test, and is deleted
    // along with the test object.
    QTemporaryDir m_folder;
    // Over TLS with the test CA, which the media framework's own fetching would not trust.
    FakeSite m_site { FakeSite::Transport::tls };

    [[nodiscard]] QUrl url(const char *path) const { return m_site.url(QString::fromLatin1(path)); }

private Q_SLOTS:
    // Runs once before the tests; if a check in here fails, Qt Test runs none of them.
    void initTestCase()
    {
        useNullAudioOutput();
        FakeSite::trustTestCaOnly();
        QVERIFY(m_folder.isValid());
        QByteArray tone;
        QByteArray blip;
        // The bytes come back through the last argument, and an empty return value means success.
        // Other tests rely on the lengths: the tone has to last about 4,000 ms and reach past the
        // jumps to 2,500, while the blip has to end quickly.
        const QString toneFailure = makeMp3(m_folder.path(), QStringLiteral("tone"), QStringLiteral("4"), &tone);
        QVERIFY2(toneFailure.isEmpty(), qPrintable(toneFailure));
        const QString blipFailure = makeMp3(m_folder.path(), QStringLiteral("blip"), QStringLiteral("0.5"), &blip);
        QVERIFY2(blipFailure.isEmpty(), qPrintable(blipFailure));

        // Each folder in the paths below stands for one way a server can behave, mostly with the
        // same tone behind it, so a test picks the behaviour by its address.
        FakeResponse ranged = FakeResponse::ok(tone, "audio/mpeg");
        ranged.acceptRanges = true;
        m_site.serve("/ranges/tone.mp3", ranged);
        FakeResponse shortRanged = FakeResponse::ok(blip, "audio/mpeg");
        shortRanged.acceptRanges = true;
        m_site.serve("/ranges/blip.mp3", shortRanged);
        m_site.serve("/whole/tone.mp3", FakeResponse::ok(tone, "audio/mpeg"));
        FakeResponse stream = FakeResponse::ok(tone, "audio/mpeg");
        // A chunked answer carries no Content-Length, so the player cannot learn the size of the
        // file from the headers.
        stream.length = FakeResponse::Length::chunked;
        m_site.serve("/stream/tone.mp3", stream);
        FakeResponse stalled = FakeResponse::ok(tone, "audio/mpeg");
        stalled.stallBeforeHead = true;
        m_site.serve("/stalled/tone.mp3", stalled);
        m_site.serve("/broken/tone.mp3", FakeResponse::withStatus(500, "kaputt"));
        QVERIFY(m_site.start());

        // This player is made with the default arguments. Tests that need another limit or TLS
        // configuration call createAudioPlayer() themselves.
        setAudioPlayerFactory([] { return createAudioPlayer(); });
    }

    void cleanupTestCase() { setAudioPlayerFactory({}); }

    // Runs before each test and each data row, so request counts start at zero. Without it, the
    // check for no requests at all in aSiteOutsideTheTrustSaysSo would see the loads of earlier
    // tests.
    void init() { m_site.clearRequests(); }

    void playsSeeksPausesAndResumes()
    {
        Playback playback;
        QSignalSpy changed(&playback, &Playback::changed);
        // The catalog duration is wrong on purpose: 9,999 is 5,999 away from the real length, far
        // outside the 150 allowed below, so the check cannot pass on the catalog's value.
        const PlaybackItem item = itemFor(url("/ranges/tone.mp3"), 9'999);

        runTask(playback.play(item));
        QVERIFY(playback.failedFile().isEmpty());
        QCOMPARE(playback.state(), AudioPlayerState::playing);
        QCOMPARE(playback.file(), item.audio.url);

        // The player's duration replaces the catalog's.
        QTRY_VERIFY_WITH_TIMEOUT(playback.durationMs() && qAbs(*playback.durationMs() - 4'000) < 150, eventLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(playback.positionMs() >= 200, eventLimitMs);
        // Counted while playing, so the higher count further down shows that progress alone emits
        // changed().
        const qsizetype reports = changed.count();
        QTRY_VERIFY_WITH_TIMEOUT(playback.positionMs() >= 400, eventLimitMs);
        QVERIFY(changed.count() > reports);

        // The exact target is compared as soon as the seek is done; the next report then shows
        // that playback really runs on from there, and the range request that the data was fetched
        // from inside the file.
        runTask(playback.seek(2'500));
        QCOMPARE(playback.positionMs(), 2'500);
        QVERIFY(reportsFrom(playback, 2'500));
        QVERIFY(hasRangeRequest(m_site, "/ranges/tone.mp3"));

        // With no start position and true as the last argument, play() acts like a press on the
        // play button: it pauses a playing item, resumes a paused one, and loads a completed or
        // failed one again.
        runTask(playback.play(item, std::nullopt, true));
        QCOMPARE(playback.state(), AudioPlayerState::paused);
        // Gives a report still under way at the pause time to arrive before the position is noted;
        // after that it must stand still.
        QTest::qWait(150);
        const qint64 pausedAt = playback.positionMs();
        QTest::qWait(300);
        QCOMPARE(playback.positionMs(), pausedAt);

        runTask(playback.play(item, std::nullopt, true));
        QCOMPARE(playback.state(), AudioPlayerState::playing);
        QTRY_VERIFY_WITH_TIMEOUT(playback.positionMs() > pausedAt, eventLimitMs);
        QVERIFY(playback.failedFile().isEmpty());
    }

    void startsInsideTheFile()
    {
        Playback playback;
        runTask(playback.play(itemFor(url("/ranges/tone.mp3")), 1'500));

        QVERIFY(playback.failedFile().isEmpty());
        // The start position is already shown when the start is done, before the first report from
        // the running player.
        QCOMPARE(playback.positionMs(), 1'500);
        QVERIFY(reportsFrom(playback, 1'500));
        QVERIFY(hasRangeRequest(m_site, "/ranges/tone.mp3"));
    }

    void completedFileStartsAgain()
    {
        Playback playback;
        const PlaybackItem item = itemFor(url("/ranges/blip.mp3"));
        runTask(playback.play(item));
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::completed, eventLimitMs);
        // Taken after the first run has ended, so a higher count can only come from the second
        // press loading the file again.
        const int loads = m_site.requestCount("/ranges/blip.mp3");

        runTask(playback.play(item, std::nullopt, true));
        QVERIFY(playback.failedFile().isEmpty());
        QVERIFY(m_site.requestCount("/ranges/blip.mp3") > loads);
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::completed, eventLimitMs);
    }

    void failedStarts_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<std::optional<qint64>>("startMs");
        QTest::addColumn<QString>("reason");

        // This path is never given to serve(), which is what makes the site answer 404.
        QTest::addRow("missing file") << QByteArray("/ranges/missing.mp3") << std::optional<qint64>()
                                      << QStringLiteral("Server antwortet mit HTTP 404");
        QTest::addRow("server failure") << QByteArray("/broken/tone.mp3") << std::optional<qint64>()
                                        << QStringLiteral("Server antwortet mit HTTP 500");
        QTest::addRow("server without range requests, start inside the file") << QByteArray(
            "/whole/tone.mp3") << std::optional<qint64>(1'500) << QStringLiteral("Server does not support seeking.");
        // Plays, but can never reach the start; it must not play on from the beginning.
        QTest::addRow("stream without length, start inside the file") << QByteArray(
            "/stream/tone.mp3") << std::optional<qint64>(1'500) << QStringLiteral("Datei erlaubt keinen Sprung");
    }

    void failedStarts()
    {
        QFETCH(QByteArray, path);
        QFETCH(std::optional<qint64>, startMs);
        QFETCH(QString, reason);

        Playback playback;
        // A working file plays first, so the failing start has something to replace. Afterwards
        // neither the old item nor the failing one may be current, and nothing may go on playing.
        runTask(playback.play(itemFor(url("/ranges/tone.mp3"))));
        // Created after the good start, so that only lines of the failing one are counted.
        DiagnosticCapture log;
        const QUrl failing = m_site.url(QString::fromLatin1(path));

        runTask(playback.play(itemFor(failing), startMs));

        QCOMPARE(playback.failedFile(), failing);
        QVERIFY(!playback.current());
        QVERIFY(!playback.busy());
        const QString line = QStringLiteral("QUILLFEN-Audioplayer: %1, uri = %2").arg(reason, failing.toString());
        QCOMPARE(log.lines(), QStringList { line });
        // The framework's follow-up errors of the same failure neither log nor move the blame.
        QTest::qWait(200);
        // The wait above lets late errors arrive; a second line or another blamed file would show
        // here.
        QCOMPARE(log.lines().size(), 1);
        QCOMPARE(playback.failedFile(), failing);
        QCOMPARE(playback.state(), AudioPlayerState::stopped);
    }

    // A track list that outlasts its recording, or a length the site gives wrongly: the start
    // fails instead of playing the file from its beginning.
    void startsAtOrAfterTheEnd_data()
    {
        QTest::addColumn<qint64>("afterEndMs");
        // The boundary case: a position equal to the length is not before the end and has to be
        // refused as well.
        QTest::addRow("at the end") << qint64(0);
        QTest::addRow("far after the end") << qint64(60'000);
    }

    void startsAtOrAfterTheEnd()
    {
        QFETCH(qint64, afterEndMs);
        Playback playback;
        const PlaybackItem blip = itemFor(url("/ranges/blip.mp3"));
        runTask(playback.play(blip));
        // The length is taken from the player, since an encoded MP3 need not last exactly the half
        // second asked for.
        QTRY_VERIFY_WITH_TIMEOUT(playback.durationMs() && *playback.durationMs() > 0, eventLimitMs);
        const qint64 lengthMs = *playback.durationMs();
        // Makes another file current, so the start below has to load the blip afresh instead of
        // moving within a loaded file.
        runTask(playback.play(itemFor(url("/ranges/tone.mp3"))));
        QVERIFY(playback.failedFile().isEmpty());
        DiagnosticCapture log;

        // With a reported length of 500, the rows start at 500 and at 60,500.
        const qint64 startMs = lengthMs + afterEndMs;
        runTask(playback.play(blip, startMs));

        QCOMPARE(playback.failedFile(), blip.audio.url);
        QVERIFY(!playback.current());
        QVERIFY(!playback.busy());
        QCOMPARE(log.lines().size(), 1);
        verifyPastTheEndLine(log.lines().first(), QStringLiteral("Startposition"), startMs, lengthMs, blip.audio.url);
        // Nothing plays on from the beginning, and the framework's follow-ups stay silent.
        QTest::qWait(300);
        QCOMPARE(playback.state(), AudioPlayerState::stopped);
        QCOMPARE(log.lines().size(), 1);
    }

    // Qt Test finds a test's rows by the name with _data added, so sharing them takes this
    // forwarding function.
    void seeksAtOrAfterTheEnd_data() { startsAtOrAfterTheEnd_data(); }

    void seeksAtOrAfterTheEnd()
    {
        QFETCH(qint64, afterEndMs);
        Playback playback;
        const PlaybackItem item = itemFor(url("/ranges/tone.mp3"));
        runTask(playback.play(item));
        // Waits for a plausible length of the four-second tone, because the target is computed
        // from it.
        QTRY_VERIFY_WITH_TIMEOUT(playback.durationMs() && *playback.durationMs() > 3'000, eventLimitMs);
        const qint64 lengthMs = *playback.durationMs();
        DiagnosticCapture log;

        const qint64 targetMs = lengthMs + afterEndMs;
        runTask(playback.seek(targetMs));

        QCOMPARE(playback.failedFile(), item.audio.url);
        // Unlike a failed start, a failed seek keeps the item current, so the listener can press
        // play again.
        QVERIFY(playback.current());
        QVERIFY(!playback.busy());
        QCOMPARE(log.lines().size(), 1);
        verifyPastTheEndLine(log.lines().first(), QStringLiteral("Sprungziel"), targetMs, lengthMs, item.audio.url);
        // The refused target must not remain as the shown position.
        QVERIFY(playback.positionMs() < lengthMs);
    }

    void seekWithoutRangeRequestsEndsInError()
    {
        Playback playback;
        const PlaybackItem item = itemFor(url("/whole/tone.mp3"));
        runTask(playback.play(item));
        QVERIFY(playback.failedFile().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(playback.positionMs() >= 100, eventLimitMs);
        DiagnosticCapture log;

        runTask(playback.seek(2'500));

        // Waits, because the error may arrive only after the seek task has ended. The stream test
        // below checks at once, since there the seek itself has to report the refusal.
        QTRY_COMPARE_WITH_TIMEOUT(playback.failedFile(), item.audio.url, eventLimitMs);
        QCOMPARE(log.lines(),
            QStringList { QStringLiteral("QUILLFEN-Audioplayer: Server does not support seeking., uri = ")
                + item.audio.url.toString() });
        QTRY_COMPARE_WITH_TIMEOUT(playback.state(), AudioPlayerState::stopped, eventLimitMs);
        QVERIFY(playback.current());
        QTest::qWait(200);
        QCOMPARE(log.lines().size(), 1);

        // The failed file is loaded anew at the next press.
        const int loads = m_site.requestCount("/whole/tone.mp3");
        // On an unfailed item this same call would pause or resume. After the failure it has to
        // fetch the file again, which the request count proves.
        runTask(playback.play(item, std::nullopt, true));
        QVERIFY(playback.failedFile().isEmpty());
        QCOMPARE(playback.state(), AudioPlayerState::playing);
        QVERIFY(m_site.requestCount("/whole/tone.mp3") > loads);
    }

    void seekOnAStreamWithoutLengthEndsInError()
    {
        Playback playback;
        const PlaybackItem item = itemFor(url("/stream/tone.mp3"));
        runTask(playback.play(item));
        QTRY_VERIFY_WITH_TIMEOUT(playback.positionMs() >= 100, eventLimitMs);
        DiagnosticCapture log;

        runTask(playback.seek(2'500));

        QCOMPARE(playback.failedFile(), item.audio.url);
        QCOMPARE(log.lines(),
            QStringList { QStringLiteral("QUILLFEN-Audioplayer: Datei erlaubt keinen Sprung, uri = ")
                + item.audio.url.toString() });
        QVERIFY(!playback.busy());
    }

    void aSiteOutsideTheTrustSaysSo()
    {
        // The system's CA certificates only, as the framework itself would use them.
        QSslConfiguration systemOnly = QSslConfiguration::defaultConfiguration();
        // Changes only this copy; the default configuration that the other tests run with stays as
        // it is.
        systemOnly.setCaCertificates(QSslConfiguration::systemCaCertificates());
        const std::unique_ptr<AudioPlayer> player = createAudioPlayer(audioStartLimit, systemOnly);
        const QString address = url("/ranges/tone.mp3").toString();

        const std::optional<AudioPlayerError> failure
            = runTaskExpecting<AudioPlayerError>(player->play(address, microseconds(0)));

        // The result is empty if no such error was thrown, so this check has to come before
        // failure is dereferenced.
        QVERIFY(failure);
        QVERIFY2(failure->message().startsWith(QStringLiteral("TLS-Verbindung abgelehnt: ")),
            qPrintable(failure->message()));
        // Only the beginning and the end are compared, because the text between them is the reason
        // for the refused connection and can differ between systems.
        QVERIFY2(failure->message().endsWith(QStringLiteral(", uri = ") + address), qPrintable(failure->message()));
        QCOMPARE(player->state(), AudioPlayerState::stopped);
        // The handshake fails before any HTTP request is sent, so the site must not have recorded
        // one.
        QCOMPARE(m_site.requestCount("/ranges/tone.mp3"), 0);
    }

    void aStartThatNeverBeginsGivesUp()
    {
        // The short limit keeps the test quick: the site holds back its answer, so only the limit
        // can end this start.
        const std::unique_ptr<AudioPlayer> player = createAudioPlayer(std::chrono::milliseconds(300));
        const std::optional<AudioPlayerError> failure
            = runTaskExpecting<AudioPlayerError>(player->play(url("/stalled/tone.mp3").toString(), microseconds(0)));
        QVERIFY(failure);
        QVERIFY2(failure->message().startsWith(QStringLiteral("Zeitüberschreitung beim Start der Wiedergabe, uri = ")),
            qPrintable(failure->message()));
        QCOMPARE(player->state(), AudioPlayerState::stopped);
    }

    void aNewStartReplacesOneInFlight()
    {
        const std::unique_ptr<AudioPlayer> player = createAudioPlayer();
        auto first = player->play(url("/ranges/tone.mp3").toString(), microseconds(0));
        // Nothing waits for the first task in between, so this start arrives while the first is
        // unfinished.
        auto second = player->play(url("/ranges/blip.mp3").toString(), microseconds(0));

        const std::optional<AudioPlayerError> replaced = runTaskExpecting<AudioPlayerError>(std::move(first));
        QVERIFY(replaced);
        // The error has to name the replaced file, not the new one, whose own task then ends
        // normally.
        QVERIFY(replaced->message().contains(QLatin1String("/ranges/tone.mp3")));
        runTask(std::move(second));
        QCOMPARE(player->state(), AudioPlayerState::playing);
    }

    void anInvalidAddressFailsAtOnce_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addRow("empty") << QString();
        // The bracket that opens the IPv6 host is never closed, so the address does not parse.
        QTest::addRow("malformed") << QStringLiteral("http://[::1");
    }

    void anInvalidAddressFailsAtOnce()
    {
        QFETCH(QString, address);
        const std::unique_ptr<AudioPlayer> player = createAudioPlayer();
        const std::optional<AudioPlayerError> failure
            = runTaskExpecting<AudioPlayerError>(player->play(address, microseconds(0)));
        QVERIFY(failure);
        // The message repeats the address exactly as it was passed in, even though it is not
        // valid.
        QCOMPARE(failure->message(), QStringLiteral("Ungültige Adresse, uri = ") + address);
        QCOMPARE(player->state(), AudioPlayerState::stopped);
    }

    void aRestartFindsTheFilePausedWhereItWasLeft()
    {
        // Nothing in this test creates the subfolder, so saving has to do that as well.
        const QString file = m_folder.path() + QStringLiteral("/restart/Hoerstand.json");
        const PlaybackItem item = itemFor(url("/ranges/tone.mp3"));
        qint64 pausedAtMs = 0;
        {
            // The inner block plays the part of the first run of the app. The recorder is declared
            // last and so destroyed first, while the playback and the store it was given still
            // exist.
            Playback playback;
            ListeningPositions store(file, 500);
            ListeningRecorder recorder(playback, store, 100);
            runTask(playback.play(item));
            // Far enough in that a restored position cannot be mistaken for a start at the
            // beginning.
            QTRY_VERIFY_WITH_TIMEOUT(playback.positionMs() >= 1'200, eventLimitMs);
            runTask(playback.play(item, std::nullopt, true));
            QCOMPARE(playback.state(), AudioPlayerState::paused);
            QVERIFY(playback.positionMs() >= 1'200);
            // Saved at the pause, as it then stood.
            QCOMPARE(ListeningPositions(file).last()->positionMs, playback.positionMs());
            pausedAtMs = playback.positionMs();
        }

        // The app's state made anew from the data folder.
        Playback playback;
        ListeningPositions store(file, 500);
        ListeningRecorder recorder(playback, store, 100);
        // Nothing has been played on this new playback yet, so the item, position and duration
        // checked here can only come from the saved file. The item had no catalog duration, so the
        // 4,000 is the length the player reported before.
        QVERIFY(playback.current());
        QCOMPARE(playback.file(), item.audio.url);
        QVERIFY(playback.state() != AudioPlayerState::playing);
        QCOMPARE(playback.positionMs(), pausedAtMs);
        QVERIFY(playback.durationMs() && qAbs(*playback.durationMs() - 4'000) < 150);

        // Play goes on from there, from the player's own report.
        runTask(playback.play(*playback.current(), std::nullopt, true));
        QCOMPARE(playback.state(), AudioPlayerState::playing);
        // The argument is read before the wait begins, so the report is measured against the
        // position at this moment.
        QVERIFY(reportsFrom(playback, playback.positionMs()));
        // Allows the player to resume slightly early: after a pause at 1,200, anything from 1,100
        // on passes, while a restart from 0 does not.
        QVERIFY(playback.positionMs() >= pausedAtMs - 100);
        runTask(playback.play(*playback.current(), std::nullopt, true));
    }

    void hostFindsTheRegistrationEntry()
    {
        // The build passes the path of the built plugin in as a string literal. Loading also fails
        // if a library the plugin depends on cannot be found.
        QLibrary library(QStringLiteral(QUILLFEN_AUDIO_PLAYER_PLUGIN_FILE));
        QVERIFY2(library.load(), qPrintable(library.errorString()));
        // resolve() looks up the plain name, so the function has to be exported with C linkage; a
        // mangled C++ name would not be found. It is only looked up, not called.
        QVERIFY(library.resolve("AudioPlayerPluginRegisterWithRegistrar"));
    }
};

// Sets up a QCoreApplication, which gives the waits and network traffic their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestAudioPlayerPlugin)

#include "tst_audio_player_plugin.moc"
