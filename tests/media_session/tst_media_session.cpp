/*
 * Tests what the system's media controls are shown and what their commands do. Pure functions turn
 * a PlaybackSnapshot into session values, a track key or a seek plan, and are checked with tables.
 * CoverFiles is checked against a real disk cache, and MediaSessionController against a Playback
 * with a fake player, with RecordingSession noting what it is told. Throughout, the controls see a
 * single track of a file: positions and lengths count from the track's start, while the playback
 * and the plans count from the start of the file.
 */
#include "audio_player_factory.h"
#include "cover_cache_fixture.h"
#include "cover_files.h"
#include "fake_audio_player.h"
#include "media_session_controller.h"
#include "task_runner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testsupport::FakeAudioPlayer;
using testsupport::runTask;

namespace {

// Titles are numbered from 1, so the tracks of A are "A Teil 1" and "A Teil 2". An empty list of
// starts gives a file without tracks.
AudioItem fileWithTracks(const QString &name, std::optional<qint64> durationMs, QList<qint64> trackStarts)
{
    QList<Track> tracks;
    for (qsizetype i = 0; i < trackStarts.size(); ++i)
        tracks.append(Track { trackStarts[i], QStringLiteral("%1 Teil %2").arg(name).arg(i + 1) });
    return AudioItem { durationMs, name, tracks,
        QUrl(QStringLiteral("https://quillfen.example/audio/") + name + ".mp3") };
}

// Two files: A with tracks at 0 and 60 s (180 s long), B without tracks or known length.
const AudioItem fileA = fileWithTracks(QStringLiteral("A"), 180'000, { 0, 60'000 });
const AudioItem fileB = fileWithTracks(QStringLiteral("B"), std::nullopt, {});

// The file list is the same for either audio: A comes first and B last. That decides whether
// previous and next are possible at a file's edge.
PlaybackItem itemOn(const AudioItem &audio)
{
    return PlaybackItem { QStringLiteral("Die lange Reise"), std::nullopt, audio,
        QUrl(QStringLiteral("https://quillfen.example/cover.jpg")), { fileA, fileB }, [] {} };
}

// The snapshot holds a pointer to the item, so the item must outlive it; the tests pass members,
// not temporaries. The snapshot's own length stays empty, so lengths in the expected values come
// from the item.
PlaybackSnapshot snapshotOf(
    const PlaybackItem *item, qint64 positionMs, AudioPlayerState state = AudioPlayerState::playing, bool busy = false)
{
    return PlaybackSnapshot {
        .current = item, .state = state, .positionMs = positionMs, .durationMs = std::nullopt, .busy = busy
    };
}

// Records what a session is told.
class RecordingSession : public MediaSession
{
public:
    // Every call is appended, so the tests can check how often the session was told something as
    // well as what.
    QList<MediaSessionValues> updates;
    QList<qint64> seeks;

    void update(const MediaSessionValues &values) override { updates.append(values); }
    void seeked(qint64 positionMs) override { seeks.append(positionMs); }
};

} // namespace

Q_DECLARE_METATYPE(MediaSeekPlan)
Q_DECLARE_METATYPE(AudioPlayerState)
Q_DECLARE_METATYPE(MediaSessionStatus)

class TestMediaSession : public QObject
{
    Q_OBJECT

private:
    const PlaybackItem m_onA = itemOn(fileA);
    const PlaybackItem m_onB = itemOn(fileB);
    // A shared slot for the player made last. The factory holds its own reference to it, so the
    // slot exists as long as either side needs it.
    std::shared_ptr<FakeAudioPlayer *> m_player = std::make_shared<FakeAudioPlayer *>(nullptr);

private Q_SLOTS:
    // Installed once for all tests here, before any Playback is built.
    void initTestCase()
    {
        setAudioPlayerFactory([player = m_player] {
            // The raw pointer is noted before ownership passes to the caller; the slot does not
            // keep the player alive.
            auto made = std::make_unique<FakeAudioPlayer>();
            *player = made.get();
            return made;
        });
    }

    void cleanupTestCase() { setAudioPlayerFactory({}); }

