#include "audio_view_support.h"
#include "diagnostic_capture.h"
#include "playback_controls_state.h"
#include "task_runner.h"

#include <QAccessible>
#include <QTest>

using testsupport::audioFile;
using testsupport::FakeAudioPlayer;
using testsupport::QmlScene;
using testsupport::runTask;

namespace {

const AudioItem album = audioFile(QStringLiteral("Album"), 180'000,
    { { 0, QStringLiteral("Anfang") }, { 50'000, QStringLiteral("Mitte") }, { 120'000, QStringLiteral("Schluss") } });
const AudioItem other = audioFile(QStringLiteral("Andere"), 90'000);
const AudioItem unknownLength = audioFile(QStringLiteral("Offen"));

PlaybackItem itemOf(const AudioItem &audio)
{
    return PlaybackItem { QStringLiteral("Album"), std::nullopt, audio, std::nullopt, { album, other }, [] {} };
}

struct Moment
{
    std::optional<AudioItem> current = std::nullopt;
    AudioPlayerState state = AudioPlayerState::playing;
    qint64 positionMs = 0;
    std::optional<qint64> durationMs = std::nullopt;
    bool busy = false;
    QUrl failedFile = {};
    std::optional<double> dragValue = std::nullopt; // seconds
};

// The expected output of one table row. The defaults describe a block at rest: inactive, slider
// disabled at 0, button enabled. Rows name just the fields that differ, so changing a default
// changes what many rows expect.
struct Shown
{
    bool active = false;
    QString playText = {};
    QString timeText = {};
    double sliderTo = 1;
    double sliderValue = 0;
    bool sliderEnabled = false;
    bool playEnabled = true;
    bool failed = false;
};

// A block for `audio` in a page of its own.
const QByteArray blockScene = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillfen.Audio

Item {
    id: root
    property var audio
    property var files

    PlaybackControls {
        objectName: "block"
        x: 24
        y: 24
        width: parent.width - 48
        albumTitle: "Album"
        audio: root.audio
        files: root.files
    }
}
)";

// Converts to the player's unit: the track start 50,000 ms becomes 50,000,000 µs in a recorded
// call.
qint64 us(qint64 ms)
{
    return ms * 1000;
}

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Shown)

class TestPlaybackControls : public QObject
{
    Q_OBJECT

private:
    // Owns everything a test works with. The two pointers below lead into it and are valid only
    // between init and cleanup.
    std::unique_ptr<testsupport::AudioViewWorld> m_world;
    QmlScene *m_scene = nullptr;
    Playback *m_playback = nullptr;

    FakeAudioPlayer &fake() { return m_world->player(); }
    QQuickItem *item(const QString &name) { return m_world->item(name); }
    // QVERIFY returns from this helper and not from the test that called it. A missed click is
    // recorded as a failure, but the calling test runs on.
    void click(const QString &name) { QVERIFY(m_scene->click(item(name))); }

    void showBlockFor(const AudioItem &audio)
    {
        QVERIFY2(m_scene->loadText(blockScene,
                     { { QStringLiteral("audio"), QVariant::fromValue(audio) },
                         { QStringLiteral("files"),
                             QVariant::fromValue(QList<AudioItem> { album, other, unknownLength }) } }),
            qPrintable(m_scene->errors()));
    }

