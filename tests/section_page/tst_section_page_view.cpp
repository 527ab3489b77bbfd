/*
 * Checks how a catalog section lays out its folders and cards, and what a click or key on them
 * opens. Apart from the grid test, each test builds an app state, loads the stack of screens into
 * a QmlScene, pushes a page with its initial properties and then looks items up by object name.
 * Stack transitions have to end before positions and clicks can be relied on, hence the waits on
 * busy and on frames. Links that leave the app go to a HostLinks object, which is made before the
 * click and whose answer the test chooses.
 */
#include "assets.h"
#include "book_cache.h"
#include "catalog.h"
#include "epub_fixture.h"
#include "qml_scene.h"
#include "reading_progress.h"
#include "screens_view.h"
#include "story_book.h"
#include "task_runner.h"
#include "transient_message.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Passed in as a page property and compared again in emptyTextWithoutCatalog, so the page has to
// show the text it was given, not one of its own.
const QString musicEmpty = QStringLiteral("Hier erscheinen die Alben und Soundtracks von QUILLFEN.");

// The second field holds category ids, and the tests rely on how they nest: posts in 1 stand on
// the section's top level, 10 to 13 are folders there, and 14 is a folder inside 10, so konzert is
// two clicks away. Of the two posts in 1, sommer-ep has audio and notizen has none, which decides
// what their cards open. A changed id moves a card to another page and breaks the expected orders.
const QList<SitePost> musicPosts{
    {QStringLiteral("sommer-ep"), {1}, QStringLiteral("Fünf Stücke für lange Abende."), true, false},
    {QStringLiteral("filmthema"), {10}, QStringLiteral("Das Thema aus dem Kurzfilm."), true, false},
    {QStringLiteral("konzert"), {14}, QStringLiteral("Live im Saal."), false, false},
    {QStringLiteral("live-a"), {12}, QString(), false, false},
    {QStringLiteral("live-b"), {13}, QString(), false, false},
    {QStringLiteral("drift"), {11}, QStringLiteral("Flächen und Rauschen."), false, false},
    {QStringLiteral("notizen"), {1}, QStringLiteral("Ein Album ohne Audio auf der Seite, nur zum Lesen."), false, false},
};

// The cards of a section without a page frame around them.
const QByteArray postsPage = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Base
import Quillfen.Screens

Item {
    id: page
    property CatalogController controller
    property int section

    SectionPageState {
        id: content
        controller: page.controller
        section: page.section
    }
    CatalogPosts {
        objectName: "posts"
        x: 24
        y: 24
        width: page.width - 48
        model: content.posts
        pageStack: page.StackView.view
    }
}
)";

// Initial properties for SectionPage.qml. No categoryId is set, and the page then shows the
// section's top level. The callers declare site before the scene, so the controller is still there
// while the page is destroyed.
QVariantMap musicPage(SiteAppState &site)
{
    return {{QStringLiteral("title"), QStringLiteral("Musik")},
            {QStringLiteral("emptyText"), musicEmpty},
            {QStringLiteral("section"), int(CatalogSection::music)},
            {QStringLiteral("controller"), site.controller()}};
}

QVariantMap postsProperties(SiteAppState &site)
{
    return {{QStringLiteral("section"), int(CatalogSection::music)}, {QStringLiteral("controller"), site.controller()}};
}

} // namespace

class TestSectionPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAssetReader(buildAssetReader());
        // The reading positions live below the app data folder.
        QVERIFY(m_data.isValid());
        // Set before a test builds its app state, so that paths taken from the variable lead into
        // the temporary folder and not into the user's own data. If the check above fails, Qt Test
        // runs none of the tests.
        qputenv("LOCALAPPDATA", m_data.path().toUtf8());
    }
    void musicFoldersAndCards();
    void folderPageAndBack();
    void emptyTextWithoutCatalog();
    void keyboardReachesEveryTileAndCard();
    void gridColumns_data();
    void gridColumns();
    void cardsShowTheirSymbols();
    void cardOpensTheAlbumOrTheArticle();
    void refusedArticleIsToldOnlyWhileTheListIsShown();
    void literaturePostOffersItsReadingSample();

private:
    QTemporaryDir m_data;
};