    // An empty snapshot must give default values even though an id and a label are passed in, and
    // neither a key nor a plan.
    void nothingCurrentShowsNothingAndAllowsNothing()
    {
        const MediaSessionValues values
            = mediaSessionValues(PlaybackSnapshot {}, mediaTrackId(1), QStringLiteral("Label"), {});
        QCOMPARE(values, MediaSessionValues {});
        QVERIFY(!mediaTrackKey(PlaybackSnapshot {}));
        QCOMPARE(planSeekBy(PlaybackSnapshot {}, 1'000), MediaSeekPlan {});
    }

    void valuesFollowTheBarsTrack_data()
    {
        QTest::addColumn<bool>("onA");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<AudioPlayerState>("state");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<qint64>>("lengthMs");
        QTest::addColumn<qint64>("trackPositionMs");
        QTest::addColumn<MediaSessionStatus>("status");
        QTest::addColumn<bool>("canSeek");
        QTest::addColumn<bool>("canGoPrevious");
        QTest::addColumn<bool>("canGoNext");

        // The first track runs from 0 to 60'000, where the second starts. Nothing comes before it,
        // so previous is off.
        QTest::addRow("first track of the first file")
            << true << qint64(12'000) << AudioPlayerState::playing << false << "A Teil 1"
            << std::optional<qint64>(60'000) << qint64(12'000) << MediaSessionStatus::playing << true << false << true;
        // 90'500 - 60'000 = 30'500 for the position, and 180'000 - 60'000 = 120'000 for the
        // length, since the last track ends with the file.
        QTest::addRow("second track: the position counts from its start")
            << true << qint64(90'500) << AudioPlayerState::paused << false << "A Teil 2"
            << std::optional<qint64>(120'000) << qint64(30'500) << MediaSessionStatus::paused << true << true << true;
        // Being busy switches off previous and next, but seeking stays allowed.
        QTest::addRow("while an operation runs the skips wait, as on the bar")
            << true << qint64(90'500) << AudioPlayerState::playing << true << "A Teil 2"
            << std::optional<qint64>(120'000) << qint64(30'500) << MediaSessionStatus::playing << true << false
            << false;
        // 180'000 - 60'000 = 120'000, so the position equals the track's length. Next stays on
        // because B follows.
        QTest::addRow("a completed file reads as stopped")
            << true << qint64(180'000) << AudioPlayerState::completed << false << "A Teil 2"
            << std::optional<qint64>(120'000) << qint64(120'000) << MediaSessionStatus::stopped << true << true << true;
        // Without tracks the whole file counts as one, titled with the file's name. Previous is on
        // because A comes before B.
        QTest::addRow("last file without a known length: no seek, no next")
            << false << qint64(5'000) << AudioPlayerState::playing << false << "B" << std::optional<qint64>()
            << qint64(5'000) << MediaSessionStatus::playing << false << true << false;
    }

    void valuesFollowTheBarsTrack()
    {
        QFETCH(bool, onA);
        QFETCH(qint64, positionMs);
        QFETCH(AudioPlayerState, state);
        QFETCH(bool, busy);
        const PlaybackItem &item = onA ? m_onA : m_onB;
        const QUrl art = QUrl::fromLocalFile(QStringLiteral("/tmp/cover.jpg"));
        const MediaSessionValues values = mediaSessionValues(
            snapshotOf(&item, positionMs, state, busy), mediaTrackId(7), QStringLiteral("Label"), art);

        // The checks below dereference the track, so a missing one has to end the test here.
        QVERIFY(values.track);
        QCOMPARE(values.track->id, QStringLiteral("/org/quillfen/track/7"));
        QTEST(values.track->title, "title");
        QCOMPARE(values.track->album, QStringLiteral("Die lange Reise"));
        QCOMPARE(values.track->artist, QStringLiteral("Label"));
        QCOMPARE(values.track->artUrl, art);
        QTEST(values.track->lengthMs, "lengthMs");
        QTEST(values.positionMs, "trackPositionMs");
        QTEST(values.status, "status");
        QVERIFY(values.controls.canPlay && values.controls.canPause);
        QTEST(values.controls.canSeek, "canSeek");
        QTEST(values.controls.canGoPrevious, "canGoPrevious");
        QTEST(values.controls.canGoNext, "canGoNext");
    }

    // The key must stay equal up to 59'999 and change at 60'000, which already belongs to the
    // second track. The same position in another file gives another key.
    void trackKeyChangesWithTheTrackOnly()
    {
        QCOMPARE(mediaTrackKey(snapshotOf(&m_onA, 0)), mediaTrackKey(snapshotOf(&m_onA, 59'999)));
        QVERIFY(mediaTrackKey(snapshotOf(&m_onA, 59'999)) != mediaTrackKey(snapshotOf(&m_onA, 60'000)));
        QVERIFY(mediaTrackKey(snapshotOf(&m_onA, 0)) != mediaTrackKey(snapshotOf(&m_onB, 0)));
    }

    void seekPlans_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<qint64>("offsetMs");
        QTest::addColumn<MediaSeekPlan>("plan");

        using Action = MediaSeekPlan::Action;
        // The offset is added to the position in the file: 70'000 + 15'000 = 85'000, still before
        // the end at 180'000.
        QTest::addRow("forward within the second track")
            << qint64(70'000) << qint64(15'000) << MediaSeekPlan { Action::seek, 85'000 };
        // 70'000 - 30'000 = 40'000 would lie in the first track, so the target is raised to
        // 60'000, the start of the current one.
        QTest::addRow("back past the track's start: its start")
            << qint64(70'000) << qint64(-30'000) << MediaSeekPlan { Action::seek, 60'000 };
        // 10'000 + 50'000 = 60'000 is exactly the first track's end. The end does not belong to
        // the track, so the plan is next and carries no position.
        QTest::addRow("to the track's end: the next track")
            << qint64(10'000) << qint64(50'000) << MediaSeekPlan { Action::next, 0 };
        QTest::addRow("one millisecond before the end stays")
            << qint64(10'000) << qint64(49'999) << MediaSeekPlan { Action::seek, 59'999 };
    }

    void seekPlans()
    {
        QFETCH(qint64, positionMs);
        QFETCH(qint64, offsetMs);
        QTEST(planSeekBy(snapshotOf(&m_onA, positionMs), offsetMs), "plan");
    }

    void setPositionPlans_data()
    {
        QTest::addColumn<QString>("requestedId");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<MediaSeekPlan>("plan");

        using Action = MediaSeekPlan::Action;
        const QString current = mediaTrackId(3);
        // The requested position counts from the track's start, the planned one from the file's:
        // 60'000 + 30'000 = 90'000.
        QTest::addRow("inside the current track")
            << current << qint64(30'000) << MediaSeekPlan { Action::seek, 90'000 };
        QTest::addRow("its start") << current << qint64(0) << MediaSeekPlan { Action::seek, 60'000 };
        // The id was given out for another track, so the request is dropped and not applied to the
        // one playing now.
        QTest::addRow("a stale track id") << mediaTrackId(2) << qint64(30'000) << MediaSeekPlan {};
        QTest::addRow("before the start") << current << qint64(-1) << MediaSeekPlan {};
        // The second track is 120'000 long. Its end is already out of range here and, unlike with
        // a relative seek, does not lead to the next track.
        QTest::addRow("at the track's end") << current << qint64(120'000) << MediaSeekPlan {};
    }

    void setPositionPlans()
    {
        QFETCH(QString, requestedId);
        QFETCH(qint64, positionMs);
        QTEST(planSetPosition(snapshotOf(&m_onA, 75'000), mediaTrackId(3), requestedId, positionMs), "plan");
        // The ids match, but B has no known length, so no position can be planned.
        QCOMPARE(planSetPosition(snapshotOf(&m_onB, 1'000), mediaTrackId(3), mediaTrackId(3), 500), MediaSeekPlan {});
    }

    // Only a whole picture from the cache becomes a cover file, written once.
    void coverFilesFromThePictureCache()
    {
        QTemporaryDir folder;
        QNetworkDiskCache cache;
        cache.setCacheDirectory(folder.filePath(QStringLiteral("Bilder")));
        const QByteArray png = testsupport::coverPng();
        const QUrl whole(QStringLiteral("https://quillfen.example/whole.png"));
        const QUrl cut(QStringLiteral("https://quillfen.example/cut.png"));
        const QUrl text(QStringLiteral("https://quillfen.example/text.png"));
        testsupport::cacheCover(cache, whole, png, png.size());
        // Half of the bytes under a head that declares the full length, like a download that broke
        // off.
        testsupport::cacheCover(cache, cut, png.left(png.size() / 2), png.size());
        // The declared 17 bytes are the true length and the head says image/png, so just the
        // content shows that this is no picture.
        testsupport::cacheCover(cache, text, "<html>nope</html>", 17);

        CoverFiles covers(&cache);
        const QUrl file = covers.fileFor(whole);
        QVERIFY(file.isLocalFile());
        QVERIFY(file.toLocalFile().endsWith(QStringLiteral(".png")));
        QFile written(file.toLocalFile());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), png);
        // Asking again for the same cover gives the same file.
        QCOMPARE(covers.fileFor(whole), file);
        QCOMPARE(covers.fileFor(cut), QUrl());
        QCOMPARE(covers.fileFor(text), QUrl());
        QCOMPARE(covers.fileFor(QUrl(QStringLiteral("https://quillfen.example/never-seen.png"))), QUrl());
        // Without a cache there is no cover, and the null pointer must not be followed.
        QCOMPARE(CoverFiles(nullptr).fileFor(whole), QUrl());
    }

    // The controller over a playback: ids, jumps and commands.
    void controllerTellsTracksJumpsAndCarriesOutCommands()
    {
        Playback playback;
        int raised = 0;
        // The cover lookup is replaced by one that builds a path from the file name alone, so no
        // cache or picture is needed.
        MediaSessionController controller(
            playback, QStringLiteral("Label"),
            [](const QUrl &cover) { return QUrl::fromLocalFile(QStringLiteral("/covers/") + cover.fileName()); },
            [&raised] { ++raised; });
        RecordingSession session;
        controller.setSession(&session);
        // A new session is told the current values at once, here without a track because nothing
        // plays yet.
        QCOMPARE(session.updates.size(), 1);
        QVERIFY(!session.updates.last().track);

        runTask(playback.play(m_onA, 10'000));
        QVERIFY(controller.values().track);
        const QString firstId = controller.values().track->id;
        QCOMPARE(controller.values().track->artUrl, QUrl::fromLocalFile(QStringLiteral("/covers/cover.jpg")));
        QCOMPARE(controller.values().status, MediaSessionStatus::playing);
        QVERIFY2(session.seeks.isEmpty(), "a new track is no jump");

        // A seek within the track: same id, one jump to the new place.
        runTask(playback.seek(30'000));
        QCOMPARE(controller.values().track->id, firstId);
        // The id stays while the position leaps, so the session needs an explicit jump to notice.
        // Starting at 10'000 above was none, as it came with a new track.
        QCOMPARE(session.seeks, QList<qint64> { 30'000 });
        QCOMPARE(session.updates.last().positionMs, 30'000);

        // Relative seek from the media controls, by the track's rules.
        controller.seekBy(5'000);
        // The commands return before the playback has carried them out, so the results are waited
        // for.
        QTRY_COMPARE(playback.positionMs(), 35'000);
        QTRY_COMPARE(session.seeks.size(), 2);
        QCOMPARE(session.seeks.last(), 5'000 + 30'000);

        // Next within the file: a new track, and no jump.
        controller.next();
        QTRY_COMPARE(playback.positionMs(), 60'000);
        // Skips are not allowed while an operation runs, so the steps that follow need a playback
        // that is idle again.
        QTRY_VERIFY(!playback.busy());
        const QString secondId = controller.values().track->id;
        QVERIFY(secondId != firstId);
        // The file is at 60'000, the start of the second track, so the track's position is 0.
        QCOMPARE(controller.values().positionMs, 0);
        QCOMPARE(session.seeks.size(), 2);

        // A position for the first track, which no longer plays, is ignored.
        const qsizetype seeksBefore = (*m_player)->calls.size();
        controller.setPosition(firstId, 1'000);
        // The right track, but 200'000 is beyond its length of 120'000.
        controller.setPosition(secondId, 200'000);
        QCOMPARE((*m_player)->calls.size(), seeksBefore);
        controller.setPosition(secondId, 1'000);
        QTRY_COMPARE(playback.positionMs(), 61'000);
        // 60'000 + 1'000 = 61'000 ms, which the player receives in microseconds.
        QCOMPARE((*m_player)->calls.last(), FakeAudioPlayer::seekCall(61'000'000));

        // Pause only pauses, play only plays, stop pauses.
        controller.play();
        QTRY_VERIFY(!playback.busy());
        // Already playing, so play() adds no call and the seek is still the last one.
        QCOMPARE((*m_player)->calls.last(), FakeAudioPlayer::seekCall(61'000'000));
        controller.stop();
        QTRY_COMPARE(playback.state(), AudioPlayerState::paused);
        // After a stop the session shows paused, not stopped, and the place in the file is kept.
        QCOMPARE(controller.values().status, MediaSessionStatus::paused);
        controller.pause();
        QTRY_VERIFY(!playback.busy());
        // Already paused, so pause() must not resume; playPause() below is the command that
        // toggles.
        QCOMPARE((*m_player)->calls.last(), FakeAudioPlayer::pauseCall());
        controller.playPause();
        QTRY_COMPARE(playback.state(), AudioPlayerState::playing);
        QCOMPARE((*m_player)->calls.last(), FakeAudioPlayer::resumeCall());

        // Previous from the second track leads back to the first.
        controller.previous();
        // One second into the second track, previous goes to the start of the first track and not
        // to that of the second.
        QTRY_COMPARE(playback.positionMs(), 0);
        QTRY_VERIFY(!playback.busy());
        QVERIFY(controller.values().track->id != secondId);

        controller.raise();
        QCOMPARE(raised, 1);

        // Without a session nothing is told any more.
        controller.setSession(nullptr);
        const qsizetype updates = session.updates.size();
        runTask(playback.seek(20'000));
        // The playback still seeks, but the detached session receives no further update.
        QCOMPARE(session.updates.size(), updates);
    }
};

QTEST_GUILESS_MAIN(TestMediaSession)
#include "tst_media_session.moc"
