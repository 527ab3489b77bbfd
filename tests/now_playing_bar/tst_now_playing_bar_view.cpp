/*
 * Drives the now-playing bar in a live QML scene and checks what it shows against the calls that
 * reach a fake audio player. Before each test function and data row a fresh world is built around
 * a bar below a page stack. A test usually starts an item, then clicks, drags or presses keys and
 * compares the recorded calls, whose order counts. That call list is shared state: it is emptied
 * after the start, and again between phases that are compared on their own. Positions are
 * milliseconds in playback and microseconds in the player's seek calls.
 */
#include "audio_view_support.h"
#include "now_playing_bar_state.h"
#include "task_runner.h"

#include "assets.h"
#include "errors.h"

#include <QAccessible>
#include <QBuffer>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::audioFile;
using testsupport::FakeAudioPlayer;
using testsupport::pictureGaveUp;
using testsupport::QmlScene;
using testsupport::runTask;

namespace {

// The bar below a page stack, as the shell places it.
const QByteArray shellScene = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Audio

Item {
    id: root

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        StackView {
            id: stack
            objectName: "stack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            initialItem: Page {
                objectName: "home"
                TextField { objectName: "field"; width: 200 }
            }
        }

        NowPlayingBar {
            objectName: "bar"
            Layout.fillWidth: true
        }
    }

    Component {
        id: otherPage
        Page { objectName: "other" }
    }

    function pushOther() { stack.push(otherPage) }
    function popOther() { stack.pop() }
}
)";

// Two albums of two tracks each.
const AudioItem sideA = audioFile(
    QStringLiteral("SeiteA"), 180'000, { { 0, QStringLiteral("A eins") }, { 60'000, QStringLiteral("A zwei") } });
// Both sides break at 60,000 ms, so a position alone does not tell which side plays; the tests
// look at the titles or the audio file for that.
const AudioItem sideB = audioFile(
    QStringLiteral("SeiteB"), 400'000, { { 0, QStringLiteral("B eins") }, { 60'000, QStringLiteral("B zwei") } });

// The album list holds both sides whichever one is played. That is what lets a skip past the last
// track of side A go on into side B.
PlaybackItem itemOf(
    const AudioItem &audio, std::function<void()> openAlbum = [] {})
{
    return PlaybackItem { QStringLiteral("Doppelalbum"), std::nullopt, audio, std::nullopt, { sideA, sideB },
        std::move(openAlbum) };
}

// Turns playback milliseconds into the player's unit: 60,000 ms become 60,000,000.
qint64 us(qint64 ms)
{
    return ms * 1000;
}

// A key without text, such as a media key, pressed and let go.
void pressKey(QWindow *window, Qt::Key key)
{
    // The empty text is passed explicitly, so a focused text field gets a key event with nothing
    // to insert.
    QTest::sendKeyEvent(QTest::Press, window, key, QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, window, key, QString(), Qt::NoModifier);
}

} // namespace

class TestNowPlayingBarView : public QObject
{
    Q_OBJECT

private:
    // Owns the scene, the playback and the fake player. The two bare pointers below lead into it
    // and are valid only between init and cleanup.
    std::unique_ptr<testsupport::AudioViewWorld> m_world;
    QmlScene *m_scene = nullptr;
    Playback *m_playback = nullptr;
    // Where the covers given as files lie.
    QTemporaryDir m_covers;

    FakeAudioPlayer &fake() { return m_world->player(); }
    QQuickItem *bar() { return item("bar"); }
    // Looks the item up by object name on each call, so a renamed objectName in the QML shows up
    // here.
    QQuickItem *item(const char *name) { return m_world->item(QString::fromLatin1(name)); }
    bool enabled(const char *name) { return item(name)->isEnabled(); }
    // QVERIFY returns only from the function it stands in: a missed click marks the test as
    // failed, but the caller still runs on to its next line.
    void click(const char *name) { QVERIFY(m_scene->click(item(name))); }