void TestSectionPageView::musicFoldersAndCards()
{
    SiteAppState site(musicPosts);
    QmlScene scene(QSize(1100, 900));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    QVERIFY(pushScreen(stack, QStringLiteral("SectionPage.qml"), musicPage(site)));
    QVERIFY(scene.waitForFrames(3));

    // Folders by name without case, the two "Live" folders apart; then the level's cards.
    QCOMPARE(topToBottom(scene, {"folder-10", "folder-11", "folder-12", "folder-13", "post-sommer-ep", "post-notizen"}),
             (QStringList{"folder-11", "folder-10", "folder-12", "folder-13", "post-sommer-ep", "post-notizen"}));
    QVERIFY(scene.findAll(QStringLiteral("post-filmthema")).isEmpty());
    // The item stays in the page when there is content and is merely hidden. This check keeps the
    // next one from using a null pointer.
    QVERIFY(scene.find(QStringLiteral("emptyText")));
    QVERIFY(!scene.find(QStringLiteral("emptyText"))->isVisible());
    // A story with audio plays; one without opens externally.
    QQuickItem *album = scene.find(QStringLiteral("post-sommer-ep"));
    QQuickItem *reading = scene.find(QStringLiteral("post-notizen"));
    QVERIFY(album && reading);
    QCOMPARE(album->findChild<QQuickItem *>(QStringLiteral("play-symbol")) != nullptr, true);
    QCOMPARE(reading->findChild<QQuickItem *>(QStringLiteral("external-symbol")) != nullptr, true);
    scene.screenshot(QStringLiteral("music_folder"));
}

void TestSectionPageView::folderPageAndBack()
{
    SiteAppState site(musicPosts);
    QmlScene scene(QSize(1100, 800));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    pushScreen(stack, QStringLiteral("SectionPage.qml"), musicPage(site));
    QVERIFY(scene.waitForFrames(2));

    QVERIFY(scene.click(QStringLiteral("folder-10")));
    // The push is animated, so depth and busy are polled; a click during the transition would meet
    // moving items.
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    QTRY_VERIFY(!stack->property("busy").toBool());
    QVERIFY(scene.waitForFrames(2));
    QCOMPARE(topToBottom(scene, {"folder-14", "post-filmthema"}), (QStringList{"folder-14", "post-filmthema"}));
    // The section page still lies below in the stack, but its cards must not be found while the
    // folder page covers it.
    QVERIFY(scene.findAll(QStringLiteral("post-sommer-ep")).isEmpty());

    // One more level down, then the icon-only back button closes only the top page.
    QVERIFY(scene.click(QStringLiteral("folder-14")));
    QTRY_COMPARE(stack->property("depth").toInt(), 3);
    QTRY_VERIFY(!stack->property("busy").toBool());
    QVERIFY(scene.waitForFrames(2));
    QVERIFY(!scene.findAll(QStringLiteral("post-konzert")).isEmpty());
    // More than one page in the stack can have a back button. The last match is taken for the one
    // on the top page, and the depth of 2 afterwards confirms it.
    const QList<QQuickItem *> backs = scene.findAll(QStringLiteral("back"));
    QVERIFY(!backs.isEmpty());
    QVERIFY(scene.click(backs.last()));
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
}

// The plain TestAppState is given no posts, so the page has nothing to list although it is asked
// for category 10, a folder in the other tests. The empty text has to appear for a folder too, not
// just for a whole section.
void TestSectionPageView::emptyTextWithoutCatalog()
{
    TestAppState app;
    QmlScene scene(QSize(900, 600));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    pushScreen(stack, QStringLiteral("SectionPage.qml"),
               {{QStringLiteral("title"), QStringLiteral("Musik")},
                {QStringLiteral("emptyText"), musicEmpty},
                {QStringLiteral("section"), int(CatalogSection::music)},
                {QStringLiteral("controller"), QVariant::fromValue(&app.catalog())},
                {QStringLiteral("categoryId"), 10}});
    QVERIFY(scene.waitForFrames(2));
    QQuickItem *empty = scene.find(QStringLiteral("emptyText"));
    QVERIFY(empty && empty->isVisible());
    QCOMPARE(empty->property("text").toString(), musicEmpty);
}

