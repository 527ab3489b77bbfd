/*
 * Exercises a cache that turns a book key and an address into chapters and keeps the EPUB file on
 * disk. Each test gets a new folder, TLS site and cache, opens books through coroutine tasks, and
 * checks chapters, progress reports, request counts and files. The expected path is: check the
 * key, use a readable local copy without network, otherwise download, parse, and save only what
 * parsed. A key is pending while its load runs; a second open of it joins that load, and success
 * or failure frees it again.
 */
#include "book_cache.h"
#include "diagnostic_capture.h"
#include "epub_fixture.h"
#include "errors.h"
#include "fake_site.h"
#include "task_runner.h"
#include "test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using testsupport::DiagnosticCapture;
using testsupport::fileContent;
using testsupport::runTask;
using testsupport::runTaskExpecting;
using testsupport::writeTestFile;

namespace {

// Passed to every cache here, so that the answer that stalls in its body ends in a timeout error
// quickly.
constexpr HttpLimits shortLimits { 2s, 2s, 2s, 200ms };

QList<FakeChunk> inChunks(const QByteArray &bytes, int count, std::chrono::milliseconds delay = 30ms)
{
    QList<FakeChunk> chunks;
    // Rounds up so that no rest is left over: 10 bytes in 3 chunks gives size 4 and pieces of 4, 4
    // and 2. Small inputs can give fewer chunks than asked for, as 5 bytes in 4 become 2, 2 and 1.
    // Empty input gives no chunk, and count must be above zero.
    const qsizetype size = (bytes.size() + count - 1) / count;
    for (qsizetype offset = 0; offset < bytes.size(); offset += size)
        chunks.append({ bytes.mid(offset, size), delay });
    return chunks;
}

FakeResponse epubResponse(const QByteArray &bytes, int chunks = 1)
{
    // The length mode stays at its default here; a test that needs a body without a stated length
    // changes it on the returned object.
    FakeResponse response;
    response.headers = { { QByteArray("Content-Type"), QByteArray("application/epub+zip") } };
    response.chunks = inChunks(bytes, chunks);
    return response;
}

// What one caller of `open` saw.
struct Opened
{
    QList<Chapter> chapters;
    // Reports in the order they arrived; nullopt means that a load is running but its fraction is
    // not known.
    QList<std::optional<double>> progress;
};

} // namespace

// Lets a test data column carry a whole response. The macro belongs at global scope, so it stands
// after the unnamed namespace.
Q_DECLARE_METATYPE(FakeResponse)

class TestBookCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The cache is built with a folder and limits but no TLS configuration, so trust in the
        // site's certificate is set up here, before the first cache exists.
        FakeSite::trustTestCaOnly();
        m_book = testsupport::minimalReadableBook(QStringLiteral("Der Weg"));
        m_otherBook = testsupport::minimalReadableBook(QStringLiteral("Ein anderer Weg"));
    }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
        // The E-Books folder is not created here. Several tests rely on that: if it is still
        // missing at the end, nothing was written.
        m_cache = std::make_unique<BookCache>(m_root->path() + QStringLiteral("/E-Books"), shortLimits);
    }

    void cleanup()
    {
        // The cache goes first, while the site and the folder it works with still exist. Resetting
        // an empty pointer does nothing, so a test may already have ended the cache itself.
        m_cache.reset();
        m_site.reset();
        m_root.reset();
    }

    void downloadsParsesAndKeepsTheFile()
    {
        m_site->serve("/buch.epub", epubResponse(m_book, 3));
        Opened opened;
        opened.chapters = runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")),
            [&](std::optional<double> f) { opened.progress.append(f); }));
        QVERIFY(!opened.chapters.isEmpty());
        // open reports nullopt once before any fraction; download alone does not, as
        // progressFollowsTheContentLength shows.
        QCOMPARE(opened.progress.first(), std::nullopt);
        QCOMPARE(opened.progress.last(), std::optional<double>(1.0));
        QCOMPARE(m_cache->fileFor(QStringLiteral("der-weg")), m_root->path() + QStringLiteral("/E-Books/der-weg.epub"));
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("der-weg"))), m_book);
        QCOMPARE(m_site->requests().first().header("accept-encoding"), QByteArray("identity"));
        QVERIFY(!m_cache->isPending(QStringLiteral("der-weg")));
    }

    // Its owner may end the cache while a download runs: those who wait still get the book,
    // and nothing of the gone cache is touched (the sanitizer run sees it).
    void aCacheThatEndsWhileItDownloadsStillHandsOnTheBook()
    {
        m_site->serve("/buch.epub", epubResponse(m_book, 3));
        QCoro::Task<QList<Chapter>> opening
            = m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {});
        // The task runs up to its first wait without being awaited. Waiting until the site has
        // seen the request makes sure that the cache ends in the middle of a load and not before
        // it.
        QTRY_COMPARE(m_site->requestCount("/buch.epub"), 1);
        m_cache.reset();
        const QList<Chapter> chapters = runTask(std::move(opening));
        QVERIFY(!chapters.isEmpty());
    }

    // A kept copy is known to the cards, goes with "Vom PC entfernen" alone, and is
    // downloaded again by the next open; the other books and the reading positions stay.
    void removedCopyIsDownloadedAgain()
    {
        m_site->serve("/buch.epub", epubResponse(m_book, 3));
        // Written straight to disk and never opened, so holds and bytesUsed must find it by its
        // file and not by an earlier load.
        QVERIFY(writeTestFile(m_cache->fileFor(QStringLiteral("ein-anderer-weg")), m_otherBook));
        const QString position = m_root->path() + QStringLiteral("/Lesestand/der-weg.json");
        QVERIFY(writeTestFile(position, "{\"chapter\":2}"));
        QSignalSpy books(m_cache.get(), &BookCache::booksChanged);
        QSignalSpy progress(m_cache.get(), &BookCache::progressChanged);
        QList<double> fractions;
        connect(m_cache.get(), &BookCache::progressChanged, this, [&] {
            // The signal is used without arguments, so the fraction is read back from the cache.
            // The check leaves out signals that come when this book is not downloading.
            if (m_cache->isDownloading(QStringLiteral("der-weg")))
                fractions.append(m_cache->downloadFraction(QStringLiteral("der-weg")));
        });
        QVERIFY(!m_cache->holds(QStringLiteral("der-weg")));

        runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {}));
        QVERIFY(m_cache->holds(QStringLiteral("der-weg")));
        QCOMPARE(books.count(), 1);
        // Here -1.0 stands for the unknown fraction that the callback of open reports as nullopt.
        QCOMPARE(fractions.first(), -1.0);
        QCOMPARE(fractions.last(), 1.0);
        QVERIFY(!m_cache->isDownloading(QStringLiteral("der-weg")));
        QCOMPARE(m_cache->bytesUsed(), qint64(m_book.size() + m_otherBook.size()));

        QVERIFY(m_cache->removeBook(QStringLiteral("der-weg")));
        // One signal came from the finished download and one from the removal. The refused
        // removals below must not add a third.
        QCOMPARE(books.count(), 2);
        QVERIFY(!m_cache->holds(QStringLiteral("der-weg")));
        QVERIFY(!QFileInfo::exists(m_cache->fileFor(QStringLiteral("der-weg"))));
        QVERIFY(m_cache->holds(QStringLiteral("ein-anderer-weg")));
        QCOMPARE(fileContent(position), QByteArray("{\"chapter\":2}"));
        QCOMPARE(m_cache->bytesUsed(), qint64(m_otherBook.size()));
        QVERIFY(!m_cache->removeBook(QStringLiteral("der-weg")));
        // This path would lead back into the folder to a file that exists, so the refusal must
        // come from the key's form and not from a missing file.
        QVERIFY(!m_cache->removeBook(QStringLiteral("../E-Books/ein-anderer-weg")));
        QCOMPARE(books.count(), 2);

        // Counted before and after the second open, so that the new request can only come from it.
        QCOMPARE(m_site->requestCount("/buch.epub"), 1);
        runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {}));
        QCOMPARE(m_site->requestCount("/buch.epub"), 2);
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("der-weg"))), m_book);
    }

    void downloadFollowsARedirect()
    {
        FakeResponse moved = FakeResponse::withStatus(301);
        moved.headers.append({ QByteArray("Location"), m_site->url(QStringLiteral("/neu.epub")).toEncoded() });
        m_site->serve("/alt.epub", moved);
        m_site->serve("/neu.epub", epubResponse(m_book));
        QVERIFY(
            !runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/alt.epub")), {})).isEmpty());
        QCOMPARE(m_site->requestCount("/neu.epub"), 1);
        // The file is named after the key, not after the address the redirect led to.
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("der-weg"))), m_book);
    }

    void readableLocalCopyIsUsedWithoutNetwork()
    {
        QVERIFY(writeTestFile(m_cache->fileFor(QStringLiteral("der-weg")), m_book));
        int progressCalls = 0;
        const QList<Chapter> chapters = runTask(m_cache->open(QStringLiteral("der-weg"),
            m_site->url(QStringLiteral("/buch.epub")), [&](std::optional<double>) { ++progressCalls; }));
        QVERIFY(!chapters.isEmpty());
        // The site serves nothing at this address, so a download would fail. A local copy does not
        // even give the first nullopt report.
        QCOMPARE(progressCalls, 0);
        QCOMPARE(m_site->requests().size(), 0);
    }

    void truncatedLocalCopyIsDownloadedAgainAndReplaced()
    {
        // A ZIP archive has its directory at the end, so the first half of the file cannot be read
        // as a book.
        QVERIFY(writeTestFile(m_cache->fileFor(QStringLiteral("der-weg")), m_book.left(m_book.size() / 2)));
        m_site->serve("/buch.epub", epubResponse(m_book));
        DiagnosticCapture log;
        QList<std::optional<double>> progress;
        runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")),
            [&](std::optional<double> f) { progress.append(f); }));
        // The bad copy is logged once and the open goes on to the download; the caller sees no
        // error.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(QStringLiteral("Lokale EPUB-Kopie wird erneut geladen: ")),
            qPrintable(log.lines().first()));
        QCOMPARE(progress.first(), std::nullopt);
        QCOMPARE(m_site->requestCount("/buch.epub"), 1);
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("der-weg"))), m_book);
    }

    void progressFollowsTheContentLength()
    {
        FakeResponse response;
        // Far enough apart that no two chunks reach the client as one, even on a busy machine.
        response.chunks = inChunks(QByteArray(4000, 'x'), 4, 150ms);
        m_site->serve("/buch.epub", response);
        QList<std::optional<double>> progress;
        // Calls download directly because 4000 times 'x' is no book and open would fail while
        // parsing it.
        const QByteArray bytes = runTask(m_cache->download(
            m_site->url(QStringLiteral("/buch.epub")), [&](std::optional<double> f) { progress.append(f); }));
        QCOMPARE(bytes.size(), 4000);
        // Each chunk is 1000 of 4000 bytes, so every arrival adds 0.25.
        QCOMPARE(progress, (QList<std::optional<double>> { 0.25, 0.5, 0.75, 1.0 }));
    }

    void withoutContentLengthNoFractionsAreReported()
    {
        FakeResponse response = epubResponse(m_book, 3);
        response.length = FakeResponse::Length::chunked;
        m_site->serve("/buch.epub", response);
        QList<std::optional<double>> progress;
        runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")),
            [&](std::optional<double> f) { progress.append(f); }));
        // Only the report from the start of the load remains: three chunks arrive, but without a
        // total there is no fraction, not even a final 1.0.
        QCOMPARE(progress, QList<std::optional<double>> { std::nullopt });
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("der-weg"))), m_book);
    }

    void failedDownloadsWriteNothing_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("message");

        QTest::addRow("not found") << FakeResponse::withStatus(404, "nope")
                                   << QStringLiteral("EPUB-Download: HTTP 404");
        QTest::addRow("server error") << FakeResponse::withStatus(500) << QStringLiteral("EPUB-Download: HTTP 500");

        // Announces 1000 bytes, sends 600 and closes, so the missing rest can be told from the
        // length.
        FakeResponse cut;
        cut.chunks = { { QByteArray(600, 'x'), 0ms } };
        cut.length = FakeResponse::Length::fixed;
        cut.contentLength = 1000;
        cut.ending = FakeResponse::Ending::close;
        QTest::addRow("cut short of its length") << cut << QStringLiteral("Unvollständiger EPUB-Download");

        FakeResponse empty;
        QTest::addRow("length 0 and empty") << empty << QStringLiteral("Unvollständiger EPUB-Download");

        // Without a length there is nothing to compare the body with, so an empty body must count
        // as incomplete by itself.
        FakeResponse emptyUnsized;
        emptyUnsized.length = FakeResponse::Length::absent;
        QTest::addRow("empty without length") << emptyUnsized << QStringLiteral("Unvollständiger EPUB-Download");

        // Sends 100 of 1000 announced bytes and then goes quiet without closing, so only a time
        // limit can end the load.
        FakeResponse stall;
        stall.chunks = { { QByteArray(100, 'x'), 0ms } };
        stall.length = FakeResponse::Length::fixed;
        stall.contentLength = 1000;
        stall.ending = FakeResponse::Ending::stall;
        QTest::addRow("stall in the body") << stall << QStringLiteral("Zeitüberschreitung beim Lesen der Antwort");

        // The download itself succeeds and parsing fails. The row names no message, which lets the
        // test accept an error that is not an AppError.
        QTest::addRow("no book") << FakeResponse::ok("this is no zip archive") << QString();
    }

    void failedDownloadsWriteNothing()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, message);
        m_site->serve("/buch.epub", response);
        try {
            runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {}));
            // Leaves the test function at once, so the checks after the handlers run only when the
            // open threw.
            QFAIL("the open succeeded");
        } catch (const AppError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
            // Only HTTP errors carry an address, and it must be the one that was asked for.
            if (auto *http = dynamic_cast<const HttpError *>(&error))
                QCOMPARE(http->url(), m_site->url(QStringLiteral("/buch.epub")));
        } catch (const std::exception &error) {
            QVERIFY2(message.isEmpty(), error.what()); // the EPUB reader's own error
        }
        // Even the folder must be missing: it may be created only once there is a parsed book to
        // save.
        QVERIFY(!QFileInfo::exists(m_cache->directory()));
        QVERIFY(!m_cache->isPending(QStringLiteral("der-weg")));
    }

    void downloadThatIsNoBookLeavesTheOlderCopy()
    {
        // Too short to be readable, which forces a download, yet different from the whole book, so
        // a replacement would show.
        const QByteArray olderCopy = m_book.left(100);
        QVERIFY(writeTestFile(m_cache->fileFor(QStringLiteral("der-weg")), olderCopy));
        m_site->serve("/buch.epub", FakeResponse::ok("PK but not really"));
        DiagnosticCapture log;
        QVERIFY(runTaskExpecting<std::exception>(
            m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {})));
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("der-weg"))), olderCopy);
        // Hidden entries are listed too, so a temporary file left beside the copy would fail the
        // test.
        QCOMPARE(QDir(m_cache->directory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("der-weg.epub") });
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("Lokale EPUB-Kopie wird erneut geladen: ")));
    }

    // The book was fetched and is readable, but it cannot be kept: the open fails and the key
    // is free again.
    void failedSaveFailsTheOpen()
    {
        // A plain file at the folder's path makes creating the folder fail, which happens only
        // after download and parsing went well.
        QVERIFY(writeTestFile(m_cache->directory(), "a file where the folder belongs"));
        m_site->serve("/buch.epub", epubResponse(m_book));
        const auto error = runTaskExpecting<FileSystemError>(
            m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {}));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Ordner konnte nicht angelegt werden"));
        QVERIFY(!m_cache->isPending(QStringLiteral("der-weg")));
    }

    void opensOfOneBookShareOneLoad()
    {
        m_site->serve("/buch.epub", epubResponse(m_book, 4));
        // The lambda is a coroutine whose captures live in the closure object, so it is kept in a
        // named variable that outlasts the task. The two results live in the coroutine's frame,
        // where the callbacks can write to them until both loads have been awaited.
        auto both = [this]() -> QCoro::Task<std::pair<Opened, Opened>> {
            Opened first;
            Opened second;
            const QUrl address = m_site->url(QStringLiteral("/buch.epub"));
            auto a = m_cache->open(
                QStringLiteral("der-weg"), address, [&first](std::optional<double> f) { first.progress.append(f); });
            // Asked between the two opens and before any co_await: the first call must have
            // registered its load already, or the second would start its own.
            const bool joined = m_cache->isPending(QStringLiteral("der-weg"));
            auto b = m_cache->open(
                QStringLiteral("der-weg"), address, [&second](std::optional<double> f) { second.progress.append(f); });
            first.chapters = co_await std::move(a);
            second.chapters = co_await std::move(b);
            // QVERIFY returns with a plain return, which a coroutine does not allow. Emptying the
            // chapters carries the failure out to the checks below.
            if (!joined)
                first.chapters.clear();
            co_return std::pair { first, second };
        };
        const auto [first, second] = runTask(both());
        QVERIFY(!first.chapters.isEmpty());
        QCOMPARE(second.chapters, first.chapters);
        QVERIFY(!first.progress.isEmpty());
        // Progress goes to the caller that started the load; one that joins gets the chapters
        // only.
        QVERIFY(second.progress.isEmpty());
        QCOMPARE(m_site->requestCount("/buch.epub"), 1);
        QVERIFY(!m_cache->isPending(QStringLiteral("der-weg")));
    }

    void differentBooksLoadApart()
    {
        m_site->serve("/a.epub", epubResponse(m_book));
        m_site->serve("/b.epub", epubResponse(m_otherBook));
        auto both = [this]() -> QCoro::Task<std::pair<QList<Chapter>, QList<Chapter>>> {
            auto a = m_cache->open(QStringLiteral("buch-a"), m_site->url(QStringLiteral("/a.epub")), {});
            // Started before the first is awaited, so both loads are under way together and must
            // not mix their files.
            auto b = m_cache->open(QStringLiteral("buch-b"), m_site->url(QStringLiteral("/b.epub")), {});
            auto first = co_await std::move(a);
            co_return std::pair { first, co_await std::move(b) };
        };
        runTask(both());
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("buch-a"))), m_book);
        QCOMPARE(fileContent(m_cache->fileFor(QStringLiteral("buch-b"))), m_otherBook);
    }

    void openAfterAFailedLoadStartsANewOne()
    {
        m_site->serve("/buch.epub", FakeResponse::withStatus(404));
        QVERIFY(runTaskExpecting<HttpError>(
            m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {})));
        // Replaces the 404 at the same address, so the next open can succeed if it really asks
        // again.
        m_site->serve("/buch.epub", epubResponse(m_book));
        QVERIFY(!runTask(m_cache->open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {}))
                     .isEmpty());
        // One request for the failed load and one for the new one: a failure is not remembered for
        // the key.
        QCOMPARE(m_site->requestCount("/buch.epub"), 2);
    }

    void invalidKeysNeverReachTheFileSystem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addRow("climbing") << QStringLiteral("../../etc/x");
        QTest::addRow("separator") << QStringLiteral("a/b");
        QTest::addRow("capitals") << QStringLiteral("Der-Weg");
        QTest::addRow("empty") << QString();
        QTest::addRow("dot") << QStringLiteral("der.weg");
        // In many regular expressions $ also matches before a final line break, so a key check
        // built on it would let this one pass.
        QTest::addRow("final line break") << QStringLiteral("der-weg\n");
        QTest::addRow("line break inside") << QStringLiteral("der\nweg");
    }

    void invalidKeysNeverReachTheFileSystem()
    {
        QFETCH(QString, key);
        // A good book is ready at the address, so nothing but the key can make the open fail.
        m_site->serve("/buch.epub", epubResponse(m_book));
        const auto error
            = runTaskExpecting<FormatError>(m_cache->open(key, m_site->url(QStringLiteral("/buch.epub")), {}));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Ungültiger Buchschlüssel: ") + key);
        // The key is checked before any request goes out, not just before the file is written.
        QCOMPARE(m_site->requests().size(), 0);
        QVERIFY(!QFileInfo::exists(m_cache->directory()));
    }

private:
    QByteArray m_book;
    QByteArray m_otherBook;
    // Members are destroyed in reverse order, so the cache would go before the site and the folder
    // last, the same order as in cleanup.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<BookCache> m_cache;
};

QTEST_GUILESS_MAIN(TestBookCache)
#include "tst_book_cache.moc"
