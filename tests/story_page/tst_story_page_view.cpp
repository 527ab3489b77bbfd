#include "assets.h"
#include "book_opener.h"
#include "book_reader_state.h"
#include "catalog_builders.h"
#include "epub_fixture.h"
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

namespace {

Story withAudio(Story story)
{
    story.audio = {audioFile(QStringLiteral("eins")), audioFile(QStringLiteral("zwei"))};
    return story;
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
                           {{QStringLiteral("story"), QVariant::fromValue(story)},
                            {QStringLiteral("backLabel"), QStringLiteral("Jugend-Geschichten")}}));
        QVERIFY(scene.waitForFrames(3));
        QQuickItem *player = scene.find(QStringLiteral("storyAudio"));
        if (!audio) {
            QVERIFY(!player || !player->isVisible());
            QCOMPARE(topToBottom(scene, {"readBook", "storyPicture", "summary"}),
                     (QStringList{"readBook", "storyPicture", "summary"}));
            QTRY_COMPARE(scene.find(QStringLiteral("storyPicture"))->property("status").toInt(), 1);
            // The picture at most 780 wide in 16:9, the summary at most 660.
            QCOMPARE(scene.find(QStringLiteral("storyPicture"))->width(), 780.0);
            QCOMPARE(scene.find(QStringLiteral("storyPicture"))->height(), 780.0 * 9 / 16);
            QCOMPARE(scene.find(QStringLiteral("summary"))->width(), 660.0);
            QVERIFY(scene.waitForFrames(2));
            scene.screenshot(QStringLiteral("story_page"));
            return;
        }
        QVERIFY(player && player->isVisible());
        // Between the read button and the picture, at most 660 wide.
        QCOMPARE(topToBottom(scene, {"readBook", "storyAudio", "storyPicture", "summary"}),
                 (QStringList{"readBook", "storyAudio", "storyPicture", "summary"}));
        QVERIFY(player->width() <= 660);
        QCOMPARE(player->property("albumTitle").toString(), story.title);
        QCOMPARE(player->property("files").value<QList<AudioItem>>(), story.audio);
        // A built-in story gives no network cover, only its own picture.
        QVERIFY(player->property("cover").toUrl().isEmpty());
        QCOMPARE(player->property("coverAsset").toString(), QStringLiteral("assets/images/") + story.imageAsset);
        const QVariantMap back = player->property("albumPageProperties").toMap();
        QCOMPARE(back.value(QStringLiteral("story")).value<Story>(), story);
        QCOMPARE(back.value(QStringLiteral("backLabel")).toString(), QStringLiteral("Jugend-Geschichten"));
        QVERIFY(player->property("albumPage").toUrl().toString().endsWith(QStringLiteral("StoryPage.qml")));
    }

    // A kept book says so on its card and its page; "Vom PC entfernen" deletes the copy and
    // every view of the story follows at once.
    void bookOnThisPcCanBeRemoved()
    {
        TestAppState app;
        const Story story = builtInStories()[1];
        BookCache &books = *app.state().bookCache();
        QVERIFY(QDir().mkpath(books.directory()));
        QFile copy(books.fileFor(story.slug));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(minimalReadableBook(story.title));
        copy.close();

        QmlScene scene(QSize(1100, 820));
        QQuickItem *stack = scene.loadText(screensStackQml());
        QVERIFY2(stack, qPrintable(scene.errors()));
        QQuickItem *card = pushScreenText(scene, stack,
                                          "import QtQuick\nimport Quillfen.Screens\nStoryCard { width: 320; backLabel: \"Abenteuer\" }",
                                          {{QStringLiteral("story"), QVariant::fromValue(story)}});
        QVERIFY2(card, qPrintable(scene.errors()));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(card->property("onThisPc").toBool());
        QVERIFY(scene.find(QStringLiteral("on-this-pc"))->isVisible());
        QVERIFY(pushScreen(stack, QStringLiteral("StoryPage.qml"),
                           {{QStringLiteral("story"), QVariant::fromValue(story)},
                            {QStringLiteral("backLabel"), QStringLiteral("Abenteuer")}}));
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(scene.waitForFrames(3));
        QQuickItem *page = scene.find(QStringLiteral("story-page"));
        QVERIFY(page);
        QCOMPARE(topToBottom(scene, {"readBook", "book-on-this-pc", "storyPicture"}),
                 (QStringList{"readBook", "book-on-this-pc", "storyPicture"}));
        QVERIFY(showsText(page, QStringLiteral("✓ Auf diesem PC")));
        QQuickItem *remove = nullptr;
        for (QQuickItem *each : scene.findAll(QStringLiteral("remove-book")))
            remove = each;
        QVERIFY(remove && remove->isVisible());
        QCOMPARE(remove->property("text").toString(), QStringLiteral("Vom PC entfernen"));
        QTRY_COMPARE(scene.find(QStringLiteral("storyPicture"))->property("status").toInt(), 1);
        scene.screenshot(QStringLiteral("story_page_on_this_pc"));

        QVERIFY(scene.click(remove));
        QVERIFY(!QFileInfo::exists(books.fileFor(story.slug)));
        QTRY_VERIFY(!scene.find(QStringLiteral("book-on-this-pc"))->isVisible());
        QVERIFY(!card->property("onThisPc").toBool());
    }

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
                   {{QStringLiteral("story"), QVariant::fromValue(story)}, {QStringLiteral("backLabel"), QStringLiteral("Abenteuer")}});
        QTRY_VERIFY(!stack->property("busy").toBool());
        QVERIFY(scene.waitForFrames(2));
        QVERIFY(showsText(scene.window().contentItem(), QStringLiteral("Abenteuer")));

        // The book is in the local cache: the reader opens it from there.
        QDir().mkpath(app.state().bookCache()->directory());
        QFile copy(app.state().bookCache()->fileFor(story.slug));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(minimalReadableBook(story.title));
        copy.close();

        std::shared_ptr<ReadingProgress> firstStore;
        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(scene.click(QStringLiteral("readBook")));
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
            QTRY_VERIFY(!stack->property("busy").toBool());
        }

        // The back button closes the page.
        QVERIFY(scene.click(QStringLiteral("back")));
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(TestStoryPageView)
#include "tst_story_page_view.moc"