void TestSectionPageView::keyboardReachesEveryTileAndCard()
{
    SiteAppState site(musicPosts);
    HostLinks host(true);
    QmlScene scene(QSize(1100, 900));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    pushScreen(stack, QStringLiteral("SectionPage.qml"), musicPage(site));
    QTRY_VERIFY(!stack->property("busy").toBool());
    QVERIFY(scene.waitForFrames(2));
    QStringList order;
    // Seven steps: the home link, four folders and two cards. The focus order has to match the
    // visual order that musicFoldersAndCards expects.
    for (int step = 0; step < 7; ++step) {
        scene.key(Qt::Key_Tab);
        QQuickItem *focused = scene.window().activeFocusItem();
        // Without a focused item an empty name is recorded, so the comparison below shows at which
        // step the chain broke.
        order.append(focused ? focused->objectName() : QString());
    }
    QCOMPARE(order, (QStringList{"home-link", "folder-11", "folder-10", "folder-12", "folder-13", "post-sommer-ep",
                                 "post-notizen"}));
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(scene.window().activeFocusItem());
    QVERIFY(card);
    QCOMPARE(card->text(QAccessible::Name), QStringLiteral("Titel von notizen"));
    // Enter opens the focused card's article.
    scene.key(Qt::Key_Return);
    QTRY_COMPARE(host.opened(), QStringList{QStringLiteral("https://quillfen.example/notizen/")});
    // Space on a folder opens it.
    scene.find(QStringLiteral("folder-10"))->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Space);
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
}

// The two rows sit on either side of the switch from two columns to one.
void TestSectionPageView::gridColumns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addRow("580 px") << 580 << 2;
    QTest::addRow("579 px") << 579 << 1;
}

void TestSectionPageView::gridColumns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    TestAppState app;
    QmlScene scene(QSize(700, 1200));
    QQuickItem *root = scene.loadText(QByteArray(R"(
import QtQuick
import Quillfen.Base
import Quillfen.Screens
Item {
    property CatalogController controller
    CategoryGrid { objectName: "grid"; x: 20; width: )") + QByteArray::number(width) + R"(; controller: parent.controller }
}
)", {{QStringLiteral("controller"), QVariant::fromValue(&app.catalog())}});
    QVERIFY2(root, qPrintable(scene.errors()));
    QVERIFY(scene.waitForFrames(2));
    const QStringList names{"Musik", "Audiothek", "Literatur", "Jugend-Geschichten"};
    QSet<int> lefts;
    QList<QQuickItem *> tiles;
    for (const QString &name : names) {
        QQuickItem *tile = scene.find(QStringLiteral("tile-") + name);
        QVERIFY2(tile, qPrintable(name));
        tiles.append(tile);
        // Rounded, so that a fraction of a pixel does not count as one more column.
        lefts.insert(qRound(tile->x()));
        // The gap between columns is 18. At 580 with two columns a tile is (580 - 18) / 2 = 281
        // wide; at 579 with one column no gap is taken off and the tile is the full 579.
        QCOMPARE(tile->width(), (width - (columns - 1) * 18.0) / columns);
    }
    QCOMPARE(lefts.size(), columns);
    if (columns == 2)
        scene.screenshot(QStringLiteral("category_grid"));
    // Table order, left to right and then down.
    for (int i = 1; i < tiles.size(); ++i) {
        // With two columns, tiles 1 and 3 share a row with the tile before them and tile 2 starts
        // a new one. With one column i % 1 is 0, so each tile must lie below the one before.
        const bool sameRow = i % columns != 0;
        QVERIFY(sameRow ? tiles[i]->y() == tiles[i - 1]->y() && tiles[i]->x() > tiles[i - 1]->x()
                        : tiles[i]->y() > tiles[i - 1]->y());
    }
}

// Shows the cards through postsPage and is stricter than the check on the full page: the album's
// card must also lack the external symbol.
void TestSectionPageView::cardsShowTheirSymbols()
{
    SiteAppState site(musicPosts);
    QmlScene scene(QSize(1100, 900));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    QVERIFY(pushScreenText(scene, stack, postsPage, postsProperties(site)));
    QVERIFY(scene.waitForFrames(2));
    QQuickItem *album = scene.find(QStringLiteral("post-sommer-ep"));
    QQuickItem *reading = scene.find(QStringLiteral("post-notizen"));
    QVERIFY(album && reading);
    QVERIFY(album->findChild<QQuickItem *>(QStringLiteral("play-symbol")));
    QVERIFY(!album->findChild<QQuickItem *>(QStringLiteral("external-symbol")));
    QVERIFY(reading->findChild<QQuickItem *>(QStringLiteral("external-symbol")));
    QCOMPARE(topToBottom(scene, {"post-sommer-ep", "post-notizen"}), (QStringList{"post-sommer-ep", "post-notizen"}));
    // Folder stories are not on the top level.
    QVERIFY(scene.findAll(QStringLiteral("post-filmthema")).isEmpty());
    scene.screenshot(QStringLiteral("catalog_posts"));
}