    // Plays the item and waits until the shown bar is laid out.
    void start(const PlaybackItem &item, qint64 startMs)
    {
        // The item has to be playing before the layout is awaited, since the bar has no height
        // while nothing plays.
        runTask(m_playback->play(item, startMs));
        // Drops the calls made by the start itself, so later comparisons hold only what the test
        // caused.
        fake().calls.clear();
        // The parameter hides the method of the same name, hence this->item.
        QTRY_VERIFY(bar()->width() > 0 && this->item("timeRow")->width() > 0);
    }

private Q_SLOTS:
    void init()
    {
        // The picture policy is given the cover folder's path here. The folder belongs to the test
        // object and outlives each world, so a test can still write pictures into it later.
        m_world = std::make_unique<testsupport::AudioViewWorld>(
            QSize(1000, 600), testsupport::appPolicyWithPictureFolder(m_covers.path()));
        m_scene = &m_world->scene();
        m_playback = &m_world->playback();
        // On failure the QML errors are printed, as a scene that did not load would otherwise only
        // show as missing items.
        QVERIFY2(m_scene->loadText(shellScene), qPrintable(m_scene->errors()));
    }

    // QtTest calls this after a failed test too, so playback and recorded calls do not carry over
    // into the next one.
    void cleanup() { m_world.reset(); }

    // Nor is it in the accessibility tree: screen readers meet its controls once it shows.
    void takesNoSpaceWhileNothingPlays()
    {
        const QStringList controls { QStringLiteral("Album öffnen"), QStringLiteral("Vorheriger Titel"),
            QStringLiteral("Nächster Titel"), QStringLiteral("Position im Titel") };
        // Counts how many of the four names are in the accessibility tree at the moment of the
        // call: none before the start, all four after it.
        const auto reachable = [&] {
            const QStringList names = m_scene->accessibleNames();
            return std::count_if(
                controls.begin(), controls.end(), [&](const QString &name) { return names.contains(name); });
        };
        QVERIFY(!bar()->isVisible());
        QCOMPARE(bar()->height(), 0.0);
        QCOMPARE(reachable(), 0);
        start(itemOf(sideA), 0);
        QTRY_VERIFY(bar()->isVisible());
        QCOMPARE(reachable(), controls.size());
        QVERIFY(bar()->height() >= 48);
        QCOMPARE(item("title")->property("text").toString(), QStringLiteral("A eins"));
        QCOMPARE(item("albumTitle")->property("text").toString(), QStringLiteral("Doppelalbum"));
    }

