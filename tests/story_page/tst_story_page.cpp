/*
 * Checks, without any view, what stands behind a story's page: its book opened through the cache,
 * its reading position store and the state of its local copy. The slug is the key throughout, for
 * the cached file, the store and the StoryBook's copy, while the address says just where to
 * download from. Before each test init starts a new fake site that serves one book and an empty
 * cache folder, so request counts begin at zero.
 */
#include "book_cache.h"
#include "book_opener.h"
#include "epub_fixture.h"
#include "errors.h"
#include "fake_site.h"
#include "reading_progress.h"
#include "story.h"
#include "story_book.h"
#include "task_runner.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

Story bookStory(const QString &slug, const QString &epub)
{
    Story story;
    story.title = QStringLiteral("Titel ") + slug;
    story.slug = slug;
    story.epub = epub;
    story.startChapter = QStringLiteral("ch1");
    return story;
}

} // namespace

// Lets BookCopy travel in a QVariant, as a column of a test table does. The macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(BookCopy)

class TestStoryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FakeSite::trustTestCaOnly();
        QVERIFY(m_data.isValid());
    }

    void init()
    {
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
        m_books = std::make_unique<QTemporaryDir>();
        QVERIFY(m_books->isValid());
        m_cache = std::make_unique<BookCache>(m_books->path(), HttpLimits { 5s, 5s, 5s, 5s });
        m_site->serve(
            "/e-books/buch.epub", FakeResponse::ok(testsupport::minimalReadableBook(), "application/epub+zip"));
    }

    void cleanup()
    {
        // The cache goes first, while the site it loads from and the folder it writes to still
        // exist.
        m_cache.reset();
        m_site.reset();
        m_books.reset();
    }

    // The story page hands the reader its story; the reader opens the book as this does.
    void theStorysBookOpensUnderItsSlug()
    {
        const Story story = bookStory(QStringLiteral("buch-eins"), address());
        int progressCalls = 0;
        const QList<Chapter> chapters
            = runTask(openerFor(story)->open([&](std::optional<double>) { ++progressCalls; }));
        QVERIFY(!chapters.isEmpty());
        QVERIFY(progressCalls > 0);
        QVERIFY(QFile::exists(m_cache->fileFor(QStringLiteral("buch-eins"))));

        // Opened again, the book comes from the local copy.
        progressCalls = 0;
        // No progress calls and a request count that stays at 1 show that the second opening did
        // not download.
        QCOMPARE(runTask(openerFor(story)->open([&](std::optional<double>) { ++progressCalls; })), chapters);
        QCOMPARE(progressCalls, 0);
        QCOMPARE(m_site->requestCount("/e-books/buch.epub"), 1);
    }

    void twoSlugsWithOneAddressAreTwoBooks()
    {
        // The address is the same both times, so two files and two requests prove that the cache
        // goes by slug and does not share a download between books.
        runTask(openerFor(bookStory(QStringLiteral("eins"), address()))->open({}));
        runTask(openerFor(bookStory(QStringLiteral("zwei"), address()))->open({}));
        QVERIFY(QFile::exists(m_cache->fileFor(QStringLiteral("eins"))));
        QVERIFY(QFile::exists(m_cache->fileFor(QStringLiteral("zwei"))));
        QCOMPARE(m_site->requestCount("/e-books/buch.epub"), 2);

        ReadingProgressStores stores(m_data.filePath(QStringLiteral("Lesestand")));
        const auto first = storeFor(stores, QStringLiteral("eins"));
        const auto second = storeFor(stores, QStringLiteral("zwei"));
        QVERIFY(first != second);
        QVERIFY(first->file() != second->file());
    }

    void sameBookSameStore()
    {
        ReadingProgressStores stores(m_data.filePath(QStringLiteral("Lesestand")));
        const auto first = storeFor(stores, QStringLiteral("buch-eins"));
        const auto again = storeFor(stores, QStringLiteral("buch-eins"));
        // Both shared pointers are still held, so equal addresses mean one object.
        QCOMPARE(first.get(), again.get());
        QCOMPARE(first->file(), m_data.filePath(QStringLiteral("Lesestand/buch-eins.json")));
    }

    void noAddressFailsWhenTheReaderOpens_data()
    {
        // Four ways to have no usable address: none, one that does not parse because its bracket
        // is never closed, one without scheme and host, and one with a scheme other than the
        // web's.
        QTest::addColumn<QString>("epub");
        QTest::addRow("empty") << "";
        QTest::addRow("not an address") << "http://[nicht";
        QTest::addRow("relative") << "e-books/buch.epub";
        QTest::addRow("not on the web") << "file:///tmp/buch.epub";
    }

    void noAddressFailsWhenTheReaderOpens()
    {
        QFETCH(QString, epub);
        // Making the opener does not fail; opening does, before the cache is asked.
        const auto opener = openerFor(bookStory(QStringLiteral("kaputt"), epub));
        QVERIFY(testsupport::runTaskExpecting<FormatError>(opener->open({})));
        QVERIFY(!m_cache->isPending(QStringLiteral("kaputt")));
        QCOMPARE(m_site->requests().size(), 0);
    }

    void bookCopyTellsWhatThePageOffers_data()
    {
        // The three values of a BookCopy are whether a copy is kept, whether one is being
        // downloaded, and how far, with -1 for unknown. For the text, kept wins over downloading;
        // removing needs a kept copy and no download. So { true, true, 0.5 } reads as kept but is
        // not removable.
        QTest::addColumn<BookCopy>("copy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("removable");
        QTest::addRow("not on this PC") << BookCopy {} << QString() << false;
        QTest::addRow("kept") << BookCopy { true, false, -1 } << QStringLiteral("✓ Auf diesem PC") << true;
        QTest::addRow("first download, size unknown")
            << BookCopy { false, true, -1 } << QStringLiteral("Wird auf diesen PC geladen") << false;
        QTest::addRow("first download, half way")
            << BookCopy { false, true, 0.5 } << QStringLiteral("Wird auf diesen PC geladen") << false;
        // A broken copy is downloaded again: it stays kept, but is not removed under the download.
        QTest::addRow("kept, replaced by a download")
            << BookCopy { true, true, 0.5 } << QStringLiteral("✓ Auf diesem PC") << false;
    }

    void bookCopyTellsWhatThePageOffers()
    {
        QFETCH(BookCopy, copy);
        QFETCH(QString, text);
        QFETCH(bool, removable);
        QCOMPARE(copy.text(), text);
        QCOMPARE(copy.removable(), removable);
    }

    // The page's book follows its copy in the cache: the download, the kept copy, its removal.
    void storyBookFollowsItsCopy()
    {
        StoryBook book;
        QSignalSpy changes(&book, &StoryBook::copyChanged);
        book.setBookCache(m_cache.get());
        book.setStory(QVariant::fromValue(bookStory(QStringLiteral("buch-eins"), address())));
        // Setting cache and story leaves the copy at its default value, so no change may be
        // signalled.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(book.copy(), BookCopy {});
        QVERIFY(!book.removeCopy());

        // The download is over by the time runTask returns, so the signal handler has to remember
        // that it was seen.
        bool sawDownload = false;
        connect(&book, &StoryBook::copyChanged, this, [&] { sawDownload = sawDownload || book.isDownloading(); });
        // The StoryBook is not handed this download; it learns of it through the cache it shares
        // with the opener.
        runTask(openerFor(book.story())->open({}));
        QVERIFY(sawDownload);
        QCOMPARE(book.copy(), (BookCopy { true, false, -1 }));
        QCOMPARE(book.copyText(), QStringLiteral("✓ Auf diesem PC"));
        QVERIFY(book.isRemovable());

        // Another story of the same cache has no copy.
        changes.clear();
        book.setStory(QVariant::fromValue(bookStory(QStringLiteral("buch-zwei"), address())));
        // The copy goes from kept to none, which is one change and has to give one signal.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!book.isKept());
        // Back at the first story the kept state is there again without a new download.
        book.setStory(QVariant::fromValue(bookStory(QStringLiteral("buch-eins"), address())));
        QVERIFY(book.isKept());

        changes.clear();
        QVERIFY(book.removeCopy());
        QCOMPARE(changes.count(), 1);
        QVERIFY(!QFile::exists(m_cache->fileFor(QStringLiteral("buch-eins"))));
        QCOMPARE(book.copy(), BookCopy {});
        QCOMPARE(book.copyText(), QString());
        // A second removal finds nothing and reports false.
        QVERIFY(!book.removeCopy());
    }

private:
    [[nodiscard]] QString address() const { return m_site->url(QStringLiteral("/e-books/buch.epub")).toString(); }

    // The reader's opener for a story, as BookReader.qml makes it from the story page's book.
    [[nodiscard]] std::unique_ptr<BookOpener> openerFor(const Story &story) const
    {
        // The caller owns the opener. In runTask(openerFor(story)->open(...)) the temporary lives
        // until the end of the full expression, so it outlasts the task that runs inside it.
        auto opener = std::make_unique<BookOpener>();
        opener->setKey(story.slug);
        opener->setAddress(story.epub);
        opener->setCache(m_cache.get());
        return opener;
    }

    [[nodiscard]] static std::shared_ptr<ReadingProgress> storeFor(ReadingProgressStores &stores, const QString &slug)
    {
        // This object merely looks the store up by key and dies on return; the shared pointer it
        // gives out stays valid.
        ReadingProgressStore store;
        store.setKey(slug);
        store.setStores(&stores);
        return store.store();
    }

    // Kept for the whole run, unlike the three members below, which init makes anew for each test.
    QTemporaryDir m_data;
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<QTemporaryDir> m_books;
    std::unique_ptr<BookCache> m_cache;
};

QTEST_GUILESS_MAIN(TestStoryPage)
#include "tst_story_page.moc"
