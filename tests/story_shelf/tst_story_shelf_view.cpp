/*
 * These tests render the story shelf and its picture element in real Quick scenes and check what a
 * reader would see, click or reach by keyboard. Pictures come from a local test server that is
 * started once and shared by the tests, while each test builds its own app state and scene.
 * Loading, page changes and drawing run through the event loop, so the tests wait for a status,
 * the stack's depth and busy flag, or a number of frames before they go on. Catalog content comes
 * from SiteAppState; without it the built-in books are shown.
 */
#include "qml_scene.h"
#include "screens_view.h"
#include "assets.h"
#include "story.h"
#include "text_scale.h"

#include <QQmlEngine>
#include <QSet>

#include <QAccessible>
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QTest>

using namespace testsupport;

namespace {

// The height is left open, so the element must derive it from its width: 480 x 9 / 16 = 270. The
// loud corner colour occurs nowhere else on the page, which lets single pixels prove the rounding.
const QByteArray imagePage = R"(
import QtQuick
import Quillfen.Screens

Item {
    property var story
    StoryImage {
        objectName: "image"
        x: 20
        y: 20
        width: 480
        story: parent.story
        cornerColor: "#FF00FF"
    }
}
)";

// One flat colour in 16:9 survives scaling unchanged, so a pixel from the middle can be compared
// exactly. PNG matters too, since a lossy format could shift the colour.
QByteArray pngPicture()
{
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0xD7, 0x86, 0x78));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Without an address the story has no network picture at all, which is a different case from an
// address that fails to load.
Story pictured(const QString &imageAsset, std::optional<QUrl> imageUrl)
{
    Story story;
    story.title = QStringLiteral("Bild");
    story.slug = QStringLiteral("bild");
    story.imageAsset = imageAsset;
    story.imageDescription = QStringLiteral("Ein Leuchtturm im Regen");
    story.imageUrl = std::move(imageUrl);
    return story;
}

} // namespace

