#include "track_functions.h"

#include <QTest>

namespace {

// Puts the URL first because it is the one argument each row needs, then reorders the values into
// the aggregate order of AudioItem: duration, title, tracks, URL. Reordering the fields of that
// struct means changing the braces here too. The URL text stays percent-encoded, which the file
// name rows depend on.
AudioItem file(const char *url, QList<Track> tracks = {}, std::optional<qint64> durationMs = {},
               std::optional<QString> title = {})
{
    return AudioItem{durationMs, std::move(title), std::move(tracks), QUrl(QString::fromLatin1(url))};
}

// Three files for skipping: an album with three tracks, a single file without tracks, and
// an album whose first track does not start at 0.
const AudioItem albumA = file("https://quillfen.example/a.mp3",
                              {{0, QStringLiteral("A1")}, {60'000, QStringLiteral("A2")}, {120'000, QStringLiteral("A3")}},
                              180'000);
const AudioItem single = file("https://quillfen.example/single.mp3");
// Positions from 0 to 9,999 lie in no track of this file, and it has no duration. The skip rows
// use that gap at 5,000.
const AudioItem albumC = file("https://quillfen.example/c.mp3",
                              {{10'000, QStringLiteral("C1")}, {50'000, QStringLiteral("C2")}});

} // namespace

// QFETCH and addColumn need these types known to the meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(AudioItem)
Q_DECLARE_METATYPE(TrackWindow)
Q_DECLARE_METATYPE(std::optional<SkipTarget>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestTrackFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void currentTrackTitle_data()
    {
        QTest::addColumn<AudioItem>("audio");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<QString>("expected");

        const QList<Track> twoTracks{{0, QStringLiteral("Ouvertüre")}, {60'000, QStringLiteral("Finale")}};
        const QList<Track> late{{5'000, QStringLiteral("Erster")}};
        QTest::addRow("one ms before the second track") << file("https://h/a.mp3", twoTracks) << qint64(59'999)
                                                        << QStringLiteral("Ouvertüre");
        QTest::addRow("exactly at the second track") << file("https://h/a.mp3", twoTracks) << qint64(60'000)
                                                     << QStringLiteral("Finale");
        QTest::addRow("equal starts take the later track")
            << file("https://h/a.mp3", {{0, QStringLiteral("Erste")}, {0, QStringLiteral("Zweite")}}) << qint64(10)
            << QStringLiteral("Zweite");
        QTest::addRow("before the first track the file title")
            << file("https://h/a.mp3", late, {}, QStringLiteral("  Seite A \n")) << qint64(4'999)
            << QStringLiteral("Seite A");
        QTest::addRow("blank title falls to the decoded file name")
            << file("https://h/audio/Folge%201.MP3", {}, {}, QStringLiteral("  ")) << qint64(0)
            << QStringLiteral("Folge 1");
        QTest::addRow("only the final .mp3 goes") << file("https://h/audio/b.mp3.mp3") << qint64(0)
                                                  << QStringLiteral("b.mp3");
        QTest::addRow("other endings go as well") << file("https://h/audio/Folge.ogg") << qint64(0)
                                                  << QStringLiteral("Folge");
        QTest::addRow("an encoded slash stays inside the name") << file("https://h/audio/A%2FB.mp3") << qint64(0)
                                                                << QStringLiteral("A/B");
        QTest::addRow("root path takes the album title") << file("https://h/") << qint64(0) << QStringLiteral("Album");
        QTest::addRow("path ending in a slash takes the album title") << file("https://h/audio/") << qint64(0)
                                                                      << QStringLiteral("Album");
        QTest::addRow("a name that is only .mp3 takes the album title") << file("https://h/audio/.MP3") << qint64(0)
                                                                        << QStringLiteral("Album");
    }

    void currentTrackTitle()
    {
        QFETCH(AudioItem, audio);
        QFETCH(qint64, positionMs);
        QFETCH(QString, expected);
        // The slot has the same name as the function under test and hides it inside the class, so
        // the leading :: is required here and in the other two tests.
        QCOMPARE(::currentTrackTitle(audio, positionMs, QStringLiteral("Album")), expected);
    }

    void trackWindow_data()
    {
        QTest::addColumn<AudioItem>("audio");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<std::optional<qint64>>("durationMs");
        QTest::addColumn<TrackWindow>("expected");

        const AudioItem threeTracks = albumA;
        const AudioItem late = file("https://h/a.mp3", {{5'000, QStringLiteral("Erster")}, {9'000, QStringLiteral("Zweiter")}});
        // The braces of TrackWindow read index, end, start, in that order. Index -1 means that no
        // track is current, and the window then starts at 0.
        QTest::addRow("no tracks, with duration") << single << qint64(1'000) << std::optional<qint64>(300'000)
                                                  << TrackWindow{-1, 300'000, 0};
        QTest::addRow("no tracks, no duration") << single << qint64(1'000) << std::optional<qint64>()
                                                << TrackWindow{-1, std::nullopt, 0};
        // The stretch before the first track ends where that track starts, at 5,000, and not at
        // the duration of 20,000.
        QTest::addRow("before the first track") << late << qint64(0) << std::optional<qint64>(20'000)
                                                << TrackWindow{-1, 5'000, 0};
        QTest::addRow("exactly at a track start") << threeTracks << qint64(60'000) << std::optional<qint64>(180'000)
                                                  << TrackWindow{1, 120'000, 60'000};
        QTest::addRow("one ms before the next start") << threeTracks << qint64(119'999)
                                                      << std::optional<qint64>(180'000)
                                                      << TrackWindow{1, 120'000, 60'000};
        // The item itself says 180,000, but the duration passed in is 181,000 and sets the end.
        QTest::addRow("last track ends at the duration") << threeTracks << qint64(150'000)
                                                         << std::optional<qint64>(181'000)
                                                         << TrackWindow{2, 181'000, 120'000};
        // The item carries a duration of 180,000, yet the end stays empty: the function goes by
        // its argument and does not fall back on the item.
        QTest::addRow("last track without duration") << threeTracks << qint64(150'000) << std::optional<qint64>()
                                                     << TrackWindow{2, std::nullopt, 120'000};
    }

    void trackWindow()
    {
        QFETCH(AudioItem, audio);
        QFETCH(qint64, positionMs);
        QFETCH(std::optional<qint64>, durationMs);
        QFETCH(TrackWindow, expected);
        const TrackWindow window = ::trackWindow(audio, positionMs, durationMs);
        QCOMPARE(window.index, expected.index);
        QCOMPARE(window.startMs, expected.startMs);
        QCOMPARE(window.endMs, expected.endMs);
    }

    void adjacentTrack_data()
    {
        QTest::addColumn<QList<AudioItem>>("files");
        QTest::addColumn<QUrl>("fileUrl");
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<std::optional<SkipTarget>>("expected");

        const QList<AudioItem> files{albumA, single, albumC};
        const std::optional<SkipTarget> none;
        QTest::addRow("previous on the first track of the first file")
            << files << albumA.url << qint64(30'000) << false << none;
        QTest::addRow("next on the last track of the last file")
            << files << albumC.url << qint64(50'000) << true << none;
        QTest::addRow("file not among the files") << files << QUrl(QStringLiteral("https://quillfen.example/x.mp3"))
                                                  << qint64(0) << true << none;
        QTest::addRow("next within a file") << files << albumA.url << qint64(30'000) << true
                                            << std::optional(SkipTarget{albumA, 60'000});
        // 130,000 lies in the third track, which starts at 120,000. Going back leads to the second
        // track at 60,000 and does not restart the third.
        QTest::addRow("previous leads to the track before, not to the current start")
            << files << albumA.url << qint64(130'000) << false << std::optional(SkipTarget{albumA, 60'000});
        QTest::addRow("next from the last track into a file without tracks")
            << files << albumA.url << qint64(179'000) << true << std::optional(SkipTarget{single, 0});
        // Entering a file means going to its first track's start, here 10,000. Just a file without
        // tracks is entered at 0.
        QTest::addRow("next from a file without tracks to the first track")
            << files << single.url << qint64(0) << true << std::optional(SkipTarget{albumC, 10'000});
        QTest::addRow("previous from a file without tracks to the last track")
            << files << single.url << qint64(5'000) << false << std::optional(SkipTarget{albumA, 120'000});
        QTest::addRow("previous from a first track into a file without tracks")
            << files << albumC.url << qint64(20'000) << false << std::optional(SkipTarget{single, 0});
        // 5,000 is before the first track at 10,000, so going forward stays in the same file.
        QTest::addRow("next before the first track goes to the first track")
            << files << albumC.url << qint64(5'000) << true << std::optional(SkipTarget{albumC, 10'000});
        // The file without tracks is left out of this list so that albumA comes directly before
        // albumC. Its last track starts at 120,000.
        QTest::addRow("previous before the first track goes to the previous file's last track")
            << QList<AudioItem>{albumA, albumC} << albumC.url << qint64(5'000) << false
            << std::optional(SkipTarget{albumA, 120'000});
        QTest::addRow("a lone file without tracks goes nowhere")
            << QList<AudioItem>{single} << single.url << qint64(0) << true << none;
        // The album stands at both ends of the list. Counting from the first one, the next file is
        // the single; counting from the last one, there would be no target.
        QTest::addRow("the first of two equal URLs counts")
            << QList<AudioItem>{albumA, single, albumA} << albumA.url << qint64(130'000) << true
            << std::optional(SkipTarget{single, 0});
    }

    void adjacentTrack()
    {
        QFETCH(QList<AudioItem>, files);
        QFETCH(QUrl, fileUrl);
        QFETCH(qint64, positionMs);
        QFETCH(bool, forward);
        QFETCH(std::optional<SkipTarget>, expected);
        const std::optional<SkipTarget> target = ::adjacentTrack(files, fileUrl, positionMs, forward);
        // A failed QCOMPARE returns from the test, so beyond this line target holds a value
        // whenever expected does and may be dereferenced.
        QCOMPARE(target.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(target->audio.url, expected->audio.url);
            QCOMPARE(target->startMs, expected->startMs);
        }
    }
};

// Returns what qExec returns, the number of failed tests, so 0 means success. The object lives on
// the stack and is gone when the run ends.
int runTrackFunctionTests(int argc, char **argv)
{
    TestTrackFunctions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_track_functions.moc"
