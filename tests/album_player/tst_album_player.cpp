/*
 * Drives the album page, its file chooser and the now-playing bar's way back to the page inside
 * live QML scenes with a fake audio player. init builds a fresh world for each test and loads
 * shellScene; tests either open a page there with openAlbum or replace the scene with the library
 * shell through loadShell and push. Helpers find items by objectName and read C++ state objects
 * from QML properties, so renaming either breaks the lookups. Page changes, picture loading and
 * deletion finish later, hence the QTRY waits before the next step. Data tables check plain
 * functions such as albumLayout.
 */
#include "album_player_state.h"
#include "album_return.h"
#include "audio_view_support.h"
#include "build_settings.h"
#include "catalog_audio_player_state.h"
#include "catalog_index.h"
#include "catalog_parser.h"
#include "diagnostics.h"
#include "now_playing_bar_state.h"
#include "playback_controls_state.h"
#include "qml_scene.h"
#include "story.h"
#include "task_runner.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QTemporaryDir>
#include <QTest>

using testsupport::audioFile;
using testsupport::FakeAudioPlayer;
using testsupport::pictureGaveUp;
using testsupport::QmlScene;

// Lets the table of layoutByWindow carry an AlbumLayout through QFETCH.
Q_DECLARE_METATYPE(AlbumLayout)
using testsupport::runTask;

namespace {

// The top-level page stack holding the shell's page, whose inner stack sits above the bar.
const QByteArray shellScene = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Audio

Item {
    id: root
    readonly property int innerDepth: inner.depth
    readonly property int topDepth: top.depth
    readonly property Item innerPage: inner.currentItem
    readonly property bool moving: inner.busy || top.busy

    StackView {
        id: top
        anchors.fill: parent
        initialItem: Page {
            objectName: "shell"
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                StackView {
                    id: inner
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    initialItem: Page { objectName: "home" }
                }
                NowPlayingBar {
                    objectName: "bar"
                    Layout.fillWidth: true
                }
            }
        }
    }

    Component { id: plainPage; Page { objectName: "other" } }
    Component { id: overlayPage; Page { objectName: "overlay" } }
    function openAlbum(story) {
        return inner.push("qrc:/Quillfen/Audio/AlbumPlayer.qml", { story: story })
    }
    function pushOther() { inner.push(plainPage) }
    function pushOverlay() { top.push(overlayPage) }
    function closeInnerPage() { inner.pop() }
}
)";

AudioItem titled(AudioItem file, const QString &title)
{
    file.title = title;
    return file;
}

