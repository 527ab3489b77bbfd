/*
 * Checks the rules behind the now-playing bar without a player or a window: plain values go in and
 * plain results are compared. In the data-driven tests a slot ending in _data fills a table, and
 * QtTest runs the slot of the same name once for each row. Three sample files form the playlist
 * for the display values, the skips and the drag to the far right; further tables cover time
 * texts, slider positions, layout width and keys. Positions in a file are milliseconds while
 * slider values are seconds from the start of the shown track, and much of the arithmetic is the
 * step between the two.
 */
#include "audio_view_support.h"
#include "now_playing_bar_state.h"
#include "playback_keys.h"

#include <QTest>

using testsupport::audioFile;

namespace {

// An album of three tracks between a file without tracks and a second album.
const AudioItem opening = audioFile(QStringLiteral("Intro"), 20'000);
// Eins runs from 0 to 60 s, Zwei from 60 to 240 s and Drei from 240 s to the end of the file. The
// 300 s given here close the last track when the player reports no duration.
const AudioItem album = audioFile(QStringLiteral("Album"), 300'000,
    { { 0, QStringLiteral("Eins") }, { 60'000, QStringLiteral("Zwei") }, { 240'000, QStringLiteral("Drei") } });
// Without a length in the catalog the end of Fünf is unknown. The first track starts at 5 s, which
// leaves a stretch before it that belongs to no track.
const AudioItem closing = audioFile(
    QStringLiteral("Zugabe"), std::nullopt, { { 5'000, QStringLiteral("Vier") }, { 90'000, QStringLiteral("Fünf") } });
// The order decides what lies before and after a file; the skip tests and the enabled state of the
// skip buttons rest on it.
const QList<AudioItem> allFiles { opening, album, closing };

// Each item gets this same file list, whether or not its own file is in it. The file Lose in the
// table below is not, and so has no neighbours to skip to.
PlaybackItem itemOf(const AudioItem &audio)
{
    return PlaybackItem { QStringLiteral("Das Album"), std::nullopt, audio, std::nullopt, allFiles, [] {} };
}

// One moment of playback as a table row.
struct Moment
{
    std::optional<AudioItem> audio = std::nullopt; // none: nothing current
    qint64 positionMs = 0;
    // The length reported by the player, which takes precedence over the one in the AudioItem.
    std::optional<qint64> durationMs = std::nullopt;
    bool busy = false;
    // A position in the file, as positionMs is, and not an offset within the track.
    std::optional<qint64> dragMs = std::nullopt;
    AudioPlayerState state = AudioPlayerState::playing;
};

// What the bar shows, as a table row.
struct Shown
{
    // The defaults describe a visible bar with its controls enabled, so a row names just the
    // fields that differ.
    bool shown = true;
    QString title = {};
    QString elapsed = {};
    QString length = {};
    // Seconds from the start of the shown track.
    double slider = 0;
    bool sliderEnabled = true;
    bool previous = true;
    bool next = true;
};

} // namespace

// The test tables store their cells by metatype. The macro specialises a template in the global
// namespace, so it has to stand outside the unnamed one.
Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Shown)
Q_DECLARE_METATYPE(PlaybackKeyAction)
Q_DECLARE_METATYPE(FocusHolder)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestNowPlayingBarRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void time_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::addRow("zero") << qint64(0) << QStringLiteral("0:00");
        QTest::addRow("seconds are truncated") << qint64(9'999) << QStringLiteral("0:09");
        QTest::addRow("one ms before a minute") << qint64(59'999) << QStringLiteral("0:59");
        QTest::addRow("a minute and five seconds") << qint64(65'400) << QStringLiteral("1:05");
        QTest::addRow("ten minutes") << qint64(600'000) << QStringLiteral("10:00");
        // There is no hours part: 4'530'000 ms is 4'530 s, which gives 75 minutes and 30 seconds.
        QTest::addRow("minutes have no upper limit") << qint64(4'530'000) << QStringLiteral("75:30");
        QTest::addRow("a negative time reads as the start") << qint64(-5'000) << QStringLiteral("0:00");
    }

    void time()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        // The slot time() hides the function under test inside this class, so the call needs the
        // leading colons.
        QCOMPARE(::time(ms), expected);
    }

    // Spelled as code points, because an en dash and a hyphen look much alike in source text.
    void placeholderIsEnDashes() { QCOMPARE(missingTime, QString::fromUtf8("\u2013:\u2013\u2013")); }

    void values_data()
    {
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<Shown>("expected");

        QTest::addRow("nothing current takes no space")
            << Moment {} << Shown { .shown = false, .sliderEnabled = false, .previous = false, .next = false };
        // The elapsed time needs no length and is still shown. Without an end the slider has no
        // range, so it is disabled and stays at 0.
        QTest::addRow("a file without tracks or duration")
            << Moment { .audio = audioFile(QStringLiteral("Lose"), std::nullopt), .positionMs = 42'000 }
            << Shown { .title = QStringLiteral("Lose"),
                   .elapsed = QStringLiteral("0:42"),
                   .length = missingTime,
                   .slider = 0,
                   .sliderEnabled = false,
                   .previous = false,
                   .next = false };
        // Both times are relative to the track: 90'000 - 60'000 gives 0:30 elapsed, and 240'000 -
        // 60'000 gives a length of 3:00.
        QTest::addRow("within the second track")
            << Moment { .audio = album, .positionMs = 90'000, .durationMs = 300'000 }
            << Shown { .title = QStringLiteral("Zwei"),
                   .elapsed = QStringLiteral("0:30"),
                   .length = QStringLiteral("3:00"),
                   .slider = 30.0 };
        // The reported 310'000 ms win over the catalog's 300'000: 310'000 - 240'000 is 1:10.
        QTest::addRow("last track ends at the reported duration")
            << Moment { .audio = album, .positionMs = 250'000, .durationMs = 310'000 }
            << Shown { .title = QStringLiteral("Drei"),
                   .elapsed = QStringLiteral("0:10"),
                   .length = QStringLiteral("1:10"),
                   .slider = 10.0 };
        // Here the catalog closes the track: 300'000 - 240'000 is 1:00.
        QTest::addRow("last track without a reported duration ends at the catalog's")
            << Moment { .audio = album, .positionMs = 250'000 }
            << Shown { .title = QStringLiteral("Drei"),
                   .elapsed = QStringLiteral("0:10"),
                   .length = QStringLiteral("1:00"),
                   .slider = 10.0 };
        // Fünf starts at 90'000, so 95'000 reads 0:05. Previous stays enabled because Vier comes
        // before it; next is off because this is the last track of the last file.
        QTest::addRow("last track of a file without any duration") << Moment { .audio = closing, .positionMs = 95'000 }
                                                                   << Shown { .title = QStringLiteral("Fünf"),
                                                                          .elapsed = QStringLiteral("0:05"),
                                                                          .length = missingTime,
                                                                          .slider = 0,
                                                                          .sliderEnabled = false,
                                                                          .next = false };
        // Up to the first track at 5'000 ms the bar shows the file's own title and treats the
        // stretch as a window of its own, 5 s long.
        QTest::addRow("before the first track") << Moment { .audio = closing, .positionMs = 1'000 }
                                                << Shown { .title = QStringLiteral("Zugabe"),
                                                       .elapsed = QStringLiteral("0:01"),
                                                       .length = QStringLiteral("0:05"),
                                                       .slider = 1.0 };
        // The dragged position also picks the track: 10'000 ms lies in Eins, but 200'000 lies in
        // Zwei, 140 s after its start.
        QTest::addRow("a drag replaces the position")
            << Moment { .audio = album, .positionMs = 10'000, .durationMs = 300'000, .dragMs = 200'000 }
            << Shown { .title = QStringLiteral("Zwei"),
                   .elapsed = QStringLiteral("2:20"),
                   .length = QStringLiteral("3:00"),
                   .slider = 140.0 };
        QTest::addRow("first track of the first file with tracks still has a file before it")
            << Moment { .audio = album, .positionMs = 0, .durationMs = 300'000 }
            << Shown {
                   .title = QStringLiteral("Eins"), .elapsed = QStringLiteral("0:00"), .length = QStringLiteral("1:00")
               };
        // A file without tracks is a single window over its catalog length. Next stays enabled, as
        // the album follows.
        QTest::addRow("the first file has nothing before it") << Moment { .audio = opening, .positionMs = 3'000 }
                                                              << Shown { .title = QStringLiteral("Intro"),
                                                                     .elapsed = QStringLiteral("0:03"),
                                                                     .length = QStringLiteral("0:20"),
                                                                     .slider = 3.0,
                                                                     .previous = false };
        // The same moment as in the second-track row: being busy changes which controls respond,
        // not the texts or the slider's place.
        QTest::addRow("busy disables the slider and the skips")
            << Moment { .audio = album, .positionMs = 90'000, .durationMs = 300'000, .busy = true }
            << Shown { .title = QStringLiteral("Zwei"),
                   .elapsed = QStringLiteral("0:30"),
                   .length = QStringLiteral("3:00"),
                   .slider = 30.0,
                   .sliderEnabled = false,
                   .previous = false,
                   .next = false };
    }

    void values()
    {
        QFETCH(Moment, moment);
        QFETCH(Shown, expected);
        // The snapshot holds a bare pointer to the item, so item must live until
        // nowPlayingValues() has returned. An empty optional becomes a null pointer, which stands
        // for nothing current.
        const std::optional<PlaybackItem> item = moment.audio ? std::optional(itemOf(*moment.audio)) : std::nullopt;
        const PlaybackSnapshot snapshot { .current = item ? &*item : nullptr,
            .state = moment.state,
            .positionMs = moment.positionMs,
            .durationMs = moment.durationMs,
            .busy = moment.busy,
            .failedFile = {} };
        const NowPlayingValues values = nowPlayingValues(snapshot, moment.dragMs);
        QCOMPARE(values.shown, expected.shown);
        QCOMPARE(values.title, expected.title);
        QCOMPARE(values.elapsedText, expected.elapsed);
        QCOMPARE(values.lengthText, expected.length);
        // QCOMPARE allows doubles a small relative difference, which leaves no slack where 0 is
        // expected.
        QCOMPARE(values.sliderValue, expected.slider);
        QCOMPARE(values.sliderEnabled, expected.sliderEnabled);
        QCOMPARE(values.previousEnabled, expected.previous);
        QCOMPARE(values.nextEnabled, expected.next);
        // This has no column of its own: play/pause needs a shown bar that isn't busy, and stays
        // enabled when the slider or the skips are off for lack of a length or a neighbour.
        QCOMPARE(values.playPauseEnabled, expected.shown && !moment.busy);
    }

    // Of the four states just playing counts as playing; a completed or stopped file reads like a
    // paused one.
    void playingFollowsTheState_data()
    {
        QTest::addColumn<AudioPlayerState>("state");
        QTest::addColumn<bool>("playing");
        QTest::addRow("playing") << AudioPlayerState::playing << true;
        QTest::addRow("paused") << AudioPlayerState::paused << false;
        QTest::addRow("completed") << AudioPlayerState::completed << false;
        QTest::addRow("stopped") << AudioPlayerState::stopped << false;
    }

    void playingFollowsTheState()
    {
        QFETCH(AudioPlayerState, state);
        QFETCH(bool, playing);
        const PlaybackItem item = itemOf(album);
        const PlaybackSnapshot snapshot { .current = &item, .state = state };
        QCOMPARE(nowPlayingValues(snapshot, std::nullopt).playing, playing);
    }

    void sliderTarget_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("expected");
        // A track from 60,000 to 240,000 ms.
        QTest::addRow("far left is the track's start") << 0.0 << qint64(60'000);
        // 180 s after the start is 240'000 ms, where the next track already begins, so the target
        // is held at 239'999.
        QTest::addRow("far right stays one ms inside the track") << 180.0 << qint64(60'000 + 179'999);
        QTest::addRow("beyond the right end as well") << 500.0 << qint64(60'000 + 179'999);
        QTest::addRow("below the left end is the start") << -3.0 << qint64(60'000);
        QTest::addRow("the middle") << 90.0 << qint64(60'000 + 90'000);
        // 60.0004 s is 60'000.4 ms, which rounds to 60'000; added to the track's start it gives
        // 120'000.
        QTest::addRow("rounded to the nearest ms") << 60.0004 << qint64(60'000 + 60'000);
    }

    void sliderTarget()
    {
        QFETCH(double, value);
        QFETCH(qint64, expected);
        // The window of Zwei in the album above. The length passed along with it is 240'000 -
        // 60'000.
        const TrackWindow window { .index = 1, .endMs = 240'000, .startMs = 60'000 };
        QCOMPARE(sliderTargetMs(window, 180'000, value), expected);
    }

    // Sends the slider's right end round as a drag: the value becomes a position in the file, and
    // that goes back into nowPlayingValues(). At 240'000 ms the title would turn to Drei during
    // the drag; at 239'999 title and window stay.
    void farRightKeepsTheTrackShown()
    {
        const PlaybackItem item = itemOf(album);
        const PlaybackSnapshot snapshot { .current = &item, .positionMs = 90'000, .durationMs = 300'000 };
        const NowPlayingValues before = nowPlayingValues(snapshot, std::nullopt);
        const qint64 target = sliderTargetMs(before.window, before.lengthMs, before.sliderTo);
        const NowPlayingValues during = nowPlayingValues(snapshot, target);
        QCOMPARE(during.title, QStringLiteral("Zwei"));
        QCOMPARE(during.window, before.window);
    }

    void spokenValue_data()
    {
        QTest::addColumn<qint64>("lengthMs");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("start") << qint64(180'000) << 0.0 << QStringLiteral("0:00 von 3:00");
        QTest::addRow("seconds into the track") << qint64(185'000) << 12.0 << QStringLiteral("0:12 von 3:05");
        // Unlike a seek target, the spoken value isn't held one ms short of the end, where it
        // would read 2:59.
        QTest::addRow("the end is the whole length") << qint64(180'000) << 180.0 << QStringLiteral("3:00 von 3:00");
        // 0.9996 s is 999.6 ms. Rounded first it becomes 1'000 and reads 0:01; cut straight to
        // seconds it would read 0:00.
        QTest::addRow("rounded to the nearest ms before truncating to seconds")
            << qint64(3'000) << 0.9996 << QStringLiteral("0:01 von 0:03");
        // A length of 0 means not known and gives the placeholder. It doesn't limit the value, so
        // 42 s still reads 0:42.
        QTest::addRow("length not known") << qint64(0) << 42.0 << QStringLiteral("0:42 von ") + missingTime;
    }

    void spokenValue()
    {
        QFETCH(qint64, lengthMs);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(sliderSpokenValue(lengthMs, value), expected);
    }

    void oneRow_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("oneRow");
        QTest::addRow("699 gives two rows") << qreal(699) << false;
        // A fraction below the limit shows that the width isn't rounded before it is compared.
        QTest::addRow("just under 700 gives two rows") << qreal(699.9) << false;
        QTest::addRow("700 gives one row") << qreal(700) << true;
        QTest::addRow("wide") << qreal(1400) << true;
    }

    void oneRow()
    {
        QFETCH(qreal, width);
        QFETCH(bool, oneRow);
        QCOMPARE(nowPlayingInOneRow(width), oneRow);
    }

    void skipMovesTheItemToTheTarget_data()
    {
        QTest::addColumn<AudioItem>("from");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<AudioItem>("to");
        QTest::addColumn<qint64>("startMs");
        QTest::addRow("next within the album") << album << qint64(70'000) << true << album << qint64(240'000);
        // Even 10 s into Drei, previous goes to the track before it and doesn't first return to
        // the start of the current one.
        QTest::addRow("previous within the album") << album << qint64(250'000) << false << album << qint64(60'000);
        // The next file is entered at its first track, 5'000 ms, and not at 0.
        QTest::addRow("next from the last track into the next file")
            << album << qint64(250'000) << true << closing << qint64(5'000);
        QTest::addRow("previous from the first track into a file without tracks")
            << album << qint64(1'000) << false << opening << qint64(0);
    }

    void skipMovesTheItemToTheTarget()
    {
        QFETCH(AudioItem, from);
        QFETCH(qint64, positionMs);
        QFETCH(bool, forward);
        QFETCH(AudioItem, to);
        QFETCH(qint64, startMs);
        const std::optional<SkipPlay> skip = skipPlay(itemOf(from), positionMs, forward);
        QVERIFY(skip);
        QCOMPARE(skip->item.audio, to);
        QCOMPARE(skip->startMs, startMs);
        QCOMPARE(skip->item.albumTitle, QStringLiteral("Das Album"));
        // The file list has to come along, or a further skip from the new item would have nowhere
        // to look for neighbours.
        QCOMPARE(skip->item.files, allFiles);
    }

    // These are the two ends of allFiles: nothing comes before opening, and 95'000 ms lies in
    // Fünf, the last track of closing. The answer is an empty optional and not a wrap to the other
    // end.
    void skipLeadsNowhereAtTheEnds()
    {
        QVERIFY(!skipPlay(itemOf(opening), 0, false));
        QVERIFY(!skipPlay(itemOf(closing), 95'000, true));
    }

    void keyAction_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<FocusHolder>("focus");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<PlaybackKeyAction>("expected");
        // A default-constructed set of flags is empty, which means no modifier is held.
        const Qt::KeyboardModifiers none;
        // Space yields to controls that use it themselves, a text field or a button. On a slider,
        // or with nothing focused, it toggles playback.
        QTest::addRow("space with nothing focused")
            << int(Qt::Key_Space) << none << FocusHolder::nothing << true << PlaybackKeyAction::togglePlay;
        QTest::addRow("space on a slider")
            << int(Qt::Key_Space) << none << FocusHolder::other << false << PlaybackKeyAction::togglePlay;
        QTest::addRow("space types into a text field")
            << int(Qt::Key_Space) << none << FocusHolder::textField << true << PlaybackKeyAction::none;
        QTest::addRow("space presses a focused button")
            << int(Qt::Key_Space) << none << FocusHolder::button << true << PlaybackKeyAction::none;
        QTest::addRow("space with Ctrl belongs to others")
            << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::ControlModifier) << FocusHolder::nothing << true
            << PlaybackKeyAction::none;
        QTest::addRow("play/pause key in a text field")
            << int(Qt::Key_MediaTogglePlayPause) << none << FocusHolder::textField << true
            << PlaybackKeyAction::togglePlay;
        QTest::addRow("play key while paused")
            << int(Qt::Key_MediaPlay) << none << FocusHolder::button << false << PlaybackKeyAction::togglePlay;
        // The play key toggles in both states, unlike the stop and pause keys below.
        QTest::addRow("play key while playing pauses")
            << int(Qt::Key_MediaPlay) << none << FocusHolder::nothing << true << PlaybackKeyAction::togglePlay;
        QTest::addRow("stop key while playing pauses")
            << int(Qt::Key_MediaStop) << none << FocusHolder::textField << true << PlaybackKeyAction::togglePlay;
        // The action shared by these keys is a toggle, so sending it while paused would start
        // playback. Stop and pause therefore give none unless something is playing.
        QTest::addRow("stop key while paused keeps it paused")
            << int(Qt::Key_MediaStop) << none << FocusHolder::nothing << false << PlaybackKeyAction::none;
        QTest::addRow("pause key while playing")
            << int(Qt::Key_MediaPause) << none << FocusHolder::nothing << true << PlaybackKeyAction::togglePlay;
        QTest::addRow("pause key while paused keeps it paused")
            << int(Qt::Key_MediaPause) << none << FocusHolder::nothing << false << PlaybackKeyAction::none;
        // The skip keys keep working on a button and in a text field, since they neither press the
        // one nor type into the other.
        QTest::addRow("next key on a button")
            << int(Qt::Key_MediaNext) << none << FocusHolder::button << true << PlaybackKeyAction::next;
        QTest::addRow("previous key in a text field")
            << int(Qt::Key_MediaPrevious) << none << FocusHolder::textField << true << PlaybackKeyAction::previous;
        QTest::addRow("other keys") << int(Qt::Key_Return) << none << FocusHolder::nothing << true
                                    << PlaybackKeyAction::none;
    }

    void keyAction()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(FocusHolder, focus);
        QFETCH(bool, playing);
        QFETCH(PlaybackKeyAction, expected);
        QCOMPARE(playbackKeyAction(key, modifiers, focus, playing), expected);
    }
};

// A plain function instead of a QTest main macro leaves main() and the application object to the
// caller. The result is 0 when all tests pass, so the caller has to pass it on or add it up for a
// failure to show.
int runNowPlayingBarRules(int argc, char **argv)
{
    TestNowPlayingBarRules test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_now_playing_bar_rules.moc"
