/*
 * Tests how listening positions are stored, read back and tied to playback. ListeningPositions
 * keeps one entry per audio URL in a JSON file, and most tests write with one store and read with
 * a second one built on the same path, so that the file and not memory is checked.
 * ListeningRecorder sits between a Playback and a store: it saves as playback moves on and, when
 * built, puts the last file back into the playback. The player is a fake made by a factory that
 * init() installs, so the order of factory first, Playback after it, matters.
 */
#include "audio_player_factory.h"
#include "diagnostic_capture.h"
#include "fake_audio_player.h"
#include "listening_positions.h"
#include "playback.h"
#include "task_runner.h"
#include "test_files.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::DiagnosticCapture;
using testsupport::FakeAudioPlayer;
using testsupport::fileContent;
using testsupport::runTask;
using testsupport::writeTestFile;

namespace {

// Turns the future of a save into a task that runTask can drive. The future is taken by value, so
// the coroutine frame holds its own copy. A failed save comes out of co_await as an exception and
// on through runTask.
QCoro::Task<> completion(QFuture<void> write)
{
    co_await write;
}

// The name serves as title and as file name in the URL, so different names give different entries.
// The second track starts at 120'000 ms, and with the default length of 600'000 ms the finished
// range starts at 595'000 ms.
AudioItem albumFile(const QString &name, std::optional<qint64> durationMs = 600'000)
{
    return AudioItem { durationMs, name, { { 0, QStringLiteral("Anfang") }, { 120'000, QStringLiteral("Mitte") } },
        QUrl(QStringLiteral("https://quillfen.example/audio/") + name + QStringLiteral(".mp3")) };
}

// The item's file list holds the given audio and a second file, "Zwei", so that a list longer than
// one has to survive saving.
PlaybackItem itemFor(const AudioItem &audio)
{
    return PlaybackItem { QStringLiteral("Album „Nacht“"), QStringLiteral("assets/cover.png"), audio,
        QUrl(QStringLiteral("https://quillfen.example/cover.jpg")), { audio, albumFile(QStringLiteral("Zwei")) },
        [] {} };
}

ListeningEntry entryAt(const AudioItem &audio, qint64 positionMs, qint64 usedAtMs)
{
    return ListeningEntry { itemFor(audio), positionMs, -1, audio.durationMs, usedAtMs };
}

// Hidden entries are included so that leftovers with a leading dot are counted too.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

const AudioItem fileA = albumFile(QStringLiteral("A"));
const AudioItem fileB = albumFile(QStringLiteral("B"));

} // namespace

class TestListeningPositions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_file;
    // Not owned, and null until something asks the factory for a player. A test can therefore tell
    // from it whether a player was ever made.
    FakeAudioPlayer *m_fake = nullptr;

private Q_SLOTS:
    // Runs before each test function and each data row, so they all start with an empty folder of
    // their own. The QUILLFEN folder is not created here; the first save has to do that.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_file = m_root->path() + QStringLiteral("/QUILLFEN/Hoerstand.json");
        m_fake = nullptr;
        setAudioPlayerFactory([this] {
            auto player = std::make_unique<FakeAudioPlayer>();
            // Taken before the unique_ptr is handed over; the pointer is valid as long as the new
            // owner keeps the player.
            m_fake = player.get();
            return player;
        });
    }

    // The factory's lambda captures this test object, so it must not stay installed beyond the
    // test.
    void cleanup() { setAudioPlayerFactory({}); }

    // The rule under test: a position less than 5'000 ms from a known end, or exactly that far,
    // starts again at 0. With 60'000 ms the limit is 55'000, so 54'999 is kept and 55'000 becomes
    // 0.
    void resumeRule_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<std::optional<qint64>>("durationMs");
        QTest::addColumn<qint64>("expected");

        QTest::addRow("start") << qint64(0) << std::optional<qint64>(60'000) << qint64(0);
        QTest::addRow("middle") << qint64(30'000) << std::optional<qint64>(60'000) << qint64(30'000);
        QTest::addRow("just over 5 s before the end")
            << qint64(54'999) << std::optional<qint64>(60'000) << qint64(54'999);
        QTest::addRow("5 s before the end is finished") << qint64(55'000) << std::optional<qint64>(60'000) << qint64(0);
        QTest::addRow("at the end") << qint64(60'000) << std::optional<qint64>(60'000) << qint64(0);
        QTest::addRow("past the end") << qint64(61'000) << std::optional<qint64>(60'000) << qint64(0);
        QTest::addRow("unknown duration") << qint64(500'000) << std::optional<qint64>() << qint64(500'000);
        // Taken literally, a length of 0 would put 2'000 past the end and give 0.
        QTest::addRow("duration zero counts as unknown") << qint64(2'000) << std::optional<qint64>(0) << qint64(2'000);
        // 4'000 - 5'000 is negative, so every position in such a short file falls into the
        // finished range.
        QTest::addRow("file shorter than the window") << qint64(1'000) << std::optional<qint64>(4'000) << qint64(0);
        QTest::addRow("negative") << qint64(-5) << std::optional<qint64>(60'000) << qint64(0);
    }

    void resumeRule()
    {
        QFETCH(qint64, positionMs);
        QFETCH(std::optional<qint64>, durationMs);
        QFETCH(qint64, expected);
        QCOMPARE(resumeStartMs(positionMs, durationMs), expected);
    }

    void recordsReadBackNewestFirstWithTheirTrack()
    {
        {
            ListeningPositions store(m_file);
            QVERIFY(store.entries().isEmpty());
            // Building a store and reading from it must not create the file; that is left to the
            // first save.
            QVERIFY(!QFileInfo::exists(m_file));
            runTask(completion(store.record(entryAt(fileA, 150'000, 1'000))));
            runTask(completion(store.record(entryAt(fileB, 10'000, 2'000))));
        }
        // Built after the first store is gone, so whatever it knows comes from the file.
        ListeningPositions reread(m_file);
        QCOMPARE(reread.entries().size(), 2);
        // fileB was recorded last and also has the later use time, 2'000 against 1'000.
        QCOMPARE(reread.last()->url(), fileB.url);
        const ListeningEntry a = *reread.entry(fileA.url);
        QCOMPARE(a.positionMs, 150'000);
        // 150'000 lies past the second track's start at 120'000, hence index 1. For fileB, 10'000
        // lies in the first track, hence 0 below.
        QCOMPARE(a.track, 1);
        QCOMPARE(a.item.audio, fileA);
        QCOMPARE(a.item.albumTitle, QStringLiteral("Album „Nacht“"));
        QCOMPARE(a.item.coverAsset, std::optional<QString>(QStringLiteral("assets/cover.png")));
        QCOMPARE(a.item.cover, std::optional(QUrl(QStringLiteral("https://quillfen.example/cover.jpg"))));
        QCOMPARE(a.item.files.size(), 2);
        QCOMPARE(a.item.files.at(1), albumFile(QStringLiteral("Zwei")));
        QCOMPARE(reread.entry(fileB.url)->track, 0);
        QCOMPARE(reread.resumeFrom(fileA.url), std::optional<qint64>(150'000));
        // A URL that was never recorded gives no position, which is different from position 0.
        QCOMPARE(reread.resumeFrom(QUrl(QStringLiteral("https://quillfen.example/audio/nie.mp3"))), std::nullopt);
    }

    void savesRunInOrderAndAFinishedFileStartsAgain()
    {
        ListeningPositions store(m_file);
        QSignalSpy changed(&store, &ListeningPositions::changed);
        QList<QFuture<void>> writes;
        // Three saves are started without waiting for the one before, so they can overlap unless
        // the store puts them in order.
        writes << store.record(entryAt(fileA, 10'000, 1)) << store.record(entryAt(fileA, 20'000, 2))
               << store.record(entryAt(fileA, 598'000, 3));
        for (const QFuture<void> &write : writes)
            runTask(completion(write));
        // One signal per record, yet a single entry, because the same URL replaces its earlier
        // entry.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(store.entries().size(), 1);
        // Within five seconds of the end: heard to its end, kept at its start.
        QCOMPARE(store.entries().first().positionMs, 0);
        // The entry exists at position 0, but there is nothing to resume, so the answer is empty.
        QCOMPARE(store.resumeFrom(fileA.url), std::nullopt);
        QCOMPARE(ListeningPositions(m_file).entries().first().positionMs, 0);
        // Use time 3 in the file shows that the last save started is also the one whose content
        // stayed.
        QCOMPARE(ListeningPositions(m_file).entries().first().usedAtMs, 3);
    }

    // The rows range from content that is no JSON, through the wrong shape, to well-formed entries
    // with a bad value. One bad entry is enough for the whole file to count as unreadable.
    void brokenFileIsIgnoredWithOneLine_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("not JSON") << QByteArray("files=1");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("array") << QByteArray("[]");
        QTest::addRow("files not a list") << QByteArray("{\"files\":{}}");
        QTest::addRow("entry without audio") << QByteArray("{\"files\":[{\"albumTitle\":\"x\",\"files\":[]}]}");
        QTest::addRow("relative url") << QByteArray(
            "{\"files\":[{\"albumTitle\":\"x\",\"files\":[],\"audio\":{\"url\":\"a.mp3\",\"tracks\":[]}}]}");
        QTest::addRow("negative position")
            << QByteArray("{\"files\":[{\"albumTitle\":\"x\",\"files\":[],\"positionMs\":-1,\"audio\":{\"url\":\"https:"
                          "//q.example/a.mp3\",\"tracks\":[]}}]}");
        // The byte 0xff cannot occur in valid UTF-8.
        QTest::addRow("not UTF-8") << QByteArray("{\"files\":[\xff]}");
    }

    void brokenFileIsIgnoredWithOneLine()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeTestFile(m_file, content));
        // Must exist before the store, or the line logged on reading would be missed.
        DiagnosticCapture log;
        ListeningPositions store(m_file);
        QVERIFY(store.entries().isEmpty());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(QStringLiteral("Hörstand konnte nicht gelesen werden: ")),
            qPrintable(log.lines().first()));

        // A broken file does not block saving: the next record replaces it. The re-read adds no
        // second line to the log, so the new content is readable.
        runTask(completion(store.record(entryAt(fileA, 10'000, 1))));
        QCOMPARE(ListeningPositions(m_file).entries().size(), 1);
        QCOMPARE(log.lines().size(), 1);
    }

    void failedSaveIsLoggedAndTheNextOneWrites()
    {
        // A file where the folder should be.
        QVERIFY(writeTestFile(m_root->path() + QStringLiteral("/QUILLFEN"), "x"));
        DiagnosticCapture log;
        ListeningPositions blocked(m_file);
        bool failed = false;
        try {
            runTask(completion(blocked.record(entryAt(fileA, 10'000, 1))));
        } catch (const std::exception &) {
            // The failure must reach the caller through the future as well as being logged.
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("Hörstand konnte nicht gespeichert werden: ")));

        QVERIFY(QFile::remove(m_root->path() + QStringLiteral("/QUILLFEN")));
        runTask(completion(blocked.record(entryAt(fileB, 20'000, 2))));
        // Two entries, although only the second save succeeded: the entry for fileA stayed in
        // memory and was written along with fileB.
        QCOMPARE(ListeningPositions(m_file).entries().size(), 2);
    }

    void processKilledDuringASaveKeepsTheOldPositions()
    {
        {
            ListeningPositions store(m_file);
            runTask(completion(store.record(entryAt(fileA, 42'000, 1))));
        }
        // Taken before the fork, as the reference for the byte comparison after the child has
        // died.
        const QByteArray before = fileContent(m_file);

        // The kernel kills the child half-way through its write (file size limit, SIGXFSZ).
        const pid_t pid = fork();
        if (pid == 0) {
            // The default action ends the process. With the signal ignored, which a child would
            // inherit, the write would merely return an error.
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small
            {
            };
            getrlimit(RLIMIT_FSIZE, &small);
            // Lowers the soft limit to 512 bytes, and in the child alone, since limits belong to a
            // process. The title of 65'536 characters takes the save far beyond it.
            small.rlim_cur = 512;
            setrlimit(RLIMIT_FSIZE, &small);
            ListeningPositions store(m_file);
            AudioItem big = fileB;
            big.title = QString(64 * 1024, u'x');
            runTask(completion(store.record(entryAt(big, 1'000, 2))));
            // Reached only if the save was not interrupted. The child must not return into the
            // test runner, and _exit also skips the destructors that would remove the folder it
            // shares with the parent. The parent then sees a normal exit and fails.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Proves that the child really died from the size limit; otherwise the checks below would
        // say nothing about an interrupted save.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);

        QCOMPARE(fileContent(m_file), before);
        DiagnosticCapture log;
        ListeningPositions after(m_file);
        // Reading finds no damage, so nothing is logged, in contrast to the broken files above.
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(after.entries().size(), 1);
        QCOMPARE(after.entries().first().positionMs, 42'000);
        // The dead child's temporary folder goes with the next save.
        QCOMPARE(folderEntries(QFileInfo(m_file).absolutePath()).size(), 2);
        runTask(completion(after.record(entryAt(fileB, 1'000, 3))));
        QCOMPARE(folderEntries(QFileInfo(m_file).absolutePath()), QStringList { QStringLiteral("Hoerstand.json") });
    }

    // Walks one playback through each occasion for saving. The order matters, since the counts and
    // positions build on the steps before.
    void recorderSavesWhilePlayingAtPauseSeekEndAndClose()
    {
        Playback playback;
        ListeningPositions store(m_file);
        // Saves every 20 ms during playback, to keep the test short. It is held by pointer so that
        // it can be destroyed before the playback and the store.
        auto recorder = std::make_unique<ListeningRecorder>(playback, store, 20);
        QSignalSpy saved(&store, &ListeningPositions::changed);

        runTask(playback.play(itemFor(fileA), 30'000));
        QCOMPARE(saved.count(), 1); // the start
        QCOMPARE(store.entry(fileA.url)->positionMs, 30'000);

        // While it plays, every interval.
        m_fake->events.positionChanged(std::chrono::milliseconds(31'000));
        QTRY_COMPARE(store.entry(fileA.url)->positionMs, 31'000);
        // The position no longer changes from here on, yet further saves must come, so the
        // interval does not depend on movement.
        const qsizetype whilePlaying = saved.count();
        QTRY_VERIFY(saved.count() > whilePlaying);

        runTask(playback.seek(130'000));
        QCOMPARE(store.entry(fileA.url)->positionMs, 130'000);
        // 130'000 is past the second track's start at 120'000.
        QCOMPARE(store.entry(fileA.url)->track, 1);

        // The same file is already playing, so this call pauses it. In the restart test below the
        // same arguments start a file that is waiting.
        runTask(playback.play(itemFor(fileA), std::nullopt, true));
        QCOMPARE(playback.state(), AudioPlayerState::paused);
        const qsizetype atPause = saved.count();
        QCOMPARE(ListeningPositions(m_file).entry(fileA.url)->positionMs, 130'000);

        // The end of the file: at its start again.
        m_fake->currentState = AudioPlayerState::completed;
        m_fake->events.positionChanged(std::chrono::milliseconds(600'000));
        m_fake->events.stateChanged(AudioPlayerState::completed);
        // Two events but one more save: a position change outside playback does not save by
        // itself.
        QCOMPARE(saved.count(), atPause + 1);
        // 600'000 is in the finished range of this file, so the entry goes back to 0.
        QCOMPARE(ListeningPositions(m_file).entry(fileA.url)->positionMs, 0);

        // Another file, left with the app's close.
        runTask(playback.play(itemFor(fileB), 50'000));
        m_fake->events.positionChanged(std::chrono::milliseconds(50'500));
        // No event loop runs between the position event and this line, so the interval cannot have
        // saved 50'500. The destructor does it, and the file must be written by the time it
        // returns.
        recorder.reset();
        QCOMPARE(ListeningPositions(m_file).last()->url(), fileB.url);
        QCOMPARE(ListeningPositions(m_file).last()->positionMs, 50'500);
    }

    // fileA is recorded last, so it is the one to come back after the restart, while fileB keeps
    // its own position for later.
    void afterARestartTheLastFileWaitsAtItsPositionAndPlaysFromThere()
    {
        {
            ListeningPositions store(m_file);
            runTask(completion(store.record(entryAt(fileB, 20'000, 1))));
            runTask(completion(store.record(entryAt(fileA, 75'000, 2))));
        }
        Playback playback;
        ListeningPositions store(m_file);
        // Building the recorder is what fills the playback from the store; the checks below run
        // without any play call.
        ListeningRecorder recorder(playback, store, 20);

        QVERIFY(playback.current());
        QCOMPARE(playback.current()->audio, fileA);
        QCOMPARE(playback.current()->albumTitle, QStringLiteral("Album „Nacht“"));
        QCOMPARE(playback.file(), fileA.url);
        QCOMPARE(playback.positionMs(), 75'000);
        // No player exists yet, so the length can only come from the saved entry.
        QCOMPARE(playback.durationMs(), std::optional<qint64>(600'000));
        QVERIFY(playback.state() != AudioPlayerState::playing);
        QVERIFY(!m_fake); // nothing asked the player to play

        runTask(playback.play(*playback.current(), std::nullopt, true));
        // The player counts in microseconds: 75'000 ms become 75'000'000.
        QCOMPARE(m_fake->calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::playCall(audioFileKey(fileA.url), 75'000'000) }));
        QCOMPARE(playback.positionMs(), 75'000);

        // Another saved file starts at its own position; a given position wins.
        m_fake->calls.clear();
        // No position is passed, so the saved 20'000 ms of fileB apply. The calls are cleared
        // first because the check looks at the first one.
        runTask(playback.play(itemFor(fileB)));
        QCOMPARE(m_fake->calls.first(), FakeAudioPlayer::playCall(audioFileKey(fileB.url), 20'000'000));
        m_fake->calls.clear();
        // The given 5'000 ms take precedence over the position saved for fileA.
        runTask(playback.play(itemFor(fileA), 5'000));
        QCOMPARE(m_fake->calls.first(), FakeAudioPlayer::playCall(audioFileKey(fileA.url), 5'000'000));
    }
};

QTEST_GUILESS_MAIN(TestListeningPositions)
#include "tst_listening_positions.moc"