// Three files of one story; the third has no title of its own.
const AudioItem part1 = titled(audioFile(QStringLiteral("Teil1"), 180'000,
                                   { { 0, QStringLiteral("Aufbruch") }, { 60'000, QStringLiteral("Am Fluss") } }),
    QStringLiteral("Erster Teil"));
const AudioItem part2 = titled(audioFile(QStringLiteral("Teil2"), 240'000,
                                   { { 0, QStringLiteral("Die Brücke") }, { 120'000, QStringLiteral("Der Turm") } }),
    QStringLiteral("Zweiter Teil"));
// Its label has to come from the address: Teil%203.mp3 is decoded and loses its extension, which
// gives "Teil 3" in the chooser.
const AudioItem part3 = AudioItem { 200'000, std::nullopt, { { 0, QStringLiteral("Heimkehr") } },
    QUrl(QStringLiteral("https://quillfen.example/audio/Teil%203.mp3")) };
// Belongs to none of the stories built from the three parts, for the cases where something else is
// playing.
const AudioItem foreignFile = audioFile(QStringLiteral("Fremd"), 60'000);

// Stories from here share one title and slug and differ only in audio, picture and description.
// The title returns in expected texts, such as the fallback description "Cover von Die lange
// Reise".
CatalogStoryRef storyWith(
    QList<AudioItem> audio, std::optional<QUrl> image = std::nullopt, const QString &imageDescription = {})
{
    CatalogStory story;
    story.title = QStringLiteral("Die lange Reise");
    story.summary = QStringLiteral("Drei Folgen über eine Reise an den Fluss, über die Brücke und wieder nach Hause.");
    story.audio = std::move(audio);
    story.image = std::move(image);
    story.imageDescription = imageDescription;
    story.slug = QStringLiteral("die-lange-reise");
    return std::make_shared<const CatalogStory>(std::move(story));
}

// A block-editor post as WordPress renders it: audio blocks with and without a caption, and
// the automatic excerpt with the text of a bare link paragraph.
CatalogStoryRef blockEditorAlbum()
{
    const QString uploads = QStringLiteral("https://%1/wp-content/uploads/2026/05/").arg(BuildSettings::catalogHost());
    const auto block = [&](const QString &file, const QString &caption) {
        // All three values go in through a single arg call. Chained calls would take the %20 and
        // %28 of an encoded file name for place markers and fill them in.
        return QStringLiteral("<figure class=\"wp-block-audio\"><audio controls src=\"%1%2\"></audio>%3</figure>\n")
            .arg(uploads, file,
                caption.isEmpty()
                    ? QString()
                    : QStringLiteral("<figcaption class=\"wp-element-caption\">%1</figcaption>").arg(caption));
    };
    // The ampersand entity and the em tag must be resolved in the labels, and the third file has
    // to be named after its decoded address. The closing paragraph repeats the second file's
    // address as bare text and must not add a fourth entry.
    const QString content
        = block(QStringLiteral("quillfen-stadt-und-fluss.mp3"), QStringLiteral("Stadt &amp; Fluss (Titelsong)"))
        + block(QStringLiteral("quillfen-nachtzug.mp3"), QStringLiteral("Nachtzug <em>nach Norden</em>"))
        + block(QStringLiteral("Abspann%20%28instrumental%29.mp3"), QString())
        + QStringLiteral("<p>%1quillfen-nachtzug.mp3</p>").arg(uploads);
    const auto rendered = [](const QString &text) { return QJsonObject { { QStringLiteral("rendered"), text } }; };
    const QJsonObject post {
        { QStringLiteral("link"),
            QStringLiteral("https://%1/musik/stadt-und-fluss/").arg(BuildSettings::catalogHost()) },
        { QStringLiteral("slug"), QStringLiteral("stadt-und-fluss") },
        { QStringLiteral("title"), rendered(QStringLiteral("Stadt &amp; Fluss")) },
        { QStringLiteral("excerpt"),
            rendered(
                QStringLiteral("<p>Drei Lieder vom Fluss, vom Nachtzug und vom Abschied. %1quillfen-nachtzug.mp3</p>\n")
                    .arg(uploads)) },
        { QStringLiteral("content"), rendered(content) }, { QStringLiteral("categories"), QJsonArray { 1 } }
    };
    QJsonArray categories;
    const QStringList slugs { QStringLiteral("gratismusik"), QStringLiteral("hoergeschichten"),
        QStringLiteral("buecheramazon"), QStringLiteral("kinder-jungendliche") };
    // Ids count from 1 in the order of the slugs, so the post's category 1 is the first slug,
    // "gratismusik". Reordering the list would move the post to another category.
    for (qsizetype i = 0; i < slugs.size(); ++i)
        categories.append(QJsonObject { { QStringLiteral("id"), i + 1 }, { QStringLiteral("slug"), slugs[i] } });
    const Catalog catalog = parseCatalog(catalogIndex(categories), QJsonArray { post });
    // If the post does not arrive in the music section, value(0) gives a null reference instead of
    // failing here; the calling test checks for that first.
    return catalog.stories(CatalogSection::music).value(0);
}

// The library shell's page stack, as the tests look at it.
struct ShellPages
{
    // Null when the shell did not load. The methods below use it unchecked, so a test verifies it
    // before calling them.
    QQuickItem *stack = nullptr;

    [[nodiscard]] int depth() const { return stack->property("depth").toInt(); }
    [[nodiscard]] QQuickItem *top() const { return stack->property("currentItem").value<QQuickItem *>(); }
    // A StackView is busy while a page transition runs; until it ends, the old and the new page
    // can both be in the scene.
    [[nodiscard]] bool settled() const { return !stack->property("busy").toBool(); }
};

PlaybackItem foreignItem()
{
    return PlaybackItem { QStringLiteral("Andere Geschichte"), std::nullopt, foreignFile, std::nullopt, { foreignFile },
        [] {} };
}

} // namespace

// Lets the table of fileLabel carry an AudioItem, and lets the tests take one out of the QVariant
// that audioValue() returns.
Q_DECLARE_METATYPE(AudioItem)

class TestAlbumPlayer : public QObject
{
    Q_OBJECT

private:
    // Owns the scene and the playback that the two raw pointers below refer to. init sets all
    // three together, and the pointers must not be used after cleanup.
    std::unique_ptr<testsupport::AudioViewWorld> m_world;
    QmlScene *m_scene = nullptr;
    Playback *m_playback = nullptr;
    // One folder for the whole run. coverPicture writes its file here, and init gives the path to
    // each world's picture policy.
    QTemporaryDir m_pictures;

    FakeAudioPlayer &fake() { return m_world->player(); }
    QQuickItem *root() { return m_scene->root(); }

    // Hands the page a copy of the story, then waits up to two seconds until that page is on top
    // and no transition runs. A failure only warns, because QVERIFY cannot return from a function
    // with a result; the caller's next check has to catch it.
    QQuickItem *openAlbum(const CatalogStoryRef &story)
    {
        QVariant page;
        QMetaObject::invokeMethod(
            root(), "openAlbum", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QVariant::fromValue(*story)));
        auto *item = page.value<QQuickItem *>();
        if (!item || !QTest::qWaitFor([&] { return innerPage() == item && !moving(); }, 2000))
            qWarning("The album page was not opened");
        return item;
    }

    QQuickItem *innerPage() { return root()->property("innerPage").value<QQuickItem *>(); }
    bool moving() { return root()->property("moving").toBool(); }
    int innerDepth() { return root()->property("innerDepth").toInt(); }
    int topDepth() { return root()->property("topDepth").toInt(); }

    // Searches breadth first through the visual children, so the match nearest to the page wins,
    // and hidden items are found too. Starting at a given page matters, since two pages in a stack
    // can hold items of the same name. Gives null when nothing matches.
    static QQuickItem *below(QQuickItem *page, const char *name)
    {
        QList<QQuickItem *> open { page };
        while (!open.isEmpty()) {
            QQuickItem *item = open.takeFirst();
            if (item->objectName() == QLatin1String(name))
                return item;
            open.append(item->childItems());
        }
        return nullptr;
    }

    static CatalogAudioPlayerState *playerOn(QQuickItem *page)
    {
        QQuickItem *player = below(page, "audioPlayer");
        return player ? player->property("playerState").value<CatalogAudioPlayerState *>() : nullptr;
    }

    static PlaybackControlsState *blockOn(QQuickItem *page)
    {
        QQuickItem *block = nullptr;
        // The block may still be on its way, for example just after another file was chosen, so
        // the play button is awaited first.
        if (!QTest::qWaitFor([&] { return (block = below(page, "playButton")) != nullptr; }, 2000))
            return nullptr;
        // The state is not read from the button alone: the loop climbs its parents until one has a
        // controlsState of the right type. A property that is missing or of another type converts
        // to null and the climb goes on.
        for (QQuickItem *item = block; item; item = item->parentItem()) {
            if (auto *state = item->property("controlsState").value<PlaybackControlsState *>())
                return state;
        }
        return nullptr;
    }

    // The library shell in place of the test's scene; no stack when it does not load.
    ShellPages loadShell()
    {
        QQuickItem *shell = m_scene->load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/LibraryShell.qml")));
        return ShellPages { shell ? shell->property("pageStack").value<QQuickItem *>() : nullptr };
    }

    // Pushes a page file onto the shell's stack, as a card of a section does.
    void push(const ShellPages &shell, const QString &page, const QVariantMap &properties)
    {
        QJSValue stack = m_scene->engine().toScriptValue(shell.stack);
        // push is taken from the stack as a plain function value, so the stack has to be passed
        // again as the instance it works on. The page address and the property map become its two
        // arguments, as in a call from QML.
        stack.property(QStringLiteral("push"))
            .callWithInstance(stack, { QJSValue(page), m_scene->engine().toScriptValue(properties) });
    }

    void pushAlbum(const ShellPages &shell, const CatalogStoryRef &story)
    {
        push(shell, QStringLiteral("qrc:/Quillfen/Audio/AlbumPlayer.qml"),
            { { QStringLiteral("story"), QVariant::fromValue(*story) } });
    }

    // A picture for the cover, written as a file.
    QUrl coverPicture()
    {
        // 640 by 360 is the ratio that the shell test later checks the cover's height against, so
        // the two have to change together.
        QImage picture(640, 360, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 360);
        sky.setColorAt(0, QColor(0x2B, 0x4C, 0x7E));
        sky.setColorAt(1, QColor(0xE0, 0x8E, 0x45));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(0x1B, 0x26, 0x3B));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(470, 250), 260, 120);
        painter.setBrush(QColor(0xF4, 0xD3, 0x5E));
        painter.drawEllipse(QPoint(180, 120), 46, 46);
        // The painter is finished before the image is saved, so that no drawing is still open on
        // it.
        painter.end();
        const QString path = m_pictures.filePath(QStringLiteral("cover.png"));
        picture.save(path);
        return QUrl::fromLocalFile(path);
    }

private Q_SLOTS:
    // The bundle's pictures, for what the pages show in place of a missing one.
    void initTestCase() { setAssetReader(testsupport::buildAssetReader()); }

    void init()
    {
        // The covers are files of the test's own folder.
        m_world = std::make_unique<testsupport::AudioViewWorld>(
            QSize(1000, 860), testsupport::appPolicyWithPictureFolder(m_pictures.path()));
        m_scene = &m_world->scene();
        m_playback = &m_world->playback();
        // A scene that does not load fails here with its QML errors, and Qt Test then skips the
        // test function itself.
        QVERIFY2(m_scene->loadText(shellScene), qPrintable(m_scene->errors()));
    }

    // Qt Test calls this after a failed test too, so no playback or page of one test reaches the
    // next.
    void cleanup() { m_world.reset(); }

    void fileLabel_data()
    {
        QTest::addColumn<AudioItem>("file");
        QTest::addColumn<QString>("label");
        QTest::addRow("its title") << part1 << QStringLiteral("Erster Teil");
        QTest::addRow("no title: the decoded file name, as the bar shows it") << part3 << QStringLiteral("Teil 3");
        QTest::addRow("a blank title counts as none")
            << titled(audioFile(QStringLiteral("Folge%20X")), QStringLiteral("  ")) << QStringLiteral("Folge X");
        // The address must be split at its slashes before it is decoded: the last part is
        // B%2FC.MP3, which decodes to B/C.MP3 and loses its extension in either case. Decoding
        // first would leave only "C".
        QTest::addRow("an encoded slash stays in the name") << AudioItem { std::nullopt, std::nullopt, {},
            QUrl(QStringLiteral("https://h/a/B%2FC.MP3")) } << QStringLiteral("B/C");
        QTest::addRow("an address without a file name: the address") << AudioItem { std::nullopt, std::nullopt, {},
            QUrl(QStringLiteral("https://h/a/")) } << QStringLiteral("https://h/a/");
    }

    void fileLabel()
    {
        QFETCH(AudioItem, file);
        QFETCH(QString, label);
        QCOMPARE(audioFileLabel(file), label);
    }

    void activeIndex_data()
    {
        QTest::addColumn<QUrl>("playing");
        QTest::addColumn<int>("index");
        QTest::addRow("nothing played yet") << QUrl() << 0;
        QTest::addRow("the second file") << part2.url << 1;
        QTest::addRow("the third file") << part3.url << 2;
        // An address that is not in the list gives 0, just like no address at all, so the index
        // alone does not say that the first file is playing.
        QTest::addRow("another story's file") << foreignFile.url << 0;
    }

    void activeIndex()
    {
        QFETCH(QUrl, playing);
        QFETCH(int, index);
        QCOMPARE(activeFileIndex({ part1, part2, part3 }, playing), index);
        // With a file listed twice the first place counts: part2 stands at 0 and at 2, and the
        // answer is 0.
        QCOMPARE(activeFileIndex({ part2, part1, part2 }, part2.url), 0);
    }

    void layoutByWindow_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<AlbumLayout>("expected");
        // The rows fit 48 px taken off the width and a limit of 700 for one column: 800 would
        // leave 752 and gives 700, while 600 gives 552. The cover's height limit is two fifths of
        // the view but at least 160, so 600 gives 240 and 200, with only 80, gives 160.
        QTest::addRow("narrow: one column, the cover leaves room below it")
            << 800.0 << 600.0 << AlbumLayout { false, 700, 700, 240 };
        QTest::addRow("just below the side-by-side width") << 999.0 << 500.0 << AlbumLayout { false, 700, 700, 200 };
        // Side by side the width is 1000 - 48 = 952, and two fifths of that, 380.8, are expected
        // as 381. The height limit is now the view less 48, so 500 gives 452.
        QTest::addRow("from 1000 px side by side, the cover at two fifths")
            << 1000.0 << 500.0 << AlbumLayout { true, 952, 381, 452 };
        // 1600 - 48 = 1552 is over the limit, so 1160 counts, and the cover gets two fifths of it,
        // 464.
        QTest::addRow("wide: the content stops at 1160 px") << 1600.0 << 800.0 << AlbumLayout { true, 1160, 464, 752 };
        QTest::addRow("a low one-column view keeps a cover to see")
            << 600.0 << 200.0 << AlbumLayout { false, 552, 552, 160 };
        // 20 - 48 would be negative; the widths must stop at 0 while the cover's height limit
        // keeps its minimum.
        QTest::addRow("nothing to show in") << 20.0 << 0.0 << AlbumLayout { false, 0, 0, 160 };
    }

    void layoutByWindow()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(AlbumLayout, expected);
        const AlbumLayout layout = albumLayout(width, height);
        // Compared field by field, so that a failure names the value that differs.
        QCOMPARE(layout.sideBySide, expected.sideBySide);
        QCOMPARE(layout.contentWidth, expected.contentWidth);
        QCOMPARE(layout.coverWidth, expected.coverWidth);
        QCOMPARE(layout.coverMaxHeight, expected.coverMaxHeight);
    }

    // At the window sizes people use, play (and side by side the tracks) shows without scrolling, and
    // Tab through the page keeps the focus in view.
    void playIsInTheFirstScreen_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("sideBySide");
        QTest::addRow("1280 x 720") << QSize(1280, 720) << true;
        QTest::addRow("1600 x 1000") << QSize(1600, 1000) << true;
        QTest::addRow("900 x 720") << QSize(900, 720) << false;
    }

    void playIsInTheFirstScreen()
    {
        QFETCH(QSize, window);
        QFETCH(bool, sideBySide);
        // Resized before the shell loads, so that the page is laid out for this window from the
        // start.
        m_scene->resize(window);
        const ShellPages pages = loadShell();
        QVERIFY2(pages.stack, qPrintable(m_scene->errors()));
        const CatalogStoryRef story
            = storyWith({ part1, part2, part3 }, coverPicture(), QStringLiteral("Ein Fluss im Abendlicht"));
        pushAlbum(pages, story);
        QTRY_VERIFY(pages.depth() == 2 && pages.settled());
        auto *album = pages.top();
        QQuickItem *cover = below(album, "cover");
        // The picture loads on its own time; measuring earlier would check the page with its
        // placeholder instead of the cover.
        QTRY_VERIFY(cover->property("showsPicture").toBool());
        QVERIFY(m_scene->waitForFrames(2));
        QQuickItem *play = below(album, "playButton");
        QVERIFY(play);
        // An empty text means that nothing hides the item; otherwise the text becomes the failure
        // message.
        QString hidden = m_scene->hiddenBy(play);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        // Side by side, the track list starts in the first screen too.
        if (sideBySide) {
            hidden = m_scene->hiddenBy(below(album, "track1"));
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        }
        const QPointF coverAt = cover->mapToItem(play, QPointF(0, 0));
        // The cover's corner is seen from the play button. Side by side, the cover reaches down
        // past the button's top and ends left of it, each within a pixel. A cover of 400 x 225 at
        // (-420, -100) passes, as -100 > -224 and -420 < -399; one at (0, -300) lies above the
        // button and fails both.
        QCOMPARE(coverAt.y() > -cover->height() + 1 && coverAt.x() < -cover->width() + 1, sideBySide);
        m_scene->screenshot(QStringLiteral("album_page_%1x%2").arg(window.width()).arg(window.height()));

        // Focus is set with the Tab reason and then moves on twelve times, and after each step the
        // focused item has to be in view, which needs the page to scroll along.
        play->forceActiveFocus(Qt::TabFocusReason);
        for (int step = 0; step < 12; ++step) {
            m_scene->key(Qt::Key_Tab);
            hidden = m_scene->focusHiddenBy();
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        }
    }

    void coverDescription_data()
    {
        QTest::addColumn<QString>("imageDescription");
        QTest::addColumn<QString>("expected");
        QTest::addRow("the story's own") << QStringLiteral("Ein Fluss im Abendlicht")
                                         << QStringLiteral("Ein Fluss im Abendlicht");
        QTest::addRow("empty") << QString() << QStringLiteral("Cover von Die lange Reise");
    }

    void coverDescription()
    {
        QFETCH(QString, imageDescription);
        QFETCH(QString, expected);
        // The leading :: picks the free function; inside the class the plain name means this test
        // itself.
        QCOMPARE(::coverDescription(*storyWith({ part1 }, std::nullopt, imageDescription)), expected);
        QQuickItem *page = openAlbum(storyWith({ part1 }, std::nullopt, imageDescription));
        QCOMPARE(below(page, "cover")->property("description").toString(), expected);
    }

    void oneFileShowsNoChooser()
    {
        QQuickItem *page = openAlbum(storyWith({ part1 }));
        QVERIFY(below(page, "legalMenuButton"));
        // below() finds hidden items as well, so the chooser is there with a single file but must
        // not be visible.
        QVERIFY(!below(page, "chooser")->isVisible());
        QVERIFY(below(page, "playButton"));
    }

    void chooserListsTheFiles()
    {
        QQuickItem *page = openAlbum(storyWith({ part1, part2, part3 }));
        QQuickItem *chooser = below(page, "chooser");
        QVERIFY(chooser->isVisible());
        QCOMPARE(chooser->property("model").toStringList(),
            (QStringList { QStringLiteral("Erster Teil"), QStringLiteral("Zweiter Teil"), QStringLiteral("Teil 3") }));
        QCOMPARE(chooser->property("currentIndex").toInt(), 0);
    }

    void choosingGivesAFreshBlockAndPlaysNothing()
    {
        QQuickItem *page = openAlbum(storyWith({ part1, part2, part3 }));
        // A QPointer turns null when its object is deleted, so the wait below proves that the old
        // block was destroyed and not merely hidden or reused for the new file.
        QPointer<PlaybackControlsState> first = blockOn(page);
        QVERIFY(first);
        playerOn(page)->setSelected(2);
        QTRY_VERIFY(!first);
        PlaybackControlsState *third = blockOn(page);
        QVERIFY(third);
        QCOMPARE(third->audioValue().value<AudioItem>(), part3);
        QCOMPARE(below(page, "chooser")->property("currentIndex").toInt(), 2);
        // Choosing alone starts nothing: the world still has no player, and the playback has no
        // current item.
        QVERIFY(!m_world->hasPlayer());
        QVERIFY(!m_playback->current());
    }

    void captionedFilesAreListedByTheirCaptions()
    {
        const CatalogStoryRef story = blockEditorAlbum();
        QVERIFY(story);
        QQuickItem *page = openAlbum(story);
        QVERIFY(page);
        // The excerpt ended in the bare address of a file, which must be gone from the summary
        // while the sentence before it stays whole.
        QCOMPARE(below(page, "summary")->property("text").toString(),
            QStringLiteral("Drei Lieder vom Fluss, vom Nachtzug und vom Abschied."));
        QQuickItem *chooser = below(page, "chooser");
        QCOMPARE(chooser->property("model").toStringList(),
            (QStringList { QStringLiteral("Stadt & Fluss (Titelsong)"), QStringLiteral("Nachtzug nach Norden"),
                QStringLiteral("Abspann (instrumental)") }));

        // The chooser opens with a click; the keys pick the file without a caption.
        QVERIFY(m_scene->click(chooser));
        auto *popup = chooser->property("popup").value<QObject *>();
        // opened turns true only when the opening transition is over, so the keys below reach a
        // list that is ready for them.
        QTRY_VERIFY(popup->property("opened").toBool());
        // The software renderer of offscreen tests draws no shader effect, and Material's
        // popup background is one (its shadow): without it, the list would lie bare on the page.
        auto *popupBackground = popup->property("background").value<QQuickItem *>();
        QVERIFY(popupBackground);
        popupBackground->property("layer").value<QObject *>()->setProperty("enabled", false);
        QVERIFY(m_scene->waitForFrames(2));
        // An empty result passes only while the screenshot folder is not set. Once it is set, a
        // picture that could not be taken fails the test.
        QVERIFY(!m_scene->screenshot(QStringLiteral("album_captioned_files")).isEmpty()
            || qEnvironmentVariableIsEmpty("QUILLFEN_SCREENSHOT_DIR"));
        // The list opens on index 0, so two steps down mark index 2, and Return takes it.
        m_scene->key(Qt::Key_Down);
        m_scene->key(Qt::Key_Down);
        m_scene->key(Qt::Key_Return);
        QTRY_COMPARE(playerOn(page)->selected(), 2);
        // visible stays true until the closing transition ends; before that the list could still
        // lie over the play button that is clicked next.
        QTRY_VERIFY(!popup->property("visible").toBool());

        // The bar names the file as the chooser does.
        QVERIFY(m_scene->click(below(page, "playButton")));
        QTRY_COMPARE(m_world->item(QStringLiteral("title"))->property("text").toString(),
            QStringLiteral("Abspann (instrumental)"));
        // Compared with the chooser's own text as well, so the two places cannot drift apart even
        // if the expected wording changes.
        QCOMPARE(m_world->item(QStringLiteral("title"))->property("text").toString(),
            chooser->property("displayText").toString());
        QVERIFY(m_scene->waitForFrames(2));
        QVERIFY(!m_scene->screenshot(QStringLiteral("album_captioned_files_playing")).isEmpty()
            || qEnvironmentVariableIsEmpty("QUILLFEN_SCREENSHOT_DIR"));
    }

    void opensOnThePlayingFileAndFollowsASkipIntoTheThird()
    {
        const CatalogStoryRef story = storyWith({ part1, part2, part3 });
        // 130,000 ms lies in the second chapter of part2, which begins at 120,000 and is its last.
        // Going to the next one therefore leaves the file and leads into part3.
        runTask(m_playback->play(
            PlaybackItem { story->title, std::nullopt, part2, std::nullopt, story->audio, [] {} }, 130'000));
        QQuickItem *page = openAlbum(story);
        CatalogAudioPlayerState *player = playerOn(page);
        QCOMPARE(player->selected(), 1);
        QCOMPARE(blockOn(page)->audioValue().value<AudioItem>(), part2);

        QQuickItem *next = m_world->item(QStringLiteral("next"));
        QTRY_VERIFY(next->isEnabled());
        QVERIFY(m_scene->click(next));
        // The playback and the selection have changed by the time the click returns, so they are
        // compared at once. The chooser and the controls follow through QML and are awaited.
        QCOMPARE(m_playback->current()->audio, part3);
        QCOMPARE(player->selected(), 2);
        QTRY_COMPARE(below(page, "chooser")->property("currentIndex").toInt(), 2);
        QTRY_COMPARE(blockOn(page)->audioValue().value<AudioItem>(), part3);
        QTRY_COMPARE(blockOn(page)->playText(), QStringLiteral("Pause"));
    }

    void anotherStorysFileLeavesTheChoice()
    {
        QQuickItem *page = openAlbum(storyWith({ part1, part2, part3 }));
        CatalogAudioPlayerState *player = playerOn(page);
        player->setSelected(2);
        // This file is not in the page's list, for which activeFileIndex would give 0. The
        // selection must stay at 2 instead of jumping to the first file.
        runTask(m_playback->play(foreignItem()));
        QCOMPARE(m_playback->file(), foreignFile.url);
        QCOMPARE(player->selected(), 2);
        QCOMPARE(below(page, "chooser")->property("currentIndex").toInt(), 2);
    }

    void takesTheStorysAudioListAsQmlHandsItOn()
    {
        const CatalogStoryRef story = storyWith({ part1, part2, part3 });
        // Replaces the scene with the player alone, without an album page around it. The file list
        // goes from C++ through a QML var property and back, and the checks below compare it with
        // the original.
        QQuickItem *slot = m_scene->loadText(R"(
import QtQuick
import Quillfen.Audio

Item {
    property var story
    CatalogAudioPlayer {
        objectName: "slotPlayer"
        width: 600
        albumTitle: story.title
        cover: story.image
        coverAsset: "assets/images/reise.png"
        files: story.audio
    }
}
)",
            { { QStringLiteral("story"), QVariant::fromValue(*story) } });
        QVERIFY2(slot, qPrintable(m_scene->errors()));
        auto *player
            = m_world->item(QStringLiteral("slotPlayer"))->property("playerState").value<CatalogAudioPlayerState *>();
        QCOMPARE(player->labels(),
            (QStringList { QStringLiteral("Erster Teil"), QStringLiteral("Zweiter Teil"), QStringLiteral("Teil 3") }));
        QVERIFY(m_scene->click(m_world->item(QStringLiteral("playButton"))));
        QCOMPARE(m_playback->current()->audio, part1);
        QCOMPARE(m_playback->current()->files, story->audio);
        QCOMPARE(m_playback->current()->albumTitle, story->title);
        QCOMPARE(m_playback->current()->coverAsset, std::optional<QString>(QStringLiteral("assets/images/reise.png")));
        // The story has no picture, and that must arrive as no value at all, not as an empty
        // address. The asset path is passed on beside it unchanged.
        QCOMPARE(m_playback->current()->cover, std::nullopt);
    }

    void albumAreaReturnsToTheAlbumPage()
    {
        // The album lies above the home page, so the inner depth is 2 here, then 3 with the other
        // page, while the overlay raises only the outer stack.
        QQuickItem *album = openAlbum(storyWith({ part1, part2 }));
        QVERIFY(m_scene->click(below(album, "playButton")));
        QVERIFY(m_playback->current());
        QMetaObject::invokeMethod(root(), "pushOther");
        QTRY_COMPARE(innerDepth(), 3);
        QMetaObject::invokeMethod(root(), "pushOverlay");
        QTRY_COMPARE(topDepth(), 2);
        QTRY_VERIFY(!moving());

        // The overlay covers the bar here; its action is what a tap runs.
        auto *bar = m_world->item(QStringLiteral("bar"))->property("barState").value<NowPlayingBarState *>();
        bar->openAlbum();
        // One action has to unwind both stacks, the overlay from the outer one and the other page
        // from the inner one. It must end on the very same page object, not on a new page of the
        // same story.
        QTRY_COMPARE(topDepth(), 1);
        QTRY_COMPARE(innerDepth(), 2);
        QCOMPARE(innerPage(), album);
    }

    void albumAreaOpensANewPageAfterTheOldOneClosedAndReturnsToIt()
    {
        const CatalogStoryRef story = storyWith({ part1, part2 });
        QPointer<QQuickItem> album = openAlbum(story);
        QVERIFY(m_scene->click(below(album, "playButton")));
        QMetaObject::invokeMethod(root(), "closeInnerPage");
        QTRY_COMPARE(innerDepth(), 1);
        // Waits until the page object is deleted, so that what opens next cannot be the old page
        // again.
        QTRY_VERIFY(!album);
        QTRY_VERIFY(!moving());

        QQuickItem *albumArea = m_world->item(QStringLiteral("albumArea"));
        QVERIFY(m_scene->click(albumArea));
        QTRY_COMPARE(innerDepth(), 2);
        QTRY_VERIFY(!moving());
        QPointer<QQuickItem> reopened = innerPage();
        QVERIFY(reopened);
        // The test's scene pushed the first page itself; this one was made by the way back, so its
        // type, title and menu are checked anew.
        QVERIFY(reopened->inherits("QQuickPage"));
        QCOMPARE(reopened->property("title").toString(), story->title);
        QVERIFY2(below(reopened, "legalMenuButton"), "the new page has the legal menu in its title bar");
        // The new page shows the playing file with its controls.
        QTRY_COMPARE(blockOn(reopened)->playText(), QStringLiteral("Pause"));

        QMetaObject::invokeMethod(root(), "pushOther");
        QTRY_COMPARE(innerDepth(), 3);
        QTRY_VERIFY(!moving());
        // The second return has to find the page that the first one opened: depth 2 and the same
        // object show that it went back instead of pushing a third copy.
        QVERIFY(m_scene->click(albumArea));
        QTRY_COMPARE(innerDepth(), 2);
        QCOMPARE(innerPage(), reopened.data());
    }

    void coverWithoutPictureIsASixteenByNinePlaceholder()
    {
        QQuickItem *page = openAlbum(storyWith({ part1 }));
        QQuickItem *cover = below(page, "cover");
        QTRY_VERIFY(cover->width() > 0);
        QVERIFY(!cover->property("showsPicture").toBool());
        // Nine sixteenths of the width, with one pixel left for rounding: a cover 700 wide should
        // be 393.75 high, so 394 passes.
        QTRY_VERIFY(qAbs(cover->height() - cover->width() * 9 / 16) <= 1);
    }

    void aPictureThatFailsToLoadGivesThePlaceholder()
    {
        QQuickItem *page
            = openAlbum(storyWith({ part1 }, QUrl::fromLocalFile(m_pictures.filePath(QStringLiteral("fehlt.png")))));
        QQuickItem *cover = below(page, "cover");
        QTRY_VERIFY(cover->width() > 0);
        // Awaited first, because showsPicture is false while a picture is still loading too, and
        // the check below would then prove nothing.
        QTRY_VERIFY(pictureGaveUp(cover));
        QVERIFY(!cover->property("showsPicture").toBool());
        QTRY_VERIFY(qAbs(cover->height() - cover->width() * 9 / 16) <= 1);
    }

    void inTheShellTheBarStaysAndLeadsBackAfterTheUserMovedOn()
    {
        m_scene->resize(QSize(1100, 1300));
        const ShellPages pages = loadShell();
        QVERIFY2(pages.stack, qPrintable(m_scene->errors()));
        // Nothing has played: no bar at all, and no space for it.
        QVERIFY(!m_scene->find(QStringLiteral("now-playing-bar")));
        QCOMPARE(m_scene->find(QStringLiteral("slot-now-playing"))->height(), 0.0);

        // The album page as a story card pushes it.
        const CatalogStoryRef story
            = storyWith({ part1, part2, part3 }, coverPicture(), QStringLiteral("Ein Fluss im Abendlicht"));
        pushAlbum(pages, story);
        QTRY_COMPARE(pages.depth(), 2);
        QTRY_VERIFY(pages.settled());
        QPointer<QQuickItem> album = pages.top();
        QVERIFY(m_scene->click(below(album, "track2")));
        // The second track is the second chapter of part1, which begins at 60,000 ms, so the click
        // starts playback there and not at the beginning of the file.
        QCOMPARE(m_playback->positionMs(), 60'000);
        QQuickItem *bar = m_world->item(QStringLiteral("now-playing-bar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());

        // Off to another section: the album page closes, the bar stays.
        QVERIFY(m_scene->click(QStringLiteral("navigation-Audiothek")));
        // Changing the section has to delete the album page, not keep it below the new one; the
        // depth of 2 after it is the shell's first page and the section.
        QTRY_VERIFY(!album);
        QTRY_VERIFY(pages.settled());
        QCOMPARE(pages.depth(), 2);
        QVERIFY(bar->isVisible());
        // The bar shows the title of the chapter that is playing, not that of the file or the
        // story.
        QCOMPARE(m_world->item(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Am Fluss"));

        QVERIFY(m_scene->click(m_world->item(QStringLiteral("albumArea"))));
        // The album is opened on top of the section the user moved to, so that page stays below
        // and the back button leads to it.
        QTRY_COMPARE(pages.depth(), 3);
        QTRY_VERIFY(pages.settled());
        QQuickItem *reopened = pages.top();
        QCOMPARE(reopened->property("title").toString(), story->title);
        QTRY_COMPARE(blockOn(reopened)->playText(), QStringLiteral("Pause"));
        QVERIFY(below(reopened, "pageHeaderBack")->isVisible());

        // A listener's view: the playing album with its track list and the bar.
        QQuickItem *cover = below(reopened, "cover");
        QTRY_VERIFY(cover->property("showsPicture").toBool());
        QTRY_VERIFY(qAbs(cover->height() - cover->width() * 360 / 640) <= 1);
        // The elapsed time counts from the start of the chapter: 83,000 - 60,000 ms is 23 seconds,
        // shown as 0:23.
        fake().events.positionChanged(std::chrono::milliseconds(83'000));
        QTRY_COMPARE(m_world->item(QStringLiteral("elapsed"))->property("text").toString(), QStringLiteral("0:23"));
        // The bar was laid out while hidden; once its layout settles, its time texts stand
        // clear of its slider.
        const auto box = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
        const auto timesClearOfTheSlider = [&] {
            const QRectF elapsed = box(m_world->item(QStringLiteral("elapsed")));
            const QRectF length = box(m_world->item(QStringLiteral("length")));
            const QList<QQuickItem *> sliders = m_scene->findAll(QStringLiteral("slider"));
            // More than one item can be named "slider", so the bar's own is told by its place: its
            // middle lies within 2 px of the middle of the elapsed time. The texts must then end
            // before it and begin after it.
            const auto barSlider = std::find_if(sliders.begin(), sliders.end(),
                [&](QQuickItem *slider) { return qAbs(box(slider).center().y() - elapsed.center().y()) < 2; });
            return barSlider != sliders.end() && elapsed.right() <= box(*barSlider).left()
                && box(*barSlider).right() <= length.left();
        };
        QTRY_VERIFY(timesClearOfTheSlider());
        QVERIFY(!m_scene->screenshot(QStringLiteral("album_player")).isEmpty()
            || qEnvironmentVariableIsEmpty("QUILLFEN_SCREENSHOT_DIR"));
    }

    // Leaving the album page for the main menu and coming back through the bar, again and again:
    // each new page is built from the story alone and has its legal menu. The old page and
    // everything it made are gone before each return.
    void theBarRebuildsTheAlbumPageFromTheStoryEveryTime()
    {
        const ShellPages pages = loadShell();
        QVERIFY2(pages.stack, qPrintable(m_scene->errors()));

        const CatalogStoryRef story = storyWith({ part1, part2 });
        pushAlbum(pages, story);
        QTRY_COMPARE(pages.depth(), 2);
        QTRY_VERIFY(pages.settled());
        QPointer<QQuickItem> album = pages.top();
        QVERIFY(m_scene->click(below(album, "playButton")));
        QVERIFY(m_playback->current());
        // Looked up once, because the bar outlives the pages that come and go in the rounds below.
        QQuickItem *albumArea = m_world->item(QStringLiteral("albumArea"));

        for (int round = 0; round < 20; ++round) {
            QVERIFY(m_scene->click(below(album, "pageHeaderBack")));
            QTRY_COMPARE(pages.depth(), 1);
            QTRY_VERIFY(!album);
            QTRY_VERIFY(pages.settled());
            // What the old page made is really gone, not just hidden.
            m_scene->engine().collectGarbage();
            // Collecting garbage may only mark objects for later deletion. Sending the deferred
            // deletes carries them out now, before the bar is asked for a new page.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            QVERIFY(m_scene->click(albumArea));
            QTRY_COMPARE(pages.depth(), 2);
            QTRY_VERIFY(pages.settled());
            // The pointer moves on to the new page, so that the next round waits for the deletion
            // of this one and not of a page long gone.
            album = pages.top();
            QCOMPARE(album->objectName(), QStringLiteral("albumPage"));
            QCOMPARE(album->property("title").toString(), story->title);
            QQuickItem *menu = below(album, "legalMenuButton");
            QVERIFY2(menu && menu->isVisible(), qPrintable(QStringLiteral("round %1 without legal menu").arg(round)));
            // Each rebuilt page has to join the playback that is still running, so its button
            // offers a pause from the start.
            QTRY_COMPARE(blockOn(album)->playText(), QStringLiteral("Pause"));
        }
    }

    // What the way back keeps of a page's properties: plain data only.
    void pagePropertiesKeepPlainDataOnly_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("plain");
        QObject object;
        QTest::addRow("text") << QVariant(QStringLiteral("Jugend-Geschichten")) << true;
        QTest::addRow("number") << QVariant(3) << true;
        QTest::addRow("a story value") << QVariant::fromValue(Story {}) << true;
        QTest::addRow("a catalog story") << QVariant::fromValue(storyWith({ part1 })) << true;
        QTest::addRow("a list of texts") << QVariant(QVariantList { QStringLiteral("a"), 2 }) << true;
        QTest::addRow("an object") << QVariant::fromValue(&object) << false;
        // The type decides, not the value: even a null pointer to a component does not count as
        // plain data.
        QTest::addRow("a component") << QVariant::fromValue(static_cast<QQmlComponent *>(nullptr)) << false;
        QTest::addRow("a script value") << QVariant::fromValue(QJSValue(1)) << false;
        // A container is only as plain as what it holds, so one object inside turns the whole
        // entry down.
        QTest::addRow("an object inside a map")
            << QVariant(QVariantMap { { QStringLiteral("menu"), QVariant::fromValue(&object) } }) << false;
        QTest::addRow("an object inside a list") << QVariant(QVariantList { 1, QVariant::fromValue(&object) }) << false;
    }

    void pagePropertiesKeepPlainDataOnly()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, plain);
        QCOMPARE(isPlainPageData(value), plain);
        QStringList lines;
        // The sink writes into a local list, so the earlier one must be back in place before the
        // first check: a failing QCOMPARE leaves the function at once and would leave the sink
        // behind with a list that no longer exists.
        const DiagnosticSink previous = setDiagnosticSink([&](const QString &line) { lines.append(line); });
        const QVariantMap kept = plainPageProperties(
            { { QStringLiteral("story"), QStringLiteral("reise") }, { QStringLiteral("entry"), value } });
        setDiagnosticSink(previous);
        QCOMPARE(kept.contains(QStringLiteral("entry")), plain);
        // Turning down one entry must not cost the others; the text beside it is kept in each
        // case.
        QCOMPARE(kept.value(QStringLiteral("story")).toString(), QStringLiteral("reise"));
        // A dropped property is reported in exactly one line that names it, and a kept one in
        // none.
        QCOMPARE(lines,
            plain ? QStringList()
                  : QStringList { QStringLiteral("Seiteneigenschaft ohne reine Daten nicht gemerkt: entry") });
    }

    void theStoryPagesPlayerLeadsBackToANewStoryPage()
    {
        m_scene->resize(QSize(1100, 1000));
        const ShellPages pages = loadShell();
        QVERIFY2(pages.stack, qPrintable(m_scene->errors()));

        Story story;
        story.title = QStringLiteral("Der Leuchtturm");
        story.slug = QStringLiteral("der-leuchtturm");
        story.epub = QStringLiteral("https://quillfen.example/buch/leuchtturm.epub");
        story.audio = { part1, part2 };
        // The back label reaches the page only through these properties, so finding it on the
        // reopened page shows that they were remembered with it.
        push(pages, QStringLiteral("qrc:/Quillfen/Screens/StoryPage.qml"),
            { { QStringLiteral("story"), QVariant::fromValue(story) },
                { QStringLiteral("backLabel"), QStringLiteral("Jugend-Geschichten") } });
        QTRY_COMPARE(pages.depth(), 2);
        QTRY_VERIFY(pages.settled());
        QPointer<QQuickItem> storyPage = pages.top();
        QVERIFY(below(storyPage, "chooser"));
        QVERIFY(m_scene->click(below(storyPage, "playButton")));
        QCOMPARE(m_playback->current()->albumTitle, story.title);

        QVERIFY(m_scene->click(QStringLiteral("navigation-Musik")));
        // The first story page has to be deleted before the bar is clicked, so the page that opens
        // is built again from the remembered data.
        QTRY_VERIFY(!storyPage);
        QTRY_VERIFY(pages.settled());
        QVERIFY(m_scene->click(m_world->item(QStringLiteral("albumArea"))));
        QTRY_COMPARE(pages.depth(), 3);
        QTRY_VERIFY(pages.settled());
        QQuickItem *reopened = pages.top();
        QCOMPARE(reopened->objectName(), QStringLiteral("story-page"));
        QCOMPARE(reopened->property("backLabel").toString(), QStringLiteral("Jugend-Geschichten"));
        // The story is read back as a value and compared by title, as the new page holds its own
        // copy.
        QCOMPARE(reopened->property("story").value<Story>().title, story.title);
        QTRY_COMPARE(blockOn(reopened)->playText(), QStringLiteral("Pause"));
        QVERIFY(!m_scene->screenshot(QStringLiteral("story_page_audio")).isEmpty()
            || qEnvironmentVariableIsEmpty("QUILLFEN_SCREENSHOT_DIR"));
    }
};

// Supplies main and runs the private slots of the class. The moc include after it is needed
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestAlbumPlayer)
#include "tst_album_player.moc"