void TestSectionPageView::cardOpensTheAlbumOrTheArticle()
{
    SiteAppState site(musicPosts);
    HostLinks host(true);
    QmlScene scene(QSize(1100, 900));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    QVERIFY(pushScreenText(scene, stack, postsPage, postsProperties(site)));
    QVERIFY(scene.waitForFrames(2));

    QVERIFY(scene.click(QStringLiteral("post-notizen")));
    QTRY_COMPARE(host.opened(), QStringList{QStringLiteral("https://quillfen.example/notizen/")});
    QCOMPARE(stack->property("depth").toInt(), 1);

    QVERIFY(scene.click(QStringLiteral("post-sommer-ep")));
    QTRY_COMPARE(stack->property("depth").toInt(), 2);
    QQuickItem *album = scene.find(QStringLiteral("testAlbum"));
    QVERIFY(album);
    // The result is empty if the property holds another type, so it is checked before it is
    // dereferenced.
    const auto story = album->property("story").value<CatalogStoryRef>();
    QVERIFY(story);
    QCOMPARE(story->slug, QStringLiteral("sommer-ep"));
    // Still the one link from the article: the album must not have gone to the host as well.
    QCOMPARE(host.opened().size(), 1);
}

// A refused link is reported through the app's message, which must not appear once the page that
// asked has gone. Both cases share one site state but run in separate blocks, so that the first
// host and scene are destroyed before the second are made.
void TestSectionPageView::refusedArticleIsToldOnlyWhileTheListIsShown()
{
    SiteAppState site(musicPosts);
    TransientMessage &messages = *site.app().state().messages();
    {
        HostLinks host(false);
        QmlScene scene(QSize(1100, 900));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(pushScreenText(scene, stack, postsPage, postsProperties(site)));
        QVERIFY(scene.waitForFrames(2));
        QVERIFY(scene.click(QStringLiteral("post-notizen")));
        QTRY_VERIFY(messages.isShown());
        QCOMPARE(messages.text(), QStringLiteral("Die Seite konnte nicht geöffnet werden."));
        QCOMPARE(stack->property("depth").toInt(), 1);
        // The message belongs to the app state, which outlives this block. Left showing, it would
        // make the last check of the second block fail.
        messages.dismiss();
    }
    {
        // The answer comes after the page has been closed: nothing is shown.
        HostLinks host(false, 300ms);
        QmlScene scene(QSize(1100, 900));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        // Two copies of the page are pushed, because a StackView does not pop its last item. After
        // the pop the same list is on screen again, and it must not speak for the closed one.
        QVERIFY(pushScreenText(scene, stack, postsPage, postsProperties(site)));
        QVERIFY(pushScreenText(scene, stack, postsPage, postsProperties(site)));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(scene.waitForFrames(2));
        // Both copies have a card of this name; the last match is taken for the one on top.
        QVERIFY(scene.click(scene.findAll(QStringLiteral("post-notizen")).last()));
        // There is no wait between click and pop: the page has to be gone before the refusal
        // arrives 300 ms later.
        popScreen(stack);
        QTRY_COMPARE(host.opened().size(), 1);
        // Without waiting for the answer, the check below would pass just because nothing had come
        // back yet.
        QTRY_COMPARE(host.answered(), 1);
        QVERIFY(!messages.isShown());
    }
}

