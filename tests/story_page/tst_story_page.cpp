/*
 * Checks that a story's book is downloaded, cached and opened under its slug, and that its reading
 * progress is kept under the same slug. Each test starts with a new site, book folder and cache,
 * so request counts begin at zero and no book is left over from an earlier test. The app data
 * folder is shared by the whole run instead. Loaders return tasks, which runTask drives to their
 * result.
 */
#include "book_cache.h"
#include "epub_fixture.h"
#include "errors.h"
#include "fake_site.h"
#include "reading_progress.h"
#include "story.h"
#include "story_book.h"
#include "task_runner.h"

#include <QDir>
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

class TestStoryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FakeSite::trustTestCaOnly();
        QVERIFY(m_data.isValid());
        // The reading-progress stores live below the app data folder.
        qputenv("LOCALAPPDATA", m_data.path().toUtf8());
    }

    void init()
    {
        // address() asks this site for its URL, so the site has to exist before a test builds a
        // story.
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
        m_books = std::make_unique<QTemporaryDir>();
        QVERIFY(m_books->isValid());
        m_cache = std::make_unique<BookCache>(m_books->path(), HttpLimits{5s, 5s, 5s, 5s});
        m_site->serve("/e-books/buch.epub", FakeResponse::ok(testsupport::minimalReadableBook(), "application/epub+zip"));
    }

    void cleanup()
    {
        // The cache goes first because it loads from the site and writes into the book folder. The
        // folder, which QTemporaryDir deletes from disk, goes last.
        m_cache.reset();
        m_site.reset();
        m_books.reset();
    }

    void loaderOpensTheBookUnderTheSlug()
    {
        const Story story = bookStory(QStringLiteral("buch-eins"), address());
        int progressCalls = 0;
        const QList<Chapter> chapters =
            runTask(storyBookLoader(m_cache.get(), story)([&](std::optional<double>) { ++progressCalls; }));
        QVERIFY(!chapters.isEmpty());
        QVERIFY(progressCalls > 0);
        QVERIFY(QFile::exists(m_cache->fileFor(QStringLiteral("buch-eins"))));

        // Opened again, the book comes from the local copy.
        progressCalls = 0;
        QCOMPARE(runTask(storyBookLoader(m_cache.get(), story)([&](std::optional<double>) { ++progressCalls; })),
                 chapters);
        // No progress call and a request count still at 1 together show that the second opening
        // downloaded nothing.
        QCOMPARE(progressCalls, 0);
        QCOMPARE(m_site->requestCount("/e-books/buch.epub"), 1);
    }

    // The slug tells books apart, not the address: one address under two slugs gives two files,
    // two requests and two progress stores.
    void twoSlugsWithOneAddressAreTwoBooks()
    {
        runTask(storyBookLoader(m_cache.get(), bookStory(QStringLiteral("eins"), address()))({}));
        runTask(storyBookLoader(m_cache.get(), bookStory(QStringLiteral("zwei"), address()))({}));
        QVERIFY(QFile::exists(m_cache->fileFor(QStringLiteral("eins"))));
        QVERIFY(QFile::exists(m_cache->fileFor(QStringLiteral("zwei"))));
        QCOMPARE(m_site->requestCount("/e-books/buch.epub"), 2);

        ReadingProgressStores stores;
        const auto first = storyProgress(stores, bookStory(QStringLiteral("eins"), address()));
        const auto second = storyProgress(stores, bookStory(QStringLiteral("zwei"), address()));
        QVERIFY(first != second);
        QVERIFY(first->file() != second->file());
    }

    void sameBookSameStore()
    {
        ReadingProgressStores stores;
        const Story story = bookStory(QStringLiteral("buch-eins"), address());
        const auto first = storyProgress(stores, story);
        const auto again = storyProgress(stores, story);
        // Compares the pointers, so a second store object with equal content would not pass.
        QCOMPARE(first.get(), again.get());
        QCOMPARE(first->file(), QDir(m_data.path()).filePath(QStringLiteral("QUILLFEN/Lesestand/buch-eins.json")));
    }

    // Three ways to have no usable address: none at all, one that QUrl cannot parse, and one
    // without scheme and host.
    void noAddressFailsWhenTheReaderCalls_data()
    {
        QTest::addColumn<QString>("epub");
        QTest::addRow("empty") << "";
        QTest::addRow("not an address") << "http://[nicht";
        QTest::addRow("relative") << "e-books/buch.epub";
    }

    void noAddressFailsWhenTheReaderCalls()
    {
        QFETCH(QString, epub);
        // Making the loader does not fail; calling it does, before the cache is asked.
        const BookLoader loader = storyBookLoader(m_cache.get(), bookStory(QStringLiteral("kaputt"), epub));
        QVERIFY(testsupport::runTaskExpecting<FormatError>(loader({})));
        // Nothing pending and no request show that the address is refused before a download
        // begins.
        QVERIFY(!m_cache->isPending(QStringLiteral("kaputt")));
        QCOMPARE(m_site->requests().size(), 0);
    }

private:
    [[nodiscard]] QString address() const { return m_site->url(QStringLiteral("/e-books/buch.epub")).toString(); }

    QTemporaryDir m_data;
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<QTemporaryDir> m_books;
    std::unique_ptr<BookCache> m_cache;
};

// A core application is enough here, as no test opens a window.
QTEST_GUILESS_MAIN(TestStoryPage)
#include "tst_story_page.moc"
