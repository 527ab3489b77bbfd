/*
 * Drives a Playback against a fake audio player that records its calls, can hold or fail an
 * operation, and sends reports as a player would. Playback counts in milliseconds and the player
 * in microseconds, so the expected calls carry three more zeros. init() installs a factory that
 * makes the player and leaves a pointer to it in m_fake; cleanup() removes the factory. The tests
 * check signal counts along with values: an operation is expected to announce its start and its
 * end through changed, and a report from the player to announce itself once. main() runs the track
 * function tests in the same program.
 */
#include "audio_player_factory.h"
#include "diagnostic_capture.h"
#include "fake_audio_player.h"
#include "playback.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTest>

#include <qcorosignal.h>

using std::chrono::microseconds;
using testsupport::DiagnosticCapture;
using testsupport::FakeAudioPlayer;
using testsupport::runTask;

namespace {

// Without a duration the item is one whose length the catalog does not know. The name goes into
// the address, so items with different names are different files.
AudioItem audioFile(const QString &name, std::optional<qint64> durationMs = {})
{
    return AudioItem { durationMs, name, {}, QUrl(QStringLiteral("https://quillfen.example/audio/") + name + ".mp3") };
}

// The album title is what tells two items for the same file apart: startA() uses the default, and
// later calls pass another title to see whether the new item was taken over.
PlaybackItem itemFor(const AudioItem &audio, const QString &albumTitle = QStringLiteral("Album"))
{
    return PlaybackItem { albumTitle, std::nullopt, audio, std::nullopt, { audio }, [] {} };
}

// Three and four minutes: the lengths differ, so a duration left over from the other file would
// show.
const AudioItem fileA = audioFile(QStringLiteral("A"), 180'000);
const AudioItem fileB = audioFile(QStringLiteral("B"), 240'000);

// Every notification of a playback, counted from the spy's creation.
struct Spies
{
    explicit Spies(Playback &playback)
        : changed(&playback, &Playback::changed)
        , file(&playback, &Playback::fileChanged)
        , current(&playback, &Playback::currentChanged)
        , state(&playback, &Playback::stateChanged)
        , position(&playback, &Playback::positionMsChanged)
        , duration(&playback, &Playback::durationMsChanged)
        , busy(&playback, &Playback::busyChanged)
        , failedFile(&playback, &Playback::failedFileChanged)
    { }

    // changed speaks for the whole object, the others for one property each. A first play moves
    // file, current, state, position and duration, yet changed is expected only twice, for its
    // start and its end.
    QSignalSpy changed, file, current, state, position, duration, busy, failedFile;
};

// The form in which the player is expected to get the address. It is made by audioFileKey(), so
// the tests do not depend on what the key looks like.
QString urlText(const AudioItem &audio)
{
    return audioFileKey(audio.url);
}

} // namespace

using Call = FakeAudioPlayer::Call;
// QTest::addColumn and QFETCH pass values through the meta type system, so these two types have to
// be known there.
Q_DECLARE_METATYPE(QList<Call>)
Q_DECLARE_METATYPE(AudioPlayerState)

class TestPlayback : public QObject
{
    Q_OBJECT

private:
    // Not owned: the factory hands the player over to the Playback, and the pointer is good only
    // while that Playback lives.
    FakeAudioPlayer *m_fake = nullptr;
    // Counts the runs of the factory, to show that a player is made late and then used again.
    int m_created = 0;

    // Plays A from its start and brings it into `state` as the player would report it.
    void startA(Playback &playback, AudioPlayerState state)
    {
        runTask(playback.play(itemFor(fileA)));
        QVERIFY(m_fake);
        // The fake's own state and the state Playback has been told are set together, so that both
        // sides agree before the test begins.
        m_fake->currentState = state;
        m_fake->events.stateChanged(state);
        // Drops the play call made here, so that a test finds only the calls it caused itself.
        m_fake->calls.clear();
    }

private Q_SLOTS:
    void init()
    {
        m_fake = nullptr;
        m_created = 0;
        // The factory runs when a Playback first needs a player, not when it is constructed, so
        // m_fake stays null until the first play().
        setAudioPlayerFactory([this] {
            auto player = std::make_unique<FakeAudioPlayer>();
            m_fake = player.get();
            ++m_created;
            return player;
        });
    }

    // The factory refers to this object, so it is not left installed between tests. With an empty
    // one no player can be made, which missingPlayerFailsThePlay() makes use of.
    void cleanup() { setAudioPlayerFactory({}); }

    void firstPlayStartsFresh()
    {
        Playback playback;
        QCOMPARE(m_created, 0);
        Spies spies(playback);
        DiagnosticCapture log;

        runTask(playback.play(itemFor(fileA), 1'234));

        QCOMPARE(m_created, 1);
        // 1,234 ms reach the player as 1,234,000 µs.
        QCOMPARE(m_fake->calls, (QList<Call> { FakeAudioPlayer::playCall(urlText(fileA), 1'234'000) }));
        QVERIFY(playback.current());
        QCOMPARE(playback.current()->audio, fileA);
        QCOMPARE(playback.file(), fileA.url);
        QCOMPARE(playback.state(), AudioPlayerState::playing);
        QCOMPARE(playback.positionMs(), 1'234);
        QCOMPARE(playback.durationMs(), std::optional<qint64>(180'000));
        QVERIFY(!playback.busy());
        QVERIFY(playback.failedFile().isEmpty());
        // Once when the play begins, with busy and the duration set, and once when it is done.
        QCOMPARE(spies.changed.count(), 2);
        QCOMPARE(spies.file.count(), 1);
        QCOMPARE(spies.current.count(), 1);
        QCOMPARE(spies.state.count(), 1);
        QCOMPARE(spies.position.count(), 1);
        QCOMPARE(spies.duration.count(), 1);
        QCOMPARE(spies.busy.count(), 2);
        QCOMPARE(spies.failedFile.count(), 0);
        QVERIFY(log.lines().isEmpty());

        runTask(playback.play(itemFor(fileB)));
        // The second file is played by the same player; the factory is not asked again.
        QCOMPARE(m_created, 1);
    }

    void playOnACurrentFile_data()
    {
        QTest::addColumn<AudioPlayerState>("stateBefore");
        QTest::addColumn<bool>("failedBefore");
        QTest::addColumn<bool>("otherFile");
        // Empty when the call names no place to start; then the toggle flag and the state before
        // decide between pausing, resuming and starting from 0.
        QTest::addColumn<std::optional<qint64>>("startMs");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QList<Call>>("expectedCalls");
        QTest::addColumn<AudioPlayerState>("stateAfter");
        QTest::addColumn<qint64>("positionAfter");

        const auto play
            = [](const AudioItem &audio, qint64 us) { return FakeAudioPlayer::playCall(urlText(audio), us); };
        const Call pause = FakeAudioPlayer::pauseCall();
        const Call resume = FakeAudioPlayer::resumeCall();
        const auto seek = &FakeAudioPlayer::seekCall;
        using S = AudioPlayerState;
        const std::optional<qint64> none;

        // The 7,000 ms come from the position report that the test sends before the call; a pause
        // must leave them alone.
        QTest::addRow("toggle on the playing file pauses")
            << S::playing << false << false << none << true << QList<Call> { pause } << S::paused << qint64(7'000);
        QTest::addRow("toggle on the paused file resumes where it paused")
            << S::paused << false << false << none << true << QList<Call> { resume } << S::playing << qint64(7'000);
        QTest::addRow("toggle on the completed file starts it again from 0")
            << S::completed << false << false << none << true << QList<Call> { play(fileA, 0) } << S::playing
            << qint64(0);
        QTest::addRow("toggle on the stopped file starts it again from 0")
            << S::stopped << false << false << none << true << QList<Call> { play(fileA, 0) } << S::playing
            << qint64(0);
        // The state is that of the resume row, but after a failure the file is started anew: a
        // play call from 0 instead of a resume at 7,000.
        QTest::addRow("toggle on the paused file after a failure starts it afresh")
            << S::paused << true << false << none << true << QList<Call> { play(fileA, 0) } << S::playing << qint64(0);
        // The file is already loaded, so no play call is made, only a seek to 60,000,000 µs. The
        // resume follows even though the file is playing.
        QTest::addRow("a start on the playing file seeks and resumes")
            << S::playing << false << false << std::optional<qint64>(60'000) << false
            << QList<Call> { seek(60'000'000), resume } << S::playing << qint64(60'000);
        // An uneven value, so that rounding to whole seconds anywhere on the way would show.
        QTest::addRow("a start on the paused file seeks and resumes")
            << S::paused << false << false << std::optional<qint64>(120'001) << false
            << QList<Call> { seek(120'001'000), resume } << S::playing << qint64(120'001);
        QTest::addRow("a start on another file starts that file there")
            << S::playing << false << true << std::optional<qint64>(5'000) << false
            << QList<Call> { play(fileB, 5'000'000) } << S::playing << qint64(5'000);
        QTest::addRow("toggle on another file starts it from 0")
            << S::playing << false << true << none << true << QList<Call> { play(fileB, 0) } << S::playing << qint64(0);
    }

    void playOnACurrentFile()
    {
        QFETCH(AudioPlayerState, stateBefore);
        QFETCH(bool, failedBefore);
        QFETCH(bool, otherFile);
        QFETCH(std::optional<qint64>, startMs);
        QFETCH(bool, toggle);
        QFETCH(QList<Call>, expectedCalls);
        QFETCH(AudioPlayerState, stateAfter);
        QFETCH(qint64, positionAfter);

        Playback playback;
        startA(playback, stateBefore);
        // 7,000,999 µs are cut to 7,000 ms. A place other than 0 is needed to tell carrying on
        // from starting again.
        m_fake->events.positionChanged(microseconds(7'000'999));
        QCOMPARE(playback.positionMs(), 7'000);
        // Done before the spies exist, so the one failedFile signal expected below is the clearing
        // of the failure, not its arrival.
        if (failedBefore)
            playback.error(QStringLiteral("Verbindung verloren"));
        Spies spies(playback);

        const AudioItem &target = otherFile ? fileB : fileA;
        runTask(playback.play(itemFor(target, QStringLiteral("Neu")), startMs, toggle));

        QCOMPARE(m_fake->calls, expectedCalls);
        QCOMPARE(playback.state(), stateAfter);
        QCOMPARE(playback.positionMs(), positionAfter);
        QCOMPARE(playback.current()->audio, target);
        QCOMPARE(playback.file(), target.url);
        QCOMPARE(spies.file.count(), otherFile ? 1 : 0);
        // A pause leaves the item in place; every start or resume hands in the new one.
        const bool paused = expectedCalls == QList<Call> { FakeAudioPlayer::pauseCall() };
        QCOMPARE(spies.current.count(), paused ? 0 : 1);
        QCOMPARE(playback.current()->albumTitle, paused ? QStringLiteral("Album") : QStringLiteral("Neu"));
        QCOMPARE(playback.durationMs(), otherFile ? fileB.durationMs : fileA.durationMs);
        QVERIFY(playback.failedFile().isEmpty());
        QCOMPARE(spies.failedFile.count(), failedBefore ? 1 : 0);
        // Start and end of the operation, the same for each row, whether it makes one call to the
        // player or two.
        QCOMPARE(spies.changed.count(), 2);
    }

    void requestsWhileBusyAreDropped()
    {
        Playback playback;
        startA(playback, AudioPlayerState::playing);
        // From here on the fake leaves an operation unfinished until complete() or fail() is
        // called, which keeps the busy window open for the checks.
        m_fake->hold = true;

        // The call runs up to the waiting player before it returns, so busy is already set on the
        // next line.
        auto seeking = playback.seek(90'000);
        QVERIFY(playback.busy());
        QVERIFY(m_fake->waiting());
        Spies spies(playback);

        // These three return at once although the player is held: a request during a running
        // operation is neither queued nor passed on.
        runTask(playback.play(itemFor(fileB)));
        runTask(playback.play(itemFor(fileA), std::nullopt, true));
        runTask(playback.seek(10'000));
        // A position reported during the seek may still be the old one, so it is ignored: the
        // position stays 0 and does not become 3,000.
        m_fake->events.positionChanged(microseconds(3'000'000));
        QCOMPARE(m_fake->calls, QList<Call> { FakeAudioPlayer::seekCall(90'000'000) });
        QCOMPARE(playback.positionMs(), 0);
        QCOMPARE(spies.changed.count(), 0);
        QCOMPARE(spies.position.count(), 0);

        // State and duration reports still count while busy.
        m_fake->events.stateChanged(AudioPlayerState::paused);
        m_fake->events.durationChanged(microseconds(200'000'000));
        QCOMPARE(playback.state(), AudioPlayerState::paused);
        QCOMPARE(playback.durationMs(), std::optional<qint64>(200'000));
        QCOMPARE(spies.changed.count(), 2);

        m_fake->complete();
        runTask(std::move(seeking));
        QVERIFY(!playback.busy());
        QCOMPARE(playback.positionMs(), 90'000);
        // The two reports and the end of the seek. Its start came before the spies, which is also
        // why busy is counted only once.
        QCOMPARE(spies.changed.count(), 3);
        QCOMPARE(spies.busy.count(), 1);

        // After the operation position reports count again.
        m_fake->events.positionChanged(microseconds(90'100'000));
        QCOMPARE(playback.positionMs(), 90'100);
    }

    void busyWindowOfAStart()
    {
        Playback playback;
        startA(playback, AudioPlayerState::playing);
        playback.error(QStringLiteral("Verbindung verloren"));
        m_fake->hold = true;
        Spies spies(playback);

        auto starting = playback.play(itemFor(fileB), 30'000);
        // Cleared before the player is asked, so the failure text goes at once.
        QVERIFY(playback.failedFile().isEmpty());
        QVERIFY(playback.busy());
        // The new duration shows at once, while item and file stay with A until the player has
        // taken B.
        QCOMPARE(playback.durationMs(), fileB.durationMs);
        QCOMPARE(playback.current()->audio, fileA);
        QCOMPARE(playback.file(), fileA.url);
        // Clearing the failure, setting busy and the new duration are announced together.
        QCOMPARE(spies.changed.count(), 1);
        QCOMPARE(spies.busy.count(), 1);

        // The position is 0 already, so only the count below tells that this report was dropped:
        // an accepted one fires changed even when the value stays the same.
        m_fake->events.positionChanged(microseconds(0));
        m_fake->events.stateChanged(AudioPlayerState::stopped);
        m_fake->events.stateChanged(AudioPlayerState::playing);
        QCOMPARE(playback.positionMs(), 0);
        // The start and the two state reports, without the position report.
        QCOMPARE(spies.changed.count(), 3);

        m_fake->complete();
        runTask(std::move(starting));
        QCOMPARE(playback.current()->audio, fileB);
        QCOMPARE(playback.file(), fileB.url);
        QCOMPARE(playback.positionMs(), 30'000);
        QVERIFY(!playback.busy());
        // The end of the start adds the fourth, and only now have item, file and position moved to
        // B.
        QCOMPARE(spies.changed.count(), 4);
        QCOMPARE(spies.file.count(), 1);
    }

    void failures_data()
    {
        QTest::addColumn<AudioPlayerState>("stateBefore");
        QTest::addColumn<bool>("otherFile");
        QTest::addColumn<QString>("failingOperation");
        // The call expected from the second press, once the first one has failed.
        QTest::addColumn<QString>("retryOperation");

        // Every row presses the play/pause button (toggle), then presses it once more.
        QTest::addRow("start of another file")
            << AudioPlayerState::playing << true << QStringLiteral("play") << QStringLiteral("play");
        QTest::addRow("fresh start of the same file")
            << AudioPlayerState::completed << false << QStringLiteral("play") << QStringLiteral("play");
        // The second press does not try to resume again: after the failure the file counts as one
        // to be started anew.
        QTest::addRow("resume") << AudioPlayerState::paused << false << QStringLiteral("resume")
                                << QStringLiteral("play");
        // The player still says it plays, so the button pauses again.
        QTest::addRow("pause") << AudioPlayerState::playing << false << QStringLiteral("pause")
                               << QStringLiteral("pause");
    }

    void failures()
    {
        QFETCH(AudioPlayerState, stateBefore);
        QFETCH(bool, otherFile);
        QFETCH(QString, failingOperation);
        QFETCH(QString, retryOperation);

        Playback playback;
        startA(playback, stateBefore);
        Spies spies(playback);
        DiagnosticCapture log;
        m_fake->hold = true;

        const AudioItem &target = otherFile ? fileB : fileA;
        auto playing = playback.play(itemFor(target, QStringLiteral("Neu")), std::nullopt, true);
        QCOMPARE(m_fake->calls.size(), 1);
        QCOMPARE(m_fake->calls[0].operation, failingOperation);
        // Ends the held operation with this text, which must come out in the log as one line
        // behind the fixed prefix.
        m_fake->fail(QStringLiteral("Not Found, uri = x"));
        runTask(std::move(playing));

        // The file that was asked for is blamed, even when another one was current.
        QCOMPARE(playback.failedFile(), target.url);
        QCOMPARE(spies.failedFile.count(), 1);
        QCOMPARE(log.lines(), QStringList { QStringLiteral("QUILLFEN-Audioplayer: Not Found, uri = x") });
        QVERIFY(!playback.busy());
        // Start and end only; the failure is announced together with the end.
        QCOMPARE(spies.changed.count(), 2);
        // A failure does not touch the state, which stays as the player last reported it.
        QCOMPARE(playback.state(), stateBefore);
        // The file only moves on success.
        QCOMPARE(playback.file(), fileA.url);
        QCOMPARE(spies.file.count(), 0);
        if (otherFile) {
            // After a failed change to another file no item is current, although file() still
            // names A.
            QVERIFY(!playback.current());
            QCOMPARE(spies.current.count(), 1);
        } else {
            // With the same file the old item stays; the one handed in with the failed call is not
            // taken over.
            QCOMPARE(playback.current()->albumTitle, QStringLiteral("Album"));
            QCOMPARE(spies.current.count(), 0);
        }

        m_fake->hold = false;
        m_fake->calls.clear();
        runTask(playback.play(itemFor(target), std::nullopt, true));
        QCOMPARE(m_fake->calls.size(), 1);
        QCOMPARE(m_fake->calls[0].operation, retryOperation);
        QVERIFY(playback.failedFile().isEmpty());
        QCOMPARE(playback.current()->audio, target);
    }

    void missingPlayerFailsThePlay()
    {
        // Takes away the factory that init() installed for this test.
        setAudioPlayerFactory({});
        Playback playback;
        DiagnosticCapture log;

        runTask(playback.play(itemFor(fileA)));

        QCOMPARE(playback.failedFile(), fileA.url);
        QVERIFY(!playback.current());
        QVERIFY(!playback.busy());
        QCOMPARE(log.lines(), QStringList { QStringLiteral("QUILLFEN-Audioplayer: Kein Audioplayer eingerichtet") });

        // The player is made at the next use once a factory is there.
        init();
        // The same Playback recovers without being rebuilt, and this play also clears the failure
        // of the one before.
        runTask(playback.play(itemFor(fileA)));
        QCOMPARE(m_created, 1);
        QCOMPARE(playback.current()->audio, fileA);
        QVERIFY(playback.failedFile().isEmpty());
    }

    void seekMovesWithinTheCurrentFile()
    {
        Playback playback;
        Spies idle(playback);
        // With nothing current a seek does nothing at all: no player is made for it and no signal
        // is sent.
        runTask(playback.seek(1'000));
        QCOMPARE(m_created, 0);
        QCOMPARE(idle.changed.count(), 0);

        startA(playback, AudioPlayerState::paused);
        Spies spies(playback);
        runTask(playback.seek(61'001));
        // Only a seek, without a resume, so a paused file stays paused at its new place. 61,001 ms
        // become 61,001,000 µs.
        QCOMPARE(m_fake->calls, QList<Call> { FakeAudioPlayer::seekCall(61'001'000) });
        QCOMPARE(playback.positionMs(), 61'001);
        QCOMPARE(playback.state(), AudioPlayerState::paused);
        QCOMPARE(spies.changed.count(), 2);
        QCOMPARE(spies.busy.count(), 2);
        QCOMPARE(spies.position.count(), 1);
    }

    void seekFailureGoesToError()
    {
        Playback playback;
        startA(playback, AudioPlayerState::playing);
        m_fake->events.positionChanged(microseconds(4'000'000));
        Spies spies(playback);
        DiagnosticCapture log;
        m_fake->failNext = QStringLiteral("Server does not support seeking.");

        runTask(playback.seek(100'000));

        QCOMPARE(playback.failedFile(), fileA.url);
        // The position changes only once the player has done the seek, so it is still the last one
        // reported and not 100,000.
        QCOMPARE(playback.positionMs(), 4'000);
        QVERIFY(!playback.busy());
        QCOMPARE(log.lines(), QStringList { QStringLiteral("QUILLFEN-Audioplayer: Server does not support seeking.") });
        // One more than a failed play makes: besides the start and the end of the seek, the error
        // is announced on its own.
        QCOMPARE(spies.changed.count(), 3);
        QCOMPARE(playback.current()->audio, fileA);
    }

    void eventErrorMarksTheCurrentFile()
    {
        Playback playback;
        startA(playback, AudioPlayerState::playing);
        Spies spies(playback);
        DiagnosticCapture log;
        m_fake->hold = true;

        auto pausing = playback.play(itemFor(fileA), std::nullopt, true);
        m_fake->events.error(QStringLiteral("Verbindung verloren"));
        // The operation's busy flag is the operation's own.
        QVERIFY(playback.busy());
        QCOMPARE(playback.failedFile(), fileA.url);
        QCOMPARE(log.lines(), QStringList { QStringLiteral("QUILLFEN-Audioplayer: Verbindung verloren") });
        // The start of the pause and the error, which came from the player as an event and not as
        // the result of the pause.
        QCOMPARE(spies.changed.count(), 2);

        m_fake->complete();
        runTask(std::move(pausing));
        QCOMPARE(playback.state(), AudioPlayerState::paused);
        // A failure is cleared when an operation starts, not when it succeeds, so one reported in
        // between outlasts the pause.
        QCOMPARE(playback.failedFile(), fileA.url);
        QCOMPARE(spies.changed.count(), 3);
    }

    void errorWithNothingCurrentBlamesNoFile()
    {
        Playback playback;
        Spies spies(playback);
        DiagnosticCapture log;

        playback.error(AudioPlayerError(QStringLiteral("Gerät fehlt")));

        // Without a current item there is no file to mark, but the error is still logged and
        // announced through changed.
        QVERIFY(playback.failedFile().isEmpty());
        QCOMPARE(spies.failedFile.count(), 0);
        QCOMPARE(spies.changed.count(), 1);
        QCOMPARE(log.lines(), QStringList { QStringLiteral("QUILLFEN-Audioplayer: Gerät fehlt") });
    }

    void durationReports_data()
    {
        QTest::addColumn<std::optional<qint64>>("catalogMs");
        QTest::addColumn<qint64>("reportedUs");
        QTest::addColumn<std::optional<qint64>>("expectedMs");

        const std::optional<qint64> catalog = 180'000;
        QTest::addRow("zero keeps the catalog value") << catalog << qint64(0) << catalog;
        QTest::addRow("negative keeps the catalog value") << catalog << qint64(-1'000) << catalog;
        // 999 µs are cut to 0 ms, and a duration of 0 is treated like no report: the catalog's
        // value stands.
        QTest::addRow("below one ms keeps the catalog value") << catalog << qint64(999) << catalog;
        QTest::addRow("zero keeps no duration") << std::optional<qint64>() << qint64(0) << std::optional<qint64>();
        // 181,500,999 µs give 181,500 ms; the last 999 µs are cut off and not rounded up.
        QTest::addRow("a positive value replaces it, truncated")
            << catalog << qint64(181'500'999) << std::optional<qint64>(181'500);
        // 1,000 µs make 1 ms, the smallest duration that is accepted.
        QTest::addRow("a value where there was none")
            << std::optional<qint64>() << qint64(1'000) << std::optional<qint64>(1);
        QTest::addRow("the same value") << catalog << qint64(180'000'000) << catalog;
    }

    void durationReports()
    {
        QFETCH(std::optional<qint64>, catalogMs);
        QFETCH(qint64, reportedUs);
        QFETCH(std::optional<qint64>, expectedMs);

        Playback playback;
        // The address of A with the row's own catalog duration, which may be empty.
        runTask(playback.play(itemFor(AudioItem { catalogMs, {}, {}, fileA.url })));
        Spies spies(playback);

        m_fake->events.durationChanged(microseconds(reportedUs));

        QCOMPARE(playback.durationMs(), expectedMs);
        // The property signal depends on the value and stays silent when the report changes
        // nothing.
        QCOMPARE(spies.duration.count(), expectedMs == catalogMs ? 0 : 1);
        // changed does not depend on it: it fires for a report that is disregarded as well.
        QCOMPARE(spies.changed.count(), 1);
    }

    void positionReports_data()
    {
        QTest::addColumn<qint64>("reportedUs");
        QTest::addColumn<qint64>("expectedMs");
        QTest::addColumn<int>("propertyNotifications");

        QTest::addRow("truncated to whole ms") << qint64(1'999'999) << qint64(1'999) << 1;
        // Unlike a duration, a position of 0 is a real value. There is no property signal only
        // because the play had started at 0 anyway.
        QTest::addRow("below one ms") << qint64(999) << qint64(0) << 0;
        QTest::addRow("the same position") << qint64(0) << qint64(0) << 0;
    }

    void positionReports()
    {
        QFETCH(qint64, reportedUs);
        QFETCH(qint64, expectedMs);
        QFETCH(int, propertyNotifications);

        Playback playback;
        runTask(playback.play(itemFor(fileA)));
        Spies spies(playback);

        m_fake->events.positionChanged(microseconds(reportedUs));

        QCOMPARE(playback.positionMs(), expectedMs);
        // As with durations, the property signal needs a new value, while changed below comes with
        // the report itself.
        QCOMPARE(spies.position.count(), propertyNotifications);
        QCOMPARE(spies.changed.count(), 1);
    }
};

// Defined in another source of this test program and declared here for main().
int runTrackFunctionTests(int argc, char **argv);

// Written out instead of using QTEST_MAIN, which runs a single test class. The application object
// has to exist before the tests, as signals and coroutines need its event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestPlayback playback;
    const int playbackStatus = QTest::qExec(&playback, argc, argv);
    // The second set runs even if the first has failed. The results are joined bit by bit, so the
    // program returns 0 only if both do; with failures the number is no sum, as 1 and 3 give 3.
    return playbackStatus | runTrackFunctionTests(argc, argv);
}

#include "tst_playback.moc"