// The card of a post with a book has two separate targets: the card opens the article, its button
// the reader. The test goes through the button's place, focus order and accessibility before it
// tries both actions.
void TestSectionPageView::literaturePostOffersItsReadingSample()
{
    const QString slug = QStringLiteral("leseprobe-das-zimmer");
    // The card with a book has a cover as well, beside which its texts and button stand.
    SiteAppState site({{slug, {3}, QStringLiteral("Die ersten beiden Kapitel unseres neuen Romans, kostenlos als E-Book."),
                        false, true, true},
                       {QStringLiteral("gedichte"), {3}, QStringLiteral("Ein schmaler Band, im Buchhandel."), false,
                        false}});
    // The book was downloaded before: the reader finds it under the post's slug, as a youth
    // book's, and needs no network.
    BookCache *cache = site.app().state().bookCache();
    QVERIFY(QDir().mkpath(QFileInfo(cache->fileFor(slug)).path()));
    QFile copy(cache->fileFor(slug));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(minimalReadableBook(QStringLiteral("Das Zimmer")));
    copy.close();

    HostLinks host(true);
    QmlScene scene(QSize(1100, 520));
    QQuickItem *stack = scene.loadText(screensStackQml());
    QVERIFY2(stack, qPrintable(scene.errors()));
    pushScreen(stack, QStringLiteral("SectionPage.qml"),
               {{QStringLiteral("title"), QStringLiteral("Literatur")},
                {QStringLiteral("emptyText"), QStringLiteral("Hier erscheinen die Bücher von QUILLFEN.")},
                {QStringLiteral("section"), int(CatalogSection::literature)},
                {QStringLiteral("controller"), site.controller()}});
    QTRY_VERIFY(!stack->property("busy").toBool());
    QVERIFY(scene.waitForFrames(2));

    // Only the post with a book offers it; the button follows its card in the focus order.
    QQuickItem *read = scene.find(QStringLiteral("readSample-") + slug);
    QVERIFY(read && read->isVisible());
    // value(0) on an empty list gives a null pointer, so a button that was never created and one
    // that is hidden both pass.
    QQuickItem *other = scene.findAll(QStringLiteral("readSample-gedichte")).value(0);
    QVERIFY(!other || !other->isVisible());
    QVERIFY(showsText(read, QStringLiteral("Leseprobe lesen")));
    // The button lies inside its card.
    QQuickItem *card = scene.find(QStringLiteral("post-") + slug);
    // Card and button have their own coordinate systems, so both boxes are brought to scene
    // coordinates first.
    const QRectF cardBox = card->mapRectToScene(card->boundingRect());
    const QRectF readBox = read->mapRectToScene(read->boundingRect());
    QVERIFY2(cardBox.contains(readBox), qPrintable(QStringLiteral("card %1,%2 %3x%4, button %5,%6 %7x%8")
                                                       .arg(cardBox.x()).arg(cardBox.y()).arg(cardBox.width())
                                                       .arg(cardBox.height()).arg(readBox.x()).arg(readBox.y())
                                                       .arg(readBox.width()).arg(readBox.height())));
    QStringList order;
    for (int step = 0; step < 4; ++step) {
        scene.key(Qt::Key_Tab);
        QQuickItem *focused = scene.window().activeFocusItem();
        order.append(focused ? focused->objectName() : QString());
    }
    QCOMPARE(order, (QStringList{"home-link", "post-" + slug, "readSample-" + slug, "post-gedichte"}));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(read);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Leseprobe lesen"));
    // The button's name does not say which post it belongs to, so the description carries the
    // title.
    QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Titel von ") + slug);
    scene.screenshot(QStringLiteral("literature_reading_sample"));

    // The card itself still opens the article.
    QVERIFY(scene.click(QStringLiteral("post-") + slug));
    QTRY_COMPARE(host.opened(), QStringList{QStringLiteral("https://quillfen.example/") + slug + QStringLiteral("/")});
    QCOMPARE(stack->property("depth").toInt(), 1);

    // Holding the first store keeps its address from being reused, so equal pointers really mean
    // the same object.
    std::shared_ptr<ReadingProgress> firstStore;
    for (int opening = 0; opening < 2; ++opening) {
        QVERIFY(scene.click(read));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QTRY_VERIFY(!stack->property("busy").toBool());
        QQuickItem *reader = scene.find(QStringLiteral("testReader"));
        QVERIFY(reader);
        auto *book = reader->property("book").value<StoryBook *>();
        QVERIFY(book);
        QCOMPARE(book->slug(), slug);
        QCOMPARE(book->title(), QStringLiteral("Titel von ") + slug);
        QCOMPARE(book->story().epub, QStringLiteral("https://quillfen.example/books/") + slug + QStringLiteral(".epub"));
        const QList<Chapter> chapters = runTask(book->loader()({}));
        QVERIFY(!chapters.isEmpty());
        const std::shared_ptr<ReadingProgress> store = book->progress();
        QVERIFY(store);
        QVERIFY(store->file().endsWith(QStringLiteral("/Lesestand/") + slug + QStringLiteral(".json")));
        // Opened again in the same run: the same store.
        if (opening == 0)
            firstStore = store;
        else
            QCOMPARE(store.get(), firstStore.get());
        popScreen(stack);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        QTRY_VERIFY(!stack->property("busy").toBool());
    }
    // The one link is from the card; reading the sample twice added none.
    QCOMPARE(host.opened().size(), 1);
}

// Makes the GUI application that Qt Quick windows need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSectionPageView)
#include "tst_section_page_view.moc"