    void skipsAreEnabledUpToTheFirstAndLastTrack()
    {
        start(itemOf(sideA), 0);
        // At the first track of the first side there is nothing to go back to.
        QVERIFY(!enabled("previous"));
        QVERIFY(enabled("next"));

        // The second track lies in the same file, so the skip is a seek to its start followed by a
        // resume, not a new play call.
        click("next");
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(60'000)), FakeAudioPlayer::resumeCall() }));
        QCOMPARE(item("title")->property("text").toString(), QStringLiteral("A zwei"));
        QVERIFY(enabled("previous"));

        fake().calls.clear();
        // Side A has no third track, so this skip opens side B from 0. The album title stays while
        // the audio file changes.
        click("next");
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::playCall(sideB.url.toString(), 0) }));
        QCOMPARE(m_playback->current()->audio, sideB);
        QCOMPARE(m_playback->current()->albumTitle, QStringLiteral("Doppelalbum"));

        // Third skip: now at 60,000 ms within side B, the last track of the last side, so only the
        // way back is left. The position counts from the start of the file, not of the track.
        click("next");
        QCOMPARE(m_playback->positionMs(), 60'000);
        QVERIFY(!enabled("next"));
        QVERIFY(enabled("previous"));

        // While an operation runs both are off.
        fake().hold = true;
        // The hold is set before the click, so the skip stays unfinished and the disabled controls
        // can be seen.
        click("previous");
        QVERIFY(fake().waiting());
        QVERIFY(!enabled("previous"));
        QVERIFY(!enabled("next"));
        QVERIFY(!enabled("playPause"));
        QVERIFY(!enabled("slider"));
        // The hold is lifted before the waiting call completes, because a skip is a seek and then
        // a resume, and the second call must get through as well.
        fake().hold = false;
        fake().complete();
        QTRY_VERIFY(enabled("previous"));
        QVERIFY(enabled("next"));
        // From the very start of the second track, previous leads to the first track of the same
        // side, at 0.
        QCOMPARE(m_playback->positionMs(), 0);
    }

    void playPauseNamesWhatItDoes()
    {
        start(itemOf(sideA), 0);
        auto *state = bar()->property("barState").value<NowPlayingBarState *>();
        // The conversion gives null if the property is missing or holds another type, so this
        // check comes before the first use.
        QVERIFY(state);
        // The text names what a press would do, not the present state: while the item plays it
        // offers the pause.
        QCOMPARE(state->playPauseText(), QStringLiteral("Pausieren"));
        click("playPause");
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::pauseCall() }));
        QCOMPARE(state->playPauseText(), QStringLiteral("Abspielen"));
        click("playPause");
        // The list was not cleared after the pause, so only its last entry is compared.
        QCOMPARE(fake().calls.last(), FakeAudioPlayer::resumeCall());
        QCOMPARE(state->playPauseText(), QStringLiteral("Pausieren"));
    }

    // A drag only previews: the seek is sent on release. The track is 180,000 ms long, and the far
    // right maps to 179,999, which is 239,999 in the file. One millisecond more would be the end
    // of the track.
    void dragToTheFarRightSeeksOneMillisecondBeforeTheTrackEnds()
    {
        // The second track of side B runs from 60,000 to 240,000 ms when side B is 240 s long.
        const AudioItem side = audioFile(QStringLiteral("Lang"), 240'000,
            { { 0, QStringLiteral("Vorspiel") }, { 60'000, QStringLiteral("Hauptteil") } });
        start(PlaybackItem { QStringLiteral("Lang"), std::nullopt, side, std::nullopt, { side }, [] {} }, 90'000);
        QQuickItem *slider = item("slider");
        QTRY_VERIFY(slider->isEnabled());
        QQuickWindow *window = slider->window();
        // The press lands at three tenths of the slider's width, while playback stands at 30,000
        // of 180,000 ms, a sixth of the way.
        const QPointF left = slider->mapToScene(QPointF(slider->width() * 0.3, slider->height() / 2));
        QPointF beyond = slider->mapToScene(QPointF(slider->width() + 40, slider->height() / 2));
        // Aims 40 pixels past the slider's end but stays on the window's last column at most, so
        // the mouse events fall inside the window.
        beyond.setX(std::min(beyond.x(), qreal(window->width() - 1)));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, left.toPoint());
        // Moves in ten even steps, the last one exactly on the end point, so the slider sees a
        // continuous drag and not one jump.
        for (int step = 1; step <= 10; ++step) {
            const QPointF at = left + (beyond - left) * step / 10.0;
            QTest::mouseMove(window, at.toPoint());
        }
        QCOMPARE(item("title")->property("text").toString(), QStringLiteral("Hauptteil"));
        // No seek may have been sent while the button is still held down.
        QVERIFY(fake().calls.isEmpty());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, beyond.toPoint());
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(60'000 + 179'999)) }));
        QCOMPARE(m_playback->positionMs(), 60'000 + 179'999);
        // Waits for the drag to end before the elapsed time is read. 179,999 ms show as 2:59,
        // since the started second is dropped.
        QTRY_VERIFY(!bar()->property("barState").value<NowPlayingBarState *>()->dragging());
        QCOMPARE(item("elapsed")->property("text").toString(), QStringLiteral("2:59"));
    }

    // Screen readers hear the slider in seconds into the track, with the time spoken out.
    void sliderReadsSecondsIntoTheTrack()
    {
        const AudioItem side = audioFile(QStringLiteral("Lang"), 245'000,
            { { 0, QStringLiteral("Vorspiel") }, { 60'000, QStringLiteral("Hauptteil") } });
        // 72,400 ms in the file are 12,400 ms into the second track, so the value is 12.4. The
        // track runs from 60,000 to 245,000 ms, which gives a maximum of 185 seconds, spoken as
        // 3:05.
        start(PlaybackItem { QStringLiteral("Lang"), std::nullopt, side, std::nullopt, { side }, [] {} }, 72'400);
        QQuickItem *slider = item("slider");
        QTRY_VERIFY(slider->isEnabled());
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(slider);
        QVERIFY(readOut && readOut->valueInterface());
        QCOMPARE(readOut->role(), QAccessible::Slider);
        QCOMPARE(readOut->valueInterface()->minimumValue().toDouble(), 0.0);
        QCOMPARE(readOut->valueInterface()->maximumValue().toDouble(), 185.0);
        QCOMPARE(readOut->valueInterface()->currentValue().toDouble(), 12.4);
        QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("0:12 von 3:05"));
    }

    void twoRowsBelowSevenHundredPixels_data()
    {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("oneRow");
        // The two rows sit on either side of the limit: 699 still breaks into two rows, 700 is the
        // first width with one.
        QTest::addRow("699") << 699 << false;
        QTest::addRow("700") << 700 << true;
    }

    void twoRowsBelowSevenHundredPixels()
    {
        QFETCH(int, contentWidth);
        QFETCH(bool, oneRow);
        start(itemOf(sideA), 0);
        // The limit applies to the width between the side margins. Both margins are added to the
        // window, so that exactly contentWidth remains for the controls.
        const qreal margins = 2 * bar()->property("sideMargin").toReal();
        m_scene->resize(QSize(contentWidth + int(margins), 600));
        QTRY_COMPARE(bar()->width(), contentWidth + margins);
        QTRY_COMPARE(bar()->property("oneRow").toBool(), oneRow);
        QQuickItem *album = item("albumArea");
        QQuickItem *time = item("timeRow");
        // Both boxes are mapped to scene coordinates, so their edges can be compared whatever
        // parents the items have.
        const QRectF albumBox = album->mapRectToScene(album->boundingRect());
        // The time row may not have its size yet after the switch, and an empty box would make the
        // comparisons below meaningless.
        QTRY_VERIFY(!time->mapRectToScene(time->boundingRect()).isEmpty());
        const QRectF timeBox = time->mapRectToScene(time->boundingRect());
        if (oneRow) {
            QVERIFY2(timeBox.left() >= albumBox.right(), "the time row stands beside the album area");
            QVERIFY(timeBox.top() < albumBox.bottom());
            QVERIFY(item("next")->mapToScene(QPointF()).x() < timeBox.left());
        } else {
            QVERIFY2(timeBox.top() >= albumBox.bottom(), "the time row stands below the album area");
            // In two rows the skip buttons stay beside the album area and only the time row moves
            // down. One pixel of tolerance allows for touching edges.
            QVERIFY(item("next")->mapToScene(QPointF()).x() > albumBox.right() - 1);
        }
        QVERIFY2(timeBox.right() <= bar()->width(), "the time row ends inside the bar");
    }

    void staysWhileTheUserMovesBetweenPages()
    {
        start(itemOf(sideA), 0);
        // Keeps the pointer to compare it after the page changes: the same item must still be
        // there, not a newly made bar.
        QQuickItem *shown = bar();
        QTRY_VERIFY(shown->isVisible());
        const qreal height = shown->height();
        QMetaObject::invokeMethod(m_scene->root(), "pushOther");
        QTRY_VERIFY(m_scene->find(QStringLiteral("other")));
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->height(), height);
        QMetaObject::invokeMethod(m_scene->root(), "popOther");
        // The stack destroys a page it made from a component once it is popped, but not at once,
        // so the lookup is repeated until it finds nothing.
        QTRY_VERIFY(!m_scene->find(QStringLiteral("other")));
        QCOMPARE(bar(), shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(item("title")->property("text").toString(), QStringLiteral("A eins"));
    }

    void coverRules_data()
    {
        // cover is a file name in the cover folder and asset is an asset key, each empty if not
        // given. source is what the bar should ask for, and picture tells whether a picture is
        // shown in the end.
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("asset");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("picture");
        // With both given, the cover wins over the asset.
        QTest::addRow("the network picture") << QStringLiteral("cover.png") << QStringLiteral("assets/images/buch.png")
                                             << QStringLiteral("cover.png") << true;
        QTest::addRow("the asset picture without a network one")
            << QString() << QStringLiteral("assets/images/buch.png")
            << QStringLiteral("image://asset/assets/images/buch.png") << true;
        QTest::addRow("the album symbol without either") << QString() << QString() << QString() << false;
        // No file of this name is written. The source is still the failing address; only the
        // display falls back to the symbol.
        QTest::addRow("the album symbol when the picture fails")
            << QStringLiteral("fehlt.png") << QString() << QStringLiteral("fehlt.png") << false;
        QTest::addRow("the album symbol when the asset is missing")
            << QString() << QStringLiteral("assets/images/fehlt.png")
            << QStringLiteral("image://asset/assets/images/fehlt.png") << false;
    }

    void coverRules()
    {
        QFETCH(QString, cover);
        QFETCH(QString, asset);
        QFETCH(QString, source);
        QFETCH(bool, picture);
        QImage square(96, 96, QImage::Format_RGB32);
        square.fill(QColor(0x83, 0xBB, 0xED));
        const QTemporaryDir &folder = m_covers;
        // The same square serves twice: as a file in the cover folder and, encoded in memory
        // below, as the content of the asset.
        square.save(folder.filePath(QStringLiteral("cover.png")));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        square.save(&buffer, "PNG");
        // The lambda holds its own copy of the PNG bytes. For any key but the one known picture it
        // throws, which is what the row with the missing asset relies on.
        const AssetReader previous = setAssetReader([png](const QString &key) {
            if (key != QLatin1String("assets/images/buch.png"))
                throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
            return png;
        });
        // The reader is set outside the test's world and would outlast it. The guard puts the
        // previous one back even when a failed check returns early.
        const auto restoreReader = qScopeGuard([&previous] { setAssetReader(previous); });
        const auto inFolder
            = [&](const QString &name) { return name.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder.filePath(name)); };

        PlaybackItem played = itemOf(sideA);
        // An empty name leaves the field unset instead of storing an empty address, so the bar
        // sees an item without a cover.
        if (!cover.isEmpty())
            played.cover = inFolder(cover);
        if (!asset.isEmpty())
            played.coverAsset = asset;
        start(played, 0);
        auto *state = bar()->property("barState").value<NowPlayingBarState *>();
        // Image addresses are compared as they stand, other names become file addresses in the
        // cover folder, and an empty name becomes an empty address.
        const QUrl expected = source.startsWith(QLatin1String("image:")) ? QUrl(source) : inFolder(source);
        QCOMPARE(state->coverSource(), expected);
        QQuickItem *shown = item("barCover");
        if (picture)
            QTRY_VERIFY(shown->property("showsPicture").toBool());
        else {
            // showsPicture is also false while a picture is still loading. Waiting until the cover
            // has given up keeps the next check from passing too early.
            QTRY_VERIFY(pictureGaveUp(shown));
            QVERIFY(!shown->property("showsPicture").toBool());
        }
    }

    void albumAreaRunsTheItemsWayBack()
    {
        int runs = 0;
        // The callback counts its runs, so a click that ran it twice would fail as well.
        start(itemOf(sideA, [&runs] { ++runs; }), 0);
        click("albumArea");
        QCOMPARE(runs, 1);
    }

    void spaceTogglesUnlessATextFieldHasTheFocus()
    {
        start(itemOf(sideA), 0);
        // Plays the player's part by hand: sets the state and reports it, so the toggle below has
        // to choose a pause.
        fake().currentState = AudioPlayerState::playing;
        fake().events.stateChanged(AudioPlayerState::playing);
        QQuickWindow &window = m_scene->window();
        // Moves the focus to the window's content item, so that no control or text field takes the
        // space for itself.
        window.contentItem()->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Space);
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::pauseCall() }));

        fake().calls.clear();
        QQuickItem *field = item("field");
        field->forceActiveFocus();
        // Here the space belongs to the field: it is typed as text and no call reaches the player.
        QTest::keyClick(&window, Qt::Key_Space);
        QVERIFY(fake().calls.isEmpty());
        QCOMPARE(field->property("text").toString(), QStringLiteral(" "));

        // Media keys act wherever the focus is.
        pressKey(&window, Qt::Key_MediaNext);
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(60'000)), FakeAudioPlayer::resumeCall() }));
        fake().calls.clear();
        // The skip before went to the second track at 60,000 ms, so previous seeks back to 0.
        pressKey(&window, Qt::Key_MediaPrevious);
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(0), FakeAudioPlayer::resumeCall() }));
        fake().calls.clear();
        pressKey(&window, Qt::Key_MediaTogglePlayPause);
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::pauseCall() }));
        // Still the one space from before: the media keys have typed nothing into the focused
        // field.
        QCOMPARE(field->property("text").toString(), QStringLiteral(" "));
        // The play key of most keyboards toggles, as desktop players do: it resumes, then pauses.
        fake().events.stateChanged(AudioPlayerState::paused);
        fake().calls.clear();
        pressKey(&window, Qt::Key_MediaPlay);
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::resumeCall() }));
        fake().events.stateChanged(AudioPlayerState::playing);
        fake().calls.clear();
        pressKey(&window, Qt::Key_MediaPlay);
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::pauseCall() }));
    }

    void tabWalksThroughTheBarWithAVisibleRing()
    {
        // On the second track, so that previous is enabled too.
        start(itemOf(sideA), 70'000);
        // Starts in the page's text field, so the first Tab has to lead from the page into the
        // bar.
        item("field")->forceActiveFocus();
        QStringList order;
        for (int step = 0; step < 5; ++step) {
            m_scene->key(Qt::Key_Tab);
            QQuickItem *focused = m_scene->window().activeFocusItem();
            QVERIFY(focused);
            order.append(focused->objectName());
            const QList<QQuickItem *> children = focused->childItems();
            // The ring is recognised by its form: a visible Rectangle that is a direct child of
            // the focused item, with a z of at least 10. A ring built another way would not be
            // found here.
            const bool ringShown = std::any_of(children.begin(), children.end(), [](QQuickItem *child) {
                return child->inherits("QQuickRectangle") && child->isVisible() && child->z() >= 10;
            });
            QVERIFY2(ringShown, qPrintable(focused->objectName() + QStringLiteral(" shows no focus ring")));
        }
        // With side B still to come, next is enabled as well, so all five controls take part in
        // the walk.
        QCOMPARE(order,
            (QStringList { QStringLiteral("albumArea"), QStringLiteral("previous"), QStringLiteral("playPause"),
                QStringLiteral("next"), QStringLiteral("slider") }));
    }

    void playbackReadsAsValuesInQml()
    {
        QQuickItem *reader = m_scene->loadText(R"(
import QtQuick
import Quillfen.Base
import Quillfen.Audio

Item {
    readonly property Playback playback: QuillfenAppState.playback
    readonly property string album: playback.hasCurrent ? playback.current.albumTitle : "nichts"
    readonly property url file: playback.current.audioUrl
    readonly property bool playing: playback.state === Playback.Playing
    readonly property bool paused: playback.state === Playback.Paused
    function toggle() { playback.togglePlay() }
    function playAt(ms) { playback.playItem(playback.current, ms) }
}
)");
        QVERIFY2(reader, qPrintable(m_scene->errors()));
        QCOMPARE(reader->property("album").toString(), QStringLiteral("nichts"));
        QVERIFY(!reader->property("playing").toBool());
        // Plays directly and not through start, which waits for a bar to be laid out; this scene
        // has none.
        runTask(m_playback->play(itemOf(sideA)));
        fake().calls.clear();
        QCOMPARE(reader->property("album").toString(), QStringLiteral("Doppelalbum"));
        QCOMPARE(reader->property("file").toUrl(), sideA.url);
        QVERIFY(reader->property("playing").toBool());

        QMetaObject::invokeMethod(reader, "toggle");
        QCOMPARE(fake().calls, (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::pauseCall() }));
        QVERIFY(reader->property("paused").toBool());
        fake().calls.clear();
        // A QML function without parameter types takes its arguments as QVariant, so the number is
        // wrapped in one.
        QMetaObject::invokeMethod(reader, "playAt", Q_ARG(QVariant, 60'000));
        // The item passed in is the current one, so playback seeks within the loaded file and
        // resumes from the pause without a new play call.
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(60'000)), FakeAudioPlayer::resumeCall() }));
        QCOMPARE(m_playback->positionMs(), 60'000);
    }

    void spaceLeavesAFocusedButtonToItself()
    {
        start(itemOf(sideA), 0);
        QQuickItem *next = item("next");
        next->forceActiveFocus();
        QVERIFY(next->hasActiveFocus());
        // The whole list is compared, so a pause sent in addition to the skip would fail the test.
        QTest::keyClick(&m_scene->window(), Qt::Key_Space);
        // The button pressed itself: a skip to the second track, no toggle.
        QCOMPARE(fake().calls,
            (QList<FakeAudioPlayer::Call> { FakeAudioPlayer::seekCall(us(60'000)), FakeAudioPlayer::resumeCall() }));
    }
};

// Gives the test class an entry point that other code can call. qExec returns the number of failed
// tests, so 0 means that all passed.
int runNowPlayingBarView(int argc, char **argv)
{
    TestNowPlayingBarView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_now_playing_bar_view.moc"
