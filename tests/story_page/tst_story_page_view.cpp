/*
 * Checks the story page in a real scene: its audio player, the note about a copy on this PC, the
 * download progress and the way into the reader. Each test pushes StoryPage.qml with a built-in
 * story and a back label, then reads the page by object name. The book reaches the page by way of
 * the app's BookCache: a test writes a file where the cache expects it or downloads through it,
 * and the views have to follow. As pages are animated in, tests wait for the stack or for frames
 * before they look or click.
 */
#include "assets.h"
#include "book_opener.h"
#include "book_reader_state.h"
#include "catalog_builders.h"
#include "epub_fixture.h"
#include "fake_site.h"
#include "qml_scene.h"
#include "reading_progress.h"
#include "screens_view.h"
#include "story.h"
#include "story_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

Story withAudio(Story story)
{
    // The story is a copy, so the built-in one stays without these files. Two files let the test
    // compare a list and not just a single entry.
    story.audio = { audioFile(QStringLiteral("eins")), audioFile(QStringLiteral("zwei")) };
    return story;
}

// Opens the book through the cache, as the reader does, and says when it is done.
QCoro::Task<> openBook(BookCache *books, QString key, QUrl address, bool *done, QString *failure)
{
    // Key and address are taken by value, since the coroutine goes on after the caller's
    // expression has ended. books, done and failure are plain pointers and have to stay valid
    // until the end. An exception is turned into text here, and done is set last on both paths, so
    // a test that sees done can read failure.
    try {
        co_await books->open(std::move(key), std::move(address), {});
    } catch (const std::exception &error) {
        *failure = QString::fromUtf8(error.what());
    }
    *done = true;
}

} // namespace

class TestStoryPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        setAssetReader(buildAssetReader());
        QVERIFY(m_data.isValid());
        // Has to come before the first app state, so that its data folder is the temporary one.
        qputenv("LOCALAPPDATA", m_data.path().toUtf8());
    }

    void audioSlotOnlyWithAudio_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addRow("a book only") << false;
        QTest::addRow("a book with audio") << true;
    }

    void audioSlotOnlyWithAudio()
    {
        QFETCH(bool, audio);
        TestAppState app;
        const Story story = audio ? withAudio(builtInStories()[0]) : builtInStories()[0];
        QmlScene scene(QSize(1100, 820));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(pushScreen(stack, QStringLiteral("StoryPage.qml"),
            { { QStringLiteral("story"), QVariant::fromValue(story) },
                { QStringLiteral("backLabel"), QStringLiteral("Jugend-Geschichten") } }));
        QVERIFY(scene.waitForFrames(3));
        QQuickItem *player = scene.find(QStringLiteral("storyAudio"));
        if (!audio) {
            // A player that was never created and one that is hidden are both fine.
            QVERIFY(!player || !player->isVisible());
            QCOMPARE(topToBottom(scene, { "readBook", "storyPicture", "summary" }),
                (QStringList { "readBook", "storyPicture", "summary" }));
            QTRY_COMPARE(scene.find(QStringLiteral("storyPicture"))->property("status").toInt(), 1);
            // The picture at most 780 wide in 16:9, the summary at most 660.
            QCOMPARE(scene.find(QStringLiteral("storyPicture"))->width(), 780.0);
            // 780 * 9 / 16 is 438.75, so the height is not rounded to whole pixels.
            QCOMPARE(scene.find(QStringLiteral("storyPicture"))->height(), 780.0 * 9 / 16);
            QCOMPARE(scene.find(QStringLiteral("summary"))->width(), 660.0);
            QVERIFY(scene.waitForFrames(2));
            scene.screenshot(QStringLiteral("story_page"));
            // The row without audio ends here; what follows needs the player.
            return;
        }
        QVERIFY(player && player->isVisible());
        // Between the read button and the picture, at most 660 wide.
        QCOMPARE(topToBottom(scene, { "readBook", "storyAudio", "storyPicture", "summary" }),
            (QStringList { "readBook", "storyAudio", "storyPicture", "summary" }));
        QVERIFY(player->width() <= 660);
        QCOMPARE(player->property("albumTitle").toString(), story.title);
        QCOMPARE(player->property("files").value<QList<AudioItem>>(), story.audio);
        // A built-in story gives no network cover, only its own picture.
        QVERIFY(player->property("cover").toUrl().isEmpty());
        QCOMPARE(player->property("coverAsset").toString(), QStringLiteral("assets/images/") + story.imageAsset);
        // The player is given this page's URL together with the properties to open it with, so
        // that it can lead back to the album. They have to hold the same story and back label that
        // the page was pushed with.
        const QVariantMap back = player->property("albumPageProperties").toMap();
        QCOMPARE(back.value(QStringLiteral("story")).value<Story>(), story);
        QCOMPARE(back.value(QStringLiteral("backLabel")).toString(), QStringLiteral("Jugend-Geschichten"));
        // Just the end is compared, as the start of the URL depends on where the module is loaded
        // from.
        QVERIFY(player->property("albumPage").toUrl().toString().endsWith(QStringLiteral("StoryPage.qml")));
    }

    // A kept book says so on its card and its page; "Vom PC entfernen" deletes the copy and
    // every view of the story follows at once.
    void bookOnThisPcCanBeRemoved()
    {
        TestAppState app;
        const Story story = builtInStories()[1];
        BookCache &books = *app.state().bookCache();
        // The copy is put in place before any view exists, so card and page have to find it when
        // they are created.
        QVERIFY(QDir().mkpath(books.directory()));
        QFile copy(books.fileFor(story.slug));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(minimalReadableBook(story.title));
        copy.close();

        QmlScene scene(QSize(1100, 820));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        // The card lies on the stack as a page of its own and stays there, covered, when the story
        // page is pushed. That lets the last check see whether it follows the removal too.
        QQuickItem *card = pushScreenText(scene, stack,
            "import QtQuick\nimport Quillfen.Screens\nStoryCard { width: 320; backLabel: \"Abenteuer\" }",
            { { QStringLiteral("story"), QVariant::fromValue(story) } });
        QVERIFY2(card, qPrintable(scene.errors()));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(card->property("onThisPc").toBool());
        QVERIFY(scene.find(QStringLiteral("on-this-pc"))->isVisible());
        QVERIFY(scene.waitForFrames(2));
        scene.screenshot(QStringLiteral("story_card_on_this_pc"));
        QVERIFY(pushScreen(stack, QStringLiteral("StoryPage.qml"),
            { { QStringLiteral("story"), QVariant::fromValue(story) },
                { QStringLiteral("backLabel"), QStringLiteral("Abenteuer") } }));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(scene.waitForFrames(3));
        QQuickItem *page = scene.find(QStringLiteral("story-page"));
        QVERIFY(page);
        QCOMPARE(topToBottom(scene, { "readBook", "book-on-this-pc", "storyPicture" }),
            (QStringList { "readBook", "book-on-this-pc", "storyPicture" }));
        QVERIFY(showsText(page, QStringLiteral("✓ Auf diesem PC")));
        // Ends with the last match, or with null if there is none, which the check below catches.
        QQuickItem *remove = nullptr;
        for (QQuickItem *each : scene.findAll(QStringLiteral("remove-book")))
            remove = each;
        QVERIFY(remove && remove->isVisible());
        QCOMPARE(remove->property("text").toString(), QStringLiteral("Vom PC entfernen"));
        QTRY_COMPARE(scene.find(QStringLiteral("storyPicture"))->property("status").toInt(), 1);
        scene.screenshot(QStringLiteral("story_page_on_this_pc"));

        QVERIFY(scene.click(remove));
        // Checked without polling: the file has to be gone as soon as the click has been handled.
        // The note on the page may take a moment longer.
        QVERIFY(!QFileInfo::exists(books.fileFor(story.slug)));
        QTRY_VERIFY(!scene.find(QStringLiteral("book-on-this-pc"))->isVisible());
        // The card is covered by the page, yet it has to follow the same cache.
        QVERIFY(!card->property("onThisPc").toBool());
    }

    // While the book comes down, its page shows how far the download is; then it is kept.
    void bookDownloadShowsItsProgress()
    {
        // This is the one test here that goes over the network, so the test certificate is set up
        // in it and not in initTestCase.
        FakeSite::trustTestCaOnly();
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        const QByteArray bytes = minimalReadableBook(QStringLiteral("Der Weg"));
        FakeResponse response = FakeResponse::ok(QByteArray(), "application/epub+zip");
        // With an odd size the second part takes the extra byte: 101 bytes split into 50 and 51.
        const qsizetype half = bytes.size() / 2;
        // The second half waits long enough for the page to be looked at in between.
        response.chunks = { { bytes.left(half), 0ms }, { bytes.mid(half), 1500ms } };
        site.serve("/buch.epub", response);
        TestAppState app;
        const Story story = builtInStories()[1];
        BookCache &books = *app.state().bookCache();
        QmlScene scene(QSize(1100, 820));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(pushScreen(stack, QStringLiteral("StoryPage.qml"),
            { { QStringLiteral("story"), QVariant::fromValue(story) },
                { QStringLiteral("backLabel"), QStringLiteral("Abenteuer") } }));
        QTRY_VERIFY(!stack->property("busy").toBool());
        // The starting point: without a copy and without a download the page says nothing about
        // this PC.
        QVERIFY(!scene.find(QStringLiteral("book-on-this-pc"))->isVisible());

        bool done = false;
        QString failure;
        // Started but not waited for, so the test can look at the page while the download runs.
        // done and failure are declared before the task because it writes to them through
        // pointers.
        QCoro::Task<> opening = openBook(&books, story.slug, site.url(QStringLiteral("/buch.epub")), &done, &failure);
        QQuickItem *progress = scene.find(QStringLiteral("download-progress"));
        QVERIFY(progress);
        // The first chunk is half the book, so the value should settle near 0.5. The limit of 0.4
        // leaves some room, and the check below 1.0 shows that the second chunk is still to come.
        QTRY_VERIFY(progress->isVisible() && progress->property("value").toDouble() > 0.4);
        QVERIFY(progress->property("value").toDouble() < 1.0);
        QVERIFY(!progress->property("indeterminate").toBool());
        QVERIFY(showsText(scene.find(QStringLiteral("story-page")), QStringLiteral("Wird auf diesen PC geladen")));
        // A copy that is still on its way cannot be removed.
        QVERIFY(!scene.find(QStringLiteral("remove-book"))->isVisible());
        // The second half alone is held back for 1500 ms, so the time limit is set well above
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(failure, QString());
        QTRY_VERIFY(!progress->isVisible());
        QVERIFY(showsText(scene.find(QStringLiteral("story-page")), QStringLiteral("✓ Auf diesem PC")));
        QVERIFY(scene.find(QStringLiteral("remove-book"))->isVisible());
    }

    // Opens the reader twice from the same page, and checks that the book's slug reaches the
    // opener as its key and that both rounds share one reading position store.
    void readButtonPushesTheReaderWithTheBook()
    {
        TestAppState app;
        const Story story = builtInStories()[1];
        QmlScene scene(QSize(1100, 900));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        // The shelf the page was opened from.
        pushScreenText(scene, stack, "import QtQuick\nItem { }", {});
        pushScreen(stack, QStringLiteral("StoryPage.qml"),
            { { QStringLiteral("story"), QVariant::fromValue(story) },
                { QStringLiteral("backLabel"), QStringLiteral("Abenteuer") } });
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(scene.waitForFrames(2));
        QVERIFY(showsText(scene.window().contentItem(), QStringLiteral("Abenteuer")));

        // The book is in the local cache: the reader opens it from there.
        QDir().mkpath(app.state().bookCache()->directory());
        QFile copy(app.state().bookCache()->fileFor(story.slug));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(minimalReadableBook(story.title));
        copy.close();

        // Kept across both rounds, so that the first store cannot be freed and its address used
        // again.
        std::shared_ptr<ReadingProgress> firstStore;
        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(scene.click(QStringLiteral("readBook")));
            // Shelf, story page and reader make three.
            QTRY_COMPARE(stack->property("depth").toInt(), 3);
            QTRY_VERIFY(!stack->property("busy").toBool());
            QQuickItem *reader = scene.find(QStringLiteral("bookReader"));
            QVERIFY(reader);
            auto *book = reader->property("book").value<StoryBook *>();
            QVERIFY(book);
            QCOMPARE(book->title(), story.title);
            QCOMPARE(book->startChapter(), QStringLiteral("ch001_xhtml"));
            QCOMPARE(book->slug(), story.slug);
            auto *opener = reader->property("loader").value<BookOpener *>();
            QVERIFY(opener);
            QCOMPARE(opener->key(), story.slug);
            QCOMPARE(opener->address(), story.epub);
            QCOMPARE(opener->cache(), app.state().bookCache());
            auto *readerState = reader->property("readerState").value<BookReaderState *>();
            // Reached once the book has been loaded, which takes a while after the page is shown.
            QTRY_VERIFY(readerState->readingShown());
            const auto store = reader->property("progress").value<ReadingProgressStore *>()->store();
            QVERIFY(store);
            // The same book in one run: the same store.
            if (opening == 0)
                firstStore = store;
            else
                QCOMPARE(store.get(), firstStore.get());
            popScreen(stack);
            QTRY_COMPARE(stack->property("depth").toInt(), 2);
            // The next round clicks the read button, which has to wait until the reader has moved
            // away.
            QTRY_VERIFY(!stack->property("busy").toBool());
        }

        // The back button closes the page.
        QVERIFY(scene.click(QStringLiteral("back")));
        // The shelf remains as the last page.
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(TestStoryPageView)
#include "tst_story_page_view.moc"