    // Fetches the C++ state object behind the QML block through its property. The value is null if
    // the property holds no such object.
    [[nodiscard]] PlaybackControlsState *block() const
    {
        return m_world->item(QStringLiteral("block"))->property("controlsState").value<PlaybackControlsState *>();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each row of a table, so even
    // the rows start with a new world.
    void init()
    {
        m_world = std::make_unique<testsupport::AudioViewWorld>(QSize(700, 700));
        m_scene = &m_world->scene();
        m_playback = &m_world->playback();
    }

    void cleanup() { m_world.reset(); }

    void values_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<Shown>("expected");
        // The block's file is `album`, 180,000 ms in the catalog.
        QTest::addRow("nothing has played") << Moment {}
                                            << Shown { .playText = QStringLiteral("Abspielen"),
                                                   .timeText = QStringLiteral("0:00 / 3:00"),
                                                   .sliderTo = 180 };
        QTest::addRow("another file plays") << Moment { .current = other, .positionMs = 30'000, .durationMs = 95'000 }
                                            << Shown { .playText = QStringLiteral("Abspielen"),
                                                   .timeText = QStringLiteral("0:00 / 3:00"),
                                                   .sliderTo = 180 };
        QTest::addRow("playing with the player's duration")
            << Moment { .current = album, .positionMs = 65'400, .durationMs = 200'000 }
            << Shown { .active = true,
                   .playText = QStringLiteral("Pause"),
                   .timeText = QStringLiteral("1:05 / 3:20"),
                   .sliderTo = 200,
                   .sliderValue = 65.4,
                   .sliderEnabled = true };
        QTest::addRow("paused") << Moment { .current = album,
            .state = AudioPlayerState::paused,
            .positionMs = 65'400,
            .durationMs = 180'000 }
                                << Shown { .active = true,
                                       .playText = QStringLiteral("Abspielen"),
                                       .timeText = QStringLiteral("1:05 / 3:00"),
                                       .sliderTo = 180,
                                       .sliderValue = 65.4,
                                       .sliderEnabled = true };
        QTest::addRow("a drag is shown rounded, the slider keeps it exact")
            << Moment { .current = album, .positionMs = 10'000, .durationMs = 180'000, .dragValue = 90.0006 }
            << Shown { .active = true,
                   .playText = QStringLiteral("Pause"),
                   .timeText = QStringLiteral("1:30 / 3:00"),
                   .sliderTo = 180,
                   .sliderValue = 90.0006,
                   .sliderEnabled = true };
        QTest::addRow("the slider stays within the file")
            << Moment { .current = album, .positionMs = 190'000, .durationMs = 180'000 }
            << Shown { .active = true,
                   .playText = QStringLiteral("Pause"),
                   .timeText = QStringLiteral("3:10 / 3:00"),
                   .sliderTo = 180,
                   .sliderValue = 180,
                   .sliderEnabled = true };
        QTest::addRow("busy") << Moment { .current = album, .positionMs = 1'000, .durationMs = 180'000, .busy = true }
                              << Shown { .active = true,
                                     .playText = QStringLiteral("Pause"),
                                     .timeText = QStringLiteral("0:01 / 3:00"),
                                     .sliderTo = 180,
                                     .sliderValue = 1.0,
                                     .playEnabled = false };
        QTest::addRow("this file failed") << Moment { .current = other, .failedFile = album.url }
                                          << Shown { .playText = QStringLiteral("Abspielen"),
                                                 .timeText = QStringLiteral("0:00 / 3:00"),
                                                 .sliderTo = 180,
                                                 .failed = true };
        QTest::addRow("another file failed")
            << Moment { .current = album, .positionMs = 0, .durationMs = 180'000, .failedFile = other.url }
            << Shown { .active = true,
                   .playText = QStringLiteral("Pause"),
                   .timeText = QStringLiteral("0:00 / 3:00"),
                   .sliderTo = 180,
                   .sliderEnabled = true };
    }

    void values()
    {
        QFETCH(Moment, moment);
        QFETCH(Shown, expected);
        const std::optional<PlaybackItem> current
            = moment.current ? std::optional(itemOf(*moment.current)) : std::nullopt;
        const PlaybackSnapshot snapshot { .current = current ? &*current : nullptr,
            .state = moment.state,
            .positionMs = moment.positionMs,
            .durationMs = moment.durationMs,
            .busy = moment.busy,
            .failedFile = moment.failedFile };
        const ControlValues values = controlValues(snapshot, album, moment.dragValue);
        QCOMPARE(values.active, expected.active);
        QCOMPARE(values.playText, expected.playText);
        QCOMPARE(values.timeText, expected.timeText);
        QCOMPARE(values.sliderTo, expected.sliderTo);
        QCOMPARE(values.sliderValue, expected.sliderValue);
        QCOMPARE(values.sliderEnabled, expected.sliderEnabled);
        QCOMPARE(values.playEnabled, expected.playEnabled);
        QCOMPARE(values.busy, moment.busy);
        QCOMPARE(values.failed, expected.failed);
    }

    void currentTrackRow_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<int>("row");
        QTest::addRow("inactive") << Moment { .current = other, .positionMs = 130'000 } << -1;
        QTest::addRow("first track") << Moment { .current = album, .positionMs = 49'999 } << 0;
        QTest::addRow("third track from its start") << Moment { .current = album, .positionMs = 120'000 } << 2;
        QTest::addRow("a drag shows where it leads")
            << Moment { .current = album, .positionMs = 0, .dragValue = 60.0 } << 1;
    }

    void currentTrackRow()
    {
        QFETCH(Moment, moment);
        QFETCH(int, row);
        const PlaybackItem current = itemOf(*moment.current);
        const PlaybackSnapshot snapshot { .current = &current, .positionMs = moment.positionMs };
        QCOMPARE(controlValues(snapshot, album, moment.dragValue).currentTrack, row);
    }

    void withoutAnyDurationTheTotalIsMissing()
    {
        const PlaybackItem current = itemOf(unknownLength);
        const PlaybackSnapshot snapshot { .current = &current, .positionMs = 5'000 };
        const ControlValues values = controlValues(snapshot, unknownLength, std::nullopt);
        QCOMPARE(values.durationMs, 0);
        QCOMPARE(values.timeText, QStringLiteral("0:05 / ") + missingTime);
        QCOMPARE(values.sliderTo, 1.0);
        QCOMPARE(values.sliderValue, 1.0);
        QVERIFY(!values.sliderEnabled);
    }

    void trackListIsNumberedFromOne()
    {
        showBlockFor(album);
        QCOMPARE(block()->tracks()->rowCount(), 3);
        // Model rows count from 0, the shown numbers and the object names from 1: row 2 is number
        // 3 and the item "track3". Its start of 120,000 ms reads 2:00.
        const QModelIndex third = block()->tracks()->index(2);
        QCOMPARE(third.data(TrackRowsModel::NumberRole).toInt(), 3);
        QCOMPARE(third.data(TrackRowsModel::TitleRole).toString(), QStringLiteral("Schluss"));
        QCOMPARE(third.data(TrackRowsModel::StartTextRole).toString(), QStringLiteral("2:00"));
        QTRY_VERIFY(m_scene->find(QStringLiteral("track3")));
        QVERIFY(item(QStringLiteral("trackHeading"))->isVisible());
        QCOMPARE(item(QStringLiteral("trackHeading"))->property("text").toString(), QStringLiteral("Trackliste"));
    }

    void aFileWithoutTracksHasNoTrackList()
    {
        showBlockFor(other);
        QVERIFY(!item(QStringLiteral("trackHeading"))->isVisible());
        // The rows must not exist at all, whereas the heading exists and is hidden.
        QVERIFY(!m_scene->find(QStringLiteral("track1")));
    }

    void playButtonStartsTogglesAndResumes()
    {
        showBlockFor(album);
        QQuickItem *button = item(QStringLiteral("playButton"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Abspielen"));
        QVERIFY(m_scene->click(button));
        QVERIFY(m_world->hasPlayer());
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::playCall(album.url.toString(), 0) }));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Pause"));
        QCOMPARE(m_playback->current()->albumTitle, QStringLiteral("Album"));
        QCOMPARE(m_playback->current()->files, (QList<AudioItem> { album, other, unknownLength }));
        QVERIFY(m_playback->current()->openAlbum);
        QVERIFY(m_scene->click(button));
        QCOMPARE(fake().calls.last(), FakeAudioPlayer::pauseCall());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Abspielen"));
        QVERIFY(m_scene->click(button));
        QCOMPARE(fake().calls.last(), FakeAudioPlayer::resumeCall());
    }

    void aPlayerDurationReplacesTheCatalogOne()
    {
        showBlockFor(album);
        QCOMPARE(item(QStringLiteral("timeText"))->property("text").toString(), QStringLiteral("0:00 / 3:00"));
        click(QStringLiteral("playButton"));
        // Sent as the player would send it, in microseconds. 185,000 ms is 3:05 and replaces the
        // 3:00 from the catalog.
        fake().events.durationChanged(std::chrono::microseconds(us(185'000)));
        QCOMPARE(item(QStringLiteral("timeText"))->property("text").toString(), QStringLiteral("0:00 / 3:05"));
    }

    void whileAnotherFilePlaysTheBlockRests()
    {
        showBlockFor(album);
        // Starts the other file directly through playback, 30 seconds in. The block is told
        // nothing by a click and has to stay at rest on its own.
        runTask(m_playback->play(itemOf(other), 30'000));
        QCOMPARE(item(QStringLiteral("playButton"))->property("text").toString(), QStringLiteral("Abspielen"));
        QCOMPARE(item(QStringLiteral("timeText"))->property("text").toString(), QStringLiteral("0:00 / 3:00"));
        QVERIFY(!item(QStringLiteral("slider"))->isEnabled());
    }

    void trackThreeOfThePausedFileSeeksAndResumes()
    {
        showBlockFor(album);
        click(QStringLiteral("playButton"));
        click(QStringLiteral("playButton"));
        QCOMPARE(m_playback->state(), AudioPlayerState::paused);
        fake().calls.clear();
        QTRY_VERIFY(m_scene->find(QStringLiteral("track3")));
        click(QStringLiteral("track3"));
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(120'000)), FakeAudioPlayer::resumeCall() }));
        QCOMPARE(m_playback->state(), AudioPlayerState::playing);
    }

    void trackThreeOfAnInactiveFileStartsItThere()
    {
        showBlockFor(album);
        runTask(m_playback->play(itemOf(other)));
        fake().calls.clear();
        QTRY_VERIFY(m_scene->find(QStringLiteral("track3")));
        click(QStringLiteral("track3"));
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::playCall(album.url.toString(), us(120'000)) }));
        QCOMPARE(m_playback->current()->audio, album);
    }

    void keyboardReachesTheTrackRows()
    {
        showBlockFor(album);
        item(QStringLiteral("playButton"))->forceActiveFocus();
        // The slider of a file that does not play is disabled and left out.
        m_scene->key(Qt::Key_Tab);
        QCOMPARE(m_scene->window().activeFocusItem()->objectName(), QStringLiteral("track1"));
        m_scene->key(Qt::Key_Tab);
        QCOMPARE(m_scene->window().activeFocusItem()->objectName(), QStringLiteral("track2"));
        m_scene->key(Qt::Key_Space);
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::playCall(album.url.toString(), us(50'000)) }));
    }

    void busyLineAndDisabledControlsWhileAnOperationRuns()
    {
        showBlockFor(album);
        QVERIFY(!item(QStringLiteral("busyLine"))->isVisible());
        runTask(m_playback->play(itemOf(other)));
        // Set after the first start has finished, so the operation left open is the one the click
        // begins. Everything up to complete() looks at the block in the middle of that operation.
        fake().hold = true;
        click(QStringLiteral("playButton"));
        QVERIFY(fake().waiting());
        QVERIFY(item(QStringLiteral("busyLine"))->isVisible());
        QVERIFY(!item(QStringLiteral("playButton"))->isEnabled());
        QVERIFY(!item(QStringLiteral("track1"))->isEnabled());
        fake().hold = false;
        fake().complete();
        // The end of the operation may reach the block only through the event loop, so this waits.
        // The rows and the slider are checked after that, when they must be usable again.
        QTRY_VERIFY(!item(QStringLiteral("busyLine"))->isVisible());
        QVERIFY(item(QStringLiteral("track1"))->isEnabled());
        QVERIFY(item(QStringLiteral("slider"))->isEnabled());
    }

    void aFailedStartIsToldOnTheBlockUntilTheNextPlay()
    {
        testsupport::DiagnosticCapture log;
        showBlockFor(album);
        QQuickItem *failure = item(QStringLiteral("failure"));
        QVERIFY(!failure->isVisible());
        runTask(m_playback->play(itemOf(other)));
        fake().failNext = QStringLiteral("kein Netz");
        click(QStringLiteral("playButton"));
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->property("text").toString(),
            QStringLiteral("Die Wiedergabe konnte nicht gestartet oder fortgesetzt werden."));
        QCOMPARE(log.lines(), QStringList { QStringLiteral("QUILLFEN-Audioplayer: kein Netz") });
        click(QStringLiteral("playButton"));
        QVERIFY(!failure->isVisible());
        QCOMPARE(m_playback->current()->audio, album);
    }

    void sliderSeeksOnRelease()
    {
        showBlockFor(album);
        click(QStringLiteral("playButton"));
        fake().calls.clear();
        QQuickItem *slider = item(QStringLiteral("slider"));
        QTRY_VERIFY(slider->isEnabled());
        QQuickWindow *window = slider->window();
        const QPointF from = slider->mapToScene(QPointF(slider->width() * 0.1, slider->height() / 2));
        QPointF to = slider->mapToScene(QPointF(slider->width() + 30, slider->height() / 2));
        to.setX(std::min(to.x(), qreal(window->width() - 1)));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(window, (from + (to - from) * step / 8.0).toPoint());
        QCOMPARE(item(QStringLiteral("timeText"))->property("text").toString(), QStringLiteral("3:00 / 3:00"));
        QVERIFY(fake().calls.isEmpty());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint());
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(180'000)) }));
        QCOMPARE(m_playback->positionMs(), 180'000);
    }

    // The same reading as the now-playing bar's: seconds, and the time spoken out; before the
    // file plays, the slider reads as unavailable, as it is.
    void sliderReadsSecondsIntoTheFile()
    {
        showBlockFor(album);
        QQuickItem *slider = item(QStringLiteral("slider"));
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(readOut && readOut->valueInterface());
        QVERIFY(!slider->isEnabled());
        QVERIFY(readOut->state().disabled);
        click(QStringLiteral("playButton"));
        QTRY_VERIFY(slider->isEnabled());
        QVERIFY(!readOut->state().disabled);
        QCOMPARE(readOut->valueInterface()->maximumValue().toDouble(), 180.0);
        QCOMPARE(readOut->valueInterface()->currentValue().toDouble(), 0.0);
        QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("0:00 von 3:00"));
    }
};

// Creates the GUI application that the windows and the simulated input need.
QTEST_MAIN(TestPlaybackControls)
#include "tst_playback_controls.moc"