class TestStoryShelfView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The server must be up before m_site.url() is used for a picture
    // address.
    void initTestCase()
    {
        FakeSite::trustTestCaOnly();
        setAssetReader(buildAssetReader());
        QVERIFY(m_site.start());
        m_site.serve("/bild.png", FakeResponse::ok(pngPicture(), "image/png"));
        // This answer is the failure that the fallback rows need.
        m_site.serve("/fehlt.png", FakeResponse::withStatus(404));
    }

    // An empty "shown" means that the network address itself is expected; it is built from m_site
    // when the test runs. An empty "path" means a story without any address.
    void pictureOrItsFallback_data()
    {
        QTest::addColumn<QString>("imageAsset");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("shown");
        QTest::addRow("network picture") << "" << "/bild.png" << false << "";
        QTest::addRow("failing picture: the book's own") << "laterne-im-nebelwald.png" << "/fehlt.png" << true
                                                         << "image://asset/assets/images/laterne-im-nebelwald.png";
        QTest::addRow("failing picture: the section's") << "" << "/fehlt.png" << true
                                                        << "image://asset/assets/menu/jugend-geschichten.webp";
        // Nothing fails here: with no address the book's own picture is the source from the start.
        QTest::addRow("no network picture") << "mira-und-der-sternenkompass.webp" << "" << true
                                            << "image://asset/assets/images/mira-und-der-sternenkompass.webp";
    }

    void pictureOrItsFallback()
    {
        QFETCH(QString, imageAsset);
        QFETCH(QString, path);
        QFETCH(bool, fallback);
        QFETCH(QString, shown);
        TestAppState app;
        QmlScene scene(QSize(540, 320));
        // The empty path becomes no address rather than an empty one, so the story really lacks a
        // network picture.
        const std::optional<QUrl> address = path.isEmpty() ? std::nullopt : std::optional<QUrl>(m_site.url(path));
        QQuickItem *root = scene.loadText(imagePage, {{QStringLiteral("story"), QVariant::fromValue(pictured(imageAsset, address))}});
        QVERIFY2(root, qPrintable(scene.errors()));
        QQuickItem *image = scene.find(QStringLiteral("image"));
        QQuickItem *picture = scene.find(QStringLiteral("storyPicture"));
        QVERIFY(image && picture);
        // The 16:9 box stands while the picture loads.
        QCOMPARE(image->height(), 270.0);
        // Status 1 is Ready in Qt Quick's Image. The check is repeated until it holds, which also
        // covers the switch to the fallback after a failed load.
        QTRY_COMPARE(picture->property("status").toInt(), 1);
        QCOMPARE(image->property("showsFallback").toBool(), fallback);
        // The fallback may show for two reasons only: the load failed, or there was no address to
        // load.
        if (fallback)
            QCOMPARE(picture->property("failed").toBool() || path.isEmpty(), true);
        // After a failure the picture shown is named by "fallback"; in the other cases it is
        // "source".
        const QUrl source = picture->property("failed").toBool() ? picture->property("fallback").toUrl()
                                                                 : picture->property("source").toUrl();
        QCOMPARE(source.toString(), shown.isEmpty() ? m_site.url(path).toString() : shown);

        // Something is drawn in the box: not the page's plain background in its middle.
        QVERIFY(scene.waitForFrames(2));
        // Grabbed only after further frames, because a loaded picture is not yet a drawn one.
        const QImage frame = scene.window().grabWindow();
        // The middle of the box: 20 + 480 / 2 = 260 and 20 + 270 / 2 = 155.
        QVERIFY(frame.pixelColor(260, 155) != QColor(0x11, 0x15, 0x1C));
        if (!fallback)
            QCOMPARE(frame.pixelColor(260, 155).rgb(), QColor(0xD7, 0x86, 0x78).rgb());
        // The corners are rounded: the very corner shows the surface around the picture.
        QCOMPARE(frame.pixelColor(20, 20).rgb(), QColor(0xFF, 0x00, 0xFF).rgb());
        // The opposite corner's last pixel: 20 + 480 - 1 = 499 and 20 + 270 - 1 = 289.
        QCOMPARE(frame.pixelColor(499, 289).rgb(), QColor(0xFF, 0x00, 0xFF).rgb());
        // Ten pixels in from both edges the picture must already cover the corner colour, so the
        // rounding stays small.
        QVERIFY(frame.pixelColor(30, 30).rgb() != QColor(0xFF, 0x00, 0xFF).rgb());
    }

    void builtInBooksBeforeAnyCatalog()
    {
            TestAppState app;
        QmlScene scene(QSize(1280, 1000));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(pushScreen(stack, QStringLiteral("StoryShelf.qml"),
                           {{QStringLiteral("controller"), QVariant::fromValue(&app.catalog())}}));
        QVERIFY(scene.waitForFrames(3));
        QStringList shown;
        for (const Story &story : builtInStories()) {
            QQuickItem *card = scene.find(QStringLiteral("story-") + story.slug);
            QVERIFY2(card && card->isVisible(), qPrintable(story.slug));
            // Built-in books have no audio, so their cards may only invite to reading.
            QVERIFY(!showsText(card, QStringLiteral("Lesen und hören →")));
            QVERIFY(showsText(card, QStringLiteral("Buch entdecken →")));
            shown.append(story.slug);
        }
        QCOMPARE(shown.size(), 3);
        // Searches the whole window, since the empty text would stand outside the cards.
        QVERIFY(!showsText(scene.window().contentItem(), QStringLiteral("Hier erscheinen neue Jugend-Geschichten.")));
        // The pictures load on their own; the screenshot waits for them.
        const auto allLoaded = [&scene] {
            // The size is checked first because all_of is true for an empty list, which would end
            // the wait before any picture exists.
            const QList<QQuickItem *> pictures = scene.findAll(QStringLiteral("storyPicture"));
            return pictures.size() == 3 && std::all_of(pictures.cbegin(), pictures.cend(), [](QQuickItem *picture) {
                       return picture->property("status").toInt() == 1;
                   });
        };
        QTRY_VERIFY(allLoaded());
        QVERIFY(scene.waitForFrames(2));
        scene.screenshot(QStringLiteral("story_shelf"));
    }

    void columnsFollowTheTextScale_data()
    {
        QTest::addColumn<qreal>("textScale");
        QTest::addColumn<int>("columns");
        QTest::addRow("normal text") << 1.0 << 3;
        // 900 / 1.25 is 720 units, too few for three columns. The heading's 38 x 1.25 = 47.5
        // pixels is cut to 47 by the int conversion.
        QTest::addRow("text at 125 percent") << 1.25 << 2;
    }

    void columnsFollowTheTextScale()
    {
            QFETCH(qreal, textScale);
        QFETCH(int, columns);
        TestAppState app;
        // The page frame leaves 24 px at each side: the shelf gets 900 units.
        QmlScene scene(QSize(948, 900));
        // The singleton belongs to this scene's engine, so it is fetched from there. The factor is
        // set before the screen loads and thus applies from the first layout.
        auto *scale = scene.engine().singletonInstance<TextScale *>(
            qmlTypeId("Quillfen.Screens", 1, 0, "TextScale"));
        QVERIFY(scale);
        scale->source()->setFactor(textScale);
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(pushScreen(stack, QStringLiteral("StoryShelf.qml"),
                           {{QStringLiteral("controller"), QVariant::fromValue(&app.catalog())}}));
        QVERIFY(scene.waitForFrames(3));
        QQuickItem *shelf = scene.find(QStringLiteral("shelf"));
        QVERIFY(shelf);
        QCOMPARE(shelf->width(), 900.0);
        // Cards in one column share their left edge, so the distinct edges count the columns. With
        // three books and two columns the third card wraps below the first and adds no new edge.
        QSet<int> lefts;
        for (const Story &story : builtInStories())
            lefts.insert(qRound(scene.find(QStringLiteral("story-") + story.slug)->x()));
        QCOMPARE(lefts.size(), columns);
        // Text sizes follow the scale too.
        QCOMPARE(scene.find(QStringLiteral("shelf-heading"))->property("font").value<QFont>().pixelSize(),
                 int(38 * textScale));
        scale->source()->setFactor(1.0);
    }

    void cardOpensTheStoryPage()
    {
            TestAppState app;
        QmlScene scene(QSize(1280, 1000));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        pushScreen(stack, QStringLiteral("StoryShelf.qml"), {{QStringLiteral("controller"), QVariant::fromValue(&app.catalog())}});
        QVERIFY(scene.waitForFrames(2));
        const Story &second = builtInStories()[1];
        QVERIFY(scene.click(QStringLiteral("story-") + second.slug));
        // Depth 2 means the story page lies on top of the shelf. Waiting for the busy flag
        // afterwards lets the transition end before the page is examined.
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QQuickItem *page = stack->property("currentItem").value<QQuickItem *>();
        QVERIFY(page);
        // Compares the whole story by value, so the card must pass it on complete and not just its
        // slug.
        QCOMPARE(page->property("story").value<Story>(), second);
        QCOMPARE(page->property("backLabel").toString(), QStringLiteral("Jugend-Geschichten"));
    }

    void keyboardOpensACard()
    {
        TestAppState app;
        QmlScene scene(QSize(1280, 1000));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        pushScreen(stack, QStringLiteral("StoryShelf.qml"), {{QStringLiteral("controller"), QVariant::fromValue(&app.catalog())}});
        // The first Tab must wait for the page change to end, or focus could still move while the
        // order is recorded.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QStringList order;
        // Four steps: the home link and then the three books in list order. A step without a
        // focused item records an empty name and so fails the comparison.
        for (int step = 0; step < 4; ++step) {
            scene.key(Qt::Key_Tab);
            QQuickItem *focused = scene.window().activeFocusItem();
            order.append(focused ? focused->objectName() : QString());
        }
        QStringList expected{QStringLiteral("home-link")};
        for (const Story &story : builtInStories())
            expected.append(QStringLiteral("story-") + story.slug);
        QCOMPARE(order, expected);
        // After the fourth step the focus rests on the third card, hence index 2 below. Its
        // accessible name must be the title alone.
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(scene.window().activeFocusItem());
        QCOMPARE(card->text(QAccessible::Name), builtInStories()[2].title);
        scene.key(Qt::Key_Return);
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
    }

    void catalogShelfWithFoldersAndPlainCards()
    {
            // Each entry gives slug, category ids, summary, then whether it has audio and whether
            // it has a book. Category 4 shows up on the top level of the shelf, 20 as a folder
            // within it.
            SiteAppState site({{QStringLiteral("buch"), {4}, QStringLiteral("Ein Buch."), false, true},
                           {QStringLiteral("hoerspiel"), {4}, QStringLiteral("Nur zum Hören."), true, false},
                           {QStringLiteral("reise"), {20}, QStringLiteral("Eine Reise."), true, true}});
        QmlScene scene(QSize(1280, 1000));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        pushScreen(stack, QStringLiteral("StoryShelf.qml"), {{QStringLiteral("controller"), site.controller()}});
        QVERIFY(scene.waitForFrames(2));
        // A story with a book gets a "story-" card, one without gets a "post-" card. The story in
        // folder 20 must not show on this level, and the built-in books must be gone.
        QVERIFY(scene.find(QStringLiteral("folder-20")));
        QVERIFY(scene.find(QStringLiteral("story-buch")));
        QVERIFY(scene.find(QStringLiteral("post-hoerspiel")));
        QVERIFY(scene.findAll(QStringLiteral("story-reise")).isEmpty());
        for (const Story &story : builtInStories())
            QVERIFY(scene.findAll(QStringLiteral("story-") + story.slug).isEmpty());

        // A catalog story without a picture shows the section's picture, cropped to its card.
        QQuickItem *picture = scene.findAll(QStringLiteral("storyPicture")).value(0);
        // value(0) gives a null pointer for an empty list, so a missing picture fails here instead
        // of reading past the end.
        QVERIFY(picture);
        QTRY_COMPARE(picture->property("status").toInt(), 1);
        QCOMPARE(picture->property("source").toUrl().toString(),
                 QStringLiteral("image://asset/assets/menu/jugend-geschichten.webp"));
        QVERIFY(scene.waitForFrames(2));
        scene.screenshot(QStringLiteral("story_card_without_picture"));

        // The plain card of a story without a book opens the album page.
        QVERIFY(scene.click(QStringLiteral("post-hoerspiel")));
        QTRY_VERIFY(scene.find(QStringLiteral("testAlbum")));
        // Returns to the shelf and waits for the transition, so that the next click lands on a
        // settled page.
        popScreen(stack);
        QTRY_VERIFY(!stack->property("busy").toBool());

        // The folder shelf: its name as heading and as the back label of its cards.
        QVERIFY(scene.click(QStringLiteral("folder-20")));
        // Depth 2 again, as the album was popped: the shelf and the folder's shelf above it.
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(scene.waitForFrames(2));
        QQuickItem *card = scene.findAll(QStringLiteral("story-reise")).value(0);
        QVERIFY(card);
        // This story has both audio and a book, which selects the text for reading and listening.
        QVERIFY(showsText(card, QStringLiteral("Lesen und hören →")));
        QVERIFY(scene.click(card));
        // The third level is the story page, above the shelf and the folder shelf; its back label
        // must name the folder, not the section.
        QTRY_COMPARE(stack->property("depth").toInt(), 3);
        QCOMPARE(stack->property("currentItem").value<QQuickItem *>()->property("backLabel").toString(),
                 QStringLiteral("Abenteuer"));
    }

private:
    // Lives as long as the test object, so the addresses served in initTestCase() stay valid for
    // each data row.
    FakeSite m_site{FakeSite::Transport::tls};
};

// Unlike the guiless variant, this main creates an application object that can open windows, which
// the scenes need.
QTEST_MAIN(TestStoryShelfView)
#include "tst_story_shelf_view.moc"
