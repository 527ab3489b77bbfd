/*
 * Drives WordPressCatalog against a fake TLS site: it fetches paged categories and posts, builds a
 * catalog by section, and writes or reads the JSON cache file. A typical test scripts the
 * responses, runs a refresh or a cache read to its end through runTask, then compares the
 * resulting catalog, the requests the site recorded and the bytes of the cache file. The site and
 * the temporary folder are shared through members that are rebuilt for each test function and data
 * row, so counts and files start fresh. Expected failures are turned into plain values by
 * failureOf, which lets one test body serve a whole table of them.
 */
#include "wordpress_catalog.h"

#include "build_settings.h"
#include "diagnostic_capture.h"
#include "errors.h"
#include "fake_site.h"
#include "silent_server.h"
#include "task_runner.h"
#include "test_files.h"
#include "wordpress_fixture.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

// The four limits are positional: connecting, opening the request, waiting for the answer's head,
// reading the body. The timeout rows below shorten one of them to 150 ms and leave the others at 5
// s, so the message shows which limit fired.
constexpr HttpLimits generous { 5s, 5s, 5s, 5s };

// Headers that Qt's client sends on its own; everything else in a request is the app's.
const QList<QByteArray> clientOwnHeaders { "host", "connection", "accept-encoding", "accept-language", "user-agent" };

// The name is lowercased just for the lookup; the result keeps it as received, in the order of the
// request. A comparison with this list therefore also fixes the spelling and the order of the
// app's headers.
QList<QByteArray> appHeaders(const FakeRequest &request)
{
    QList<QByteArray> headers;
    for (const auto &[name, value] : request.headers) {
        if (!clientOwnHeaders.contains(name.toLower()))
            headers.append(name + ": " + value);
    }
    return headers;
}

// Gives one "METHOD target" string per request in the order recorded, with the query still
// percent-encoded, so a comparison covers page order and encoding too.
QList<QByteArray> targets(const QList<FakeRequest> &requests)
{
    QList<QByteArray> result;
    for (const FakeRequest &request : requests)
        result.append(request.method + ' ' + request.target());
    return result;
}

// The error's kind, its message with the request URL written as "<url>", and the error.
struct Failure
{
    QString kind;
    QString message;
    std::optional<HttpError> http;
};

// Runs the task to its end and reports the outcome as a value. A task that succeeds yields the
// kind "no error" with the catalog's description as message, so a test expecting a failure prints
// what it got instead. An exception that is not an AppError is not caught here and passes on to
// the caller.
Failure failureOf(QCoro::Task<CatalogRef> task)
{
    try {
        const CatalogRef catalog = runTask(std::move(task));
        return { QStringLiteral("no error"), fixture::describe(catalog), std::nullopt };
    } catch (const AppError &error) {
        QString message = error.message();
        if (const qsizetype at = message.indexOf(QStringLiteral(": https://")); at >= 0)
            message = message.left(at) + QStringLiteral(": <url>");
        // The error is copied into the result, because the caught exception ends with this handler
        // while the test still reads its URL and status afterwards.
        if (const auto *http = dynamic_cast<const HttpError *>(&error))
            return { QStringLiteral("HttpError"), message, *http };
        if (dynamic_cast<const TimeoutError *>(&error))
            return { QStringLiteral("TimeoutError"), message, std::nullopt };
        if (dynamic_cast<const NetworkError *>(&error))
            return { QStringLiteral("NetworkError"), message, std::nullopt };
        if (dynamic_cast<const FormatError *>(&error))
            return { QStringLiteral("FormatError"), message, std::nullopt };
        return { QStringLiteral("AppError"), message, std::nullopt };
    }
}

// One object per page, carrying its page number, is enough to read from the joined items which
// pages were fetched and in which order.
QJsonArray itemsOnPage(int number)
{
    return QJsonArray { QJsonObject { { QStringLiteral("page"), number } } };
}

// Announces 1000 bytes, supplies the 9 bytes of an unfinished array and then stalls. The client
// has its head and part of the body, so the limit on reading the body is the one that has to end
// the wait.
FakeResponse stalledBody()
{
    FakeResponse response = FakeResponse::ok("[{\"slug\":");
    response.length = FakeResponse::Length::fixed;
    response.contentLength = 1000;
    response.ending = FakeResponse::Ending::stall;
    return response;
}

// The same 9 of 1000 bytes, but the connection closes. The announced length shows that the body is
// incomplete, so this counts as a network error and not as bad JSON.
FakeResponse bodyClosedEarly()
{
    FakeResponse response = FakeResponse::ok("[{\"slug\":");
    response.length = FakeResponse::Length::fixed;
    response.contentLength = 1000;
    response.ending = FakeResponse::Ending::close;
    return response;
}

// The page behind the stall is a valid one, so the missing head is the sole reason for the refresh
// to fail.
FakeResponse headNeverSent()
{
    FakeResponse response = fixture::page(fixture::sectionCategories());
    response.stallBeforeHead = true;
    return response;
}

// One row of the failure table, filled by position, so the order of the fields matters to the
// rows. The last field is the number of requests the site must have seen when the refresh gives
// up, which shows how far it got.
struct RefreshFailure
{
    QList<FakeResponse> categories;
    QList<FakeResponse> posts;
    HttpLimits limits = generous;
    QString kind;
    QString message; // empty: Qt's own text, not compared
    int requests = 0;
};

} // namespace

// Lets these types travel as QtTest data columns, which store their values by meta type. The macro
// specializes a template of Qt and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(HttpLimits)
Q_DECLARE_METATYPE(RefreshFailure)

class TestWordPressCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the first test, so the trust setting is in place before a
    // client meets the fake site's certificate.
    void initTestCase() { FakeSite::trustTestCaOnly(); }

    // QtTest calls this before each test function and again for each data row. The new site has no
    // recorded requests or connections, which the exact counts in the tests rely on.
    void init()
    {
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // The folder exists from the start so that tests can put a cache file there before the
        // catalog has saved one.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("Katalog")));
    }

    void cleanup()
    {
        m_site.reset();
        m_folder.reset();
    }

    // Covers the whole successful path: three pages of posts, the sections built from them, the
    // requests sent and the file saved.
    void refreshFetchesEveryPageInOrderAndSavesTheAnswers()
    {
        const QJsonArray categories = fixture::sectionCategories();
        const QJsonArray first { fixture::post(QStringLiteral("neu"), { 6 }),
            fixture::post(QStringLiteral("hoerspiel"), { 2 }) };
        const QJsonArray second { fixture::post(QStringLiteral("maerchen-eins"), { 4, 5 }) };
        const QJsonArray third { fixture::post(QStringLiteral("roman"), { 3 }),
            fixture::post(QStringLiteral("alt"), { 1 }) };
        fixture::servePages(*m_site, "categories", { fixture::page(categories) });
        // The pages name different totals, 3, 9 and 1. Three requests for posts show that the
        // first page's number decides and the later ones change nothing.
        fixture::servePages(
            *m_site, "posts", { fixture::page(first, "3"), fixture::page(second, "9"), fixture::page(third, "1") });

        // The post "hoerspiel" in category 2 appears under both music and audio, while
        // "maerchen-eins" in categories 4 and 5 appears once under youth. Within music the posts
        // keep the order in which the site delivered them.
        const CatalogRef catalog = runTask(site().refresh());
        QCOMPARE(fixture::describe(catalog),
            QStringLiteral("music: neu hoerspiel alt; audio: hoerspiel; literature: roman; youth: maerchen-eins"));

        // The whole query is compared as text, so a change to the parameters, their order or their
        // encoding fails here. %2C is an encoded comma and %3A an encoded colon; the page number
        // is appended below.
        const QByteArray posts = "GET /wp-json/wp/v2/posts?categories=1%2C2%2C6%2C3%2C4%2C5&_embed=wp%3Afeaturedmedia"
                                 "&_fields=slug%2Ctitle%2Cexcerpt%2Ccontent%2Clink%2Ccategories%2C_links%2C_embedded"
                                 "&orderby=date&order=desc&per_page=100&page=";
        QCOMPARE(targets(m_site->requests()),
            (QList<QByteArray> { "GET /wp-json/wp/v2/categories?_fields=id%2Cparent%2Cslug%2Cname"
                                 "&per_page=100&page=1",
                posts + "1", posts + "2", posts + "3" }));
        for (const FakeRequest &request : m_site->requests()) {
            QCOMPARE(
                appHeaders(request), (QList<QByteArray> { "accept: application/json", "cache-control: no-cache" }));
        }
        // One client serves the whole refresh, so its pages share one connection.
        QCOMPARE(m_site->connectionsSeen(), 1);

        // The cache holds one flat list of posts, with the pages joined in the order they were
        // fetched and no trace of the page borders.
        QJsonArray allPosts;
        for (const QJsonArray &page : { first, second, third }) {
            for (const auto &post : page)
                allPosts.append(post);
        }
        QCOMPARE(testsupport::fileContent(cacheFile()), fixture::cacheContent(categories, allPosts));
        // The site learns of a closed connection through its own event loop, possibly after the
        // refresh has returned, so the count is polled instead of read once.
        QTRY_COMPARE(m_site->openConnections(), 0);
    }

    // In the first column each list entry becomes one header on page 1: an empty list sends none,
    // two entries send it twice. An empty second column leaves the header off the later pages.
    void pageCountComesFromTheFirstPage_data()
    {
        QTest::addColumn<QList<QByteArray>>("firstPageCount");
        QTest::addColumn<QByteArray>("laterPagesCount");
        QTest::addColumn<QString>("expected");

        QTest::addRow("no header") << QList<QByteArray> {} << QByteArray() << "pages 1";
        QTest::addRow("three, later counts ignored") << QList<QByteArray> { "3" } << QByteArray("5") << "pages 1 2 3";
        QTest::addRow("one, later counts ignored") << QList<QByteArray> { "1" } << QByteArray("5") << "pages 1";
        // From here to the hexadecimal row, a value that is not a plain positive decimal number
        // counts as a single page. "3 Seiten" and "0x3" are not read as 3.
        QTest::addRow("zero") << QList<QByteArray> { "0" } << QByteArray() << "pages 1";
        QTest::addRow("negative") << QList<QByteArray> { "-2" } << QByteArray() << "pages 1";
        QTest::addRow("not a number") << QList<QByteArray> { "drei" } << QByteArray() << "pages 1";
        QTest::addRow("number with trailing text") << QList<QByteArray> { "3 Seiten" } << QByteArray() << "pages 1";
        QTest::addRow("hexadecimal") << QList<QByteArray> { "0x3" } << QByteArray() << "pages 1";
        // A repeated header is an error even when both values agree.
        QTest::addRow("sent twice") << QList<QByteArray> { "2", "2" } << QByteArray()
                                    << "FormatError: WordPress-Antwort nennt x-wp-totalpages mehrfach";
    }

    void pageCountComesFromTheFirstPage()
    {
        QFETCH(QList<QByteArray>, firstPageCount);
        QFETCH(QByteArray, laterPagesCount);
        QFETCH(QString, expected);

        QList<FakeResponse> responses;
        // Five pages are on offer in each row, so a fetch that goes too far would show up as extra
        // numbers in the result.
        for (int number = 1; number <= 5; ++number)
            responses.append(fixture::page(itemsOnPage(number)));
        for (const QByteArray &count : std::as_const(firstPageCount))
            responses[0].headers.append({ "X-WP-TotalPages", count });
        // The header is added to pages 2 to 5, with page n at index n - 1. The emptiness test sits
        // in the loop condition, so without a count the loop does not run at all.
        for (int number = 2; number <= 5 && !laterPagesCount.isEmpty(); ++number)
            responses[number - 1].headers.append({ "X-WP-TotalPages", laterPagesCount });
        fixture::servePages(*m_site, "categories", responses);

        const WordPressCatalog catalog = site();
        // A coroutine lambda reads its captures through the closure object, not from its own
        // frame. Both the catalog and this lambda must therefore outlive the task, which holds
        // because they are locals of the test and runTask returns after the task has ended.
        auto fetch = [&catalog]() -> QCoro::Task<QString> {
            HttpClient client(HttpClientOptions { generous });
            try {
                const QJsonArray items = (co_await catalog.pages(client, QStringLiteral("categories"), {})).items;
                QStringList numbers;
                for (const auto &item : items)
                    numbers.append(QString::number(item[QLatin1String("page")].toInt()));
                co_return QStringLiteral("pages ") + numbers.join(QLatin1Char(' '));
            } catch (const FormatError &error) {
                co_return QStringLiteral("FormatError: ") + error.message();
            }
        };
        QCOMPARE(runTask(fetch()), expected);
        // The expected text has one space per page: "pages 1 2 3" has three, so three requests
        // must have arrived. In the error row the first answer ends the fetch, which leaves one
        // request.
        const qsizetype fetched = expected.startsWith(QStringLiteral("pages")) ? expected.count(QLatin1Char(' ')) : 1;
        QCOMPARE(m_site->requests().size(), fetched);
    }

    void failedRefreshLeavesTheCacheFile_data()
    {
        QTest::addColumn<RefreshFailure>("failure");
        const QJsonArray categories = fixture::sectionCategories();
        const QJsonArray posts { fixture::post(QStringLiteral("eins"), { 1 }) };
        const FakeResponse categoriesPage = fixture::page(categories);
        const FakeResponse firstOfTwo = fixture::page(posts, "2");

        // The third limit alone is short, so a timeout can come from nothing but the wait for the
        // head.
        QTest::addRow("stall before the head")
            << RefreshFailure { { headNeverSent() }, {}, { 5s, 5s, 150ms, 5s }, QStringLiteral("TimeoutError"),
                   QStringLiteral("Zeitüberschreitung beim Warten auf die Antwort: <url>"), 1 };
        // The count of 3 is one request for the categories plus two for the posts; page 2 is asked
        // for because firstOfTwo announces a total of 2.
        QTest::addRow("stall inside the body of page 2") << RefreshFailure { { categoriesPage },
            { firstOfTwo, stalledBody() }, { 5s, 5s, 5s, 150ms }, QStringLiteral("TimeoutError"),
            QStringLiteral("Zeitüberschreitung beim Lesen der Antwort: <url>"), 3 };
        QTest::addRow("connection closed inside the body of page 2") << RefreshFailure { { categoriesPage },
            { firstOfTwo, bodyClosedEarly() }, generous, QStringLiteral("NetworkError"), QString(), 3 };
        QTest::addRow("304 for the categories") << RefreshFailure { { FakeResponse::withStatus(304) }, {}, generous,
            QStringLiteral("HttpError"), QStringLiteral("WordPress HTTP 304"), 1 };
        // The body is a valid empty array, so the status alone causes the failure: another code
        // from the success range is not accepted in place of 200.
        QTest::addRow("201 for the posts")
            << RefreshFailure { { categoriesPage }, { FakeResponse::withStatus(201, "[]") }, generous,
                   QStringLiteral("HttpError"), QStringLiteral("WordPress HTTP 201"), 2 };
        QTest::addRow("500 for page 2 of the posts")
            << RefreshFailure { { categoriesPage }, { firstOfTwo, FakeResponse::withStatus(500, "[]") }, generous,
                   QStringLiteral("HttpError"), QStringLiteral("WordPress HTTP 500"), 3 };
        // The 401 is part of the JSON body and not the HTTP status, so the error is about the
        // format: an object where an array is required.
        QTest::addRow("error object instead of an array")
            << RefreshFailure { { FakeResponse::ok(R"({"code":"rest_forbidden","data":{"status":401}})") }, {},
                   generous, QStringLiteral("FormatError"), QStringLiteral("Ungültige WordPress-Antwort"), 1 };
        QTest::addRow("bare number instead of an array")
            << RefreshFailure { { categoriesPage }, { FakeResponse::ok("42") }, generous, QStringLiteral("FormatError"),
                   QStringLiteral("Ungültige WordPress-Antwort"), 2 };
        // The byte FC on its own is not valid UTF-8. The literal is split after it because a hex
        // escape takes in all hex digits that follow, and the "c" of "cher" would become part of
        // the number.
        QTest::addRow("body not UTF-8") << RefreshFailure { { FakeResponse::ok("[{\"name\":\"B\xFC"
                                                                               "cher\"}]") },
            {}, generous, QStringLiteral("FormatError"), QStringLiteral("WordPress-Antwort ist kein gültiges UTF-8"),
            1 };
        // The same cut-off text as in stalledBody, but sent as a complete body, so here it is the
        // JSON parser that refuses it.
        QTest::addRow("body not JSON") << RefreshFailure { { categoriesPage }, { FakeResponse::ok("[{\"slug\":") },
            generous, QStringLiteral("FormatError"), QStringLiteral("WordPress-Antwort ist kein gültiges JSON"), 2 };
        // The posts are served as well, yet one request is expected: the categories are checked
        // before the first request for posts goes out.
        QTest::addRow("section root category missing")
            << RefreshFailure { { fixture::page(fixture::categoriesWithout(QStringLiteral("buecheramazon"))) },
                   { fixture::page(posts) }, generous, QStringLiteral("FormatError"),
                   QStringLiteral("WordPress-Kategorie fehlt: buecheramazon"), 1 };
    }

    // Whatever stops a refresh reaches the caller as its named error, the cache file keeps
    // its bytes, and the client's connections are gone.
    void failedRefreshLeavesTheCacheFile()
    {
        QFETCH(RefreshFailure, failure);
        fixture::servePages(*m_site, "categories", failure.categories);
        fixture::servePages(*m_site, "posts", failure.posts);
        // The member "older" does not occur in a file that a refresh writes, so even a rewrite
        // with empty lists would change these bytes and be noticed.
        const QByteArray previous = R"({"categories":[],"posts":[],"older":true})";
        QVERIFY(testsupport::writeTestFile(cacheFile(), previous));

        const Failure error = failureOf(site(failure.limits).refresh());
        QCOMPARE(error.kind, failure.kind);
        if (!failure.message.isEmpty())
            QCOMPARE(error.message, failure.message);
        QCOMPARE(m_site->requests().size(), failure.requests);
        // The error must name the request that failed, which is the last one sent. Without scheme
        // and authority the URL is reduced to path and query, the form in which the site records
        // its targets.
        if (error.http) {
            const QUrl &url = error.http->url();
            QCOMPARE(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toLatin1(),
                m_site->requests().last().target());
            QCOMPARE(error.message, QStringLiteral("WordPress HTTP %1").arg(error.http->status()));
        }
        QCOMPARE(testsupport::fileContent(cacheFile()), previous);
        // Hidden entries are listed too, so a temporary file left beside the cache file would fail
        // the comparison.
        const QDir folder(m_folder->path() + QStringLiteral("/Katalog"));
        QCOMPARE(folder.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList { QStringLiteral("wordpress.json") });
        QTRY_COMPARE(m_site->openConnections(), 0);
    }

    // A server that takes the connection but never speaks TLS holds the request before it is out.
    void silentServerTimesOut_data()
    {
        QTest::addColumn<HttpLimits>("limits");
        QTest::addColumn<QString>("message");
        // Both rows meet the same hanging handshake, and both limits run during it. The shorter
        // one fires first and gives the message its wording.
        QTest::addRow("connection") << HttpLimits { 150ms, 5s, 5s, 5s }
                                    << QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau: <url>");
        QTest::addRow("opening") << HttpLimits { 5s, 150ms, 5s, 5s }
                                 << QStringLiteral("Zeitüberschreitung beim Öffnen der Anfrage: <url>");
    }

    void silentServerTimesOut()
    {
        QFETCH(HttpLimits, limits);
        QFETCH(QString, message);
        testsupport::SilentServer silent;
        QVERIFY(silent.listen());
        const WordPressCatalog catalog(silent.url(QStringLiteral("/wp-json/wp/v2/")), cacheFile(), limits);
        const Failure error = failureOf(catalog.refresh());
        QCOMPARE(error.kind, QStringLiteral("TimeoutError"));
        QCOMPARE(error.message, message);
        // A single accepted connection shows that the request is not tried again after the
        // timeout. The server's end must then become unconnected, which means the client has
        // dropped it.
        QCOMPARE(silent.accepted().size(), 1);
        QTRY_COMPARE(silent.accepted().first()->state(), QAbstractSocket::UnconnectedState);
    }

    // An ordinary file stands where the cache folder would have to be created, so saving fails
    // while fetching works. The refresh still returns its catalog, and the failure shows up as
    // exactly one log line.
    void failedSaveIsLoggedAndTheRefreshCompletes()
    {
        fixture::serveCatalog(*m_site, { fixture::post(QStringLiteral("eins"), { 1 }) });
        const QString blocked = m_folder->path() + QStringLiteral("/blocked");
        QVERIFY(testsupport::writeTestFile(blocked, "a file where the folder should be"));
        const WordPressCatalog catalog(
            m_site->url(QStringLiteral("/wp-json/wp/v2/")), blocked + QStringLiteral("/wordpress.json"), generous);

        testsupport::DiagnosticCapture log;
        QCOMPARE(fixture::describe(runTask(catalog.refresh())), QStringLiteral("music: eins"));
        QCOMPARE(log.lines().size(), 1);
        const QString expected = QStringLiteral("Katalog konnte nicht gespeichert werden: ")
            + QStringLiteral("Ordner konnte nicht angelegt werden, Pfad = '") + blocked + QLatin1Char('\'');
        // Only the beginning is compared, up to the quoted path of the folder; what follows it is
        // left open.
        QVERIFY2(log.lines().first().startsWith(expected), qPrintable(log.lines().first()));
    }

    void cacheWrittenByARefreshReadsAsTheSameCatalog()
    {
        fixture::serveCatalog(
            *m_site, { fixture::post(QStringLiteral("eins"), { 6 }), fixture::post(QStringLiteral("zwei"), { 5 }) });
        // Each call to site() builds a new WordPressCatalog, so the second one shares nothing with
        // the first but the file on disk.
        const CatalogRef fetched = runTask(site().refresh());
        const CatalogRef cached = runTask(site().readCache());
        QVERIFY(cached);
        for (const CatalogSection section : allCatalogSections) {
            const auto &expected = fetched->stories(section);
            const auto &actual = cached->stories(section);
            QCOMPARE(actual.size(), expected.size());
            // The elements are pointers. Dereferencing them compares the stories' contents, since
            // two separately built catalogs hold different objects.
            for (qsizetype i = 0; i < expected.size(); ++i)
                QVERIFY(*actual[i] == *expected[i]);
        }
    }

    // The site's objects go into the cache as they came: members in the site's order, values
    // as written, only the white space between tokens dropped.
    void cacheKeepsTheSitesObjectsAsReceived()
    {
        const QByteArray categories
            = "[ {\"slug\": \"gratismusik\", \"id\": 1, \"parent\": 0, \"name\": \"Gratis  Musik\"},\n"
              "  {\"slug\":\"hoergeschichten\",\"id\":2,\"parent\":0,\"name\":\"H\\u00f6r \\\"Geschichten\\\"\"},\n"
              "  {\"slug\":\"buecheramazon\",\"id\":3.0,\"parent\":0,\"name\":\"B\\\\\"},\n"
              "\t{\"slug\":\"kinder-jungendliche\",\"id\":4,\"parent\":0,\"name\":\"J\"} ]\r\n";
        const QByteArray link = "https://" + BuildSettings::catalogHost().toUtf8() + "/ein-titel/";
        const QByteArray firstPosts = "[ { \"title\": {\"rendered\": \"Ein  Titel\"}, \"slug\": \"ein-titel\",\n"
                                      "  \"link\": \""
            + link + "\", \"categories\": [ 1 ] } ]";
        // Page 2 has no items, so joining it to page 1 must not leave a stray comma: the expected
        // file holds one post and then the closing bracket.
        const QByteArray emptyPosts = "[ ]";
        fixture::servePages(*m_site, "categories", { FakeResponse::ok(categories, "application/json") });
        FakeResponse first = FakeResponse::ok(firstPosts, "application/json");
        first.headers.append({ QByteArray("X-WP-TotalPages"), QByteArray("2") });
        fixture::servePages(*m_site, "posts", { first, FakeResponse::ok(emptyPosts, "application/json") });

        const CatalogRef catalog = runTask(site().refresh());
        QCOMPARE(fixture::describe(catalog), QStringLiteral("music: ein-titel"));
        QCOMPARE(testsupport::fileContent(cacheFile()),
            "{\"categories\":[{\"slug\":\"gratismusik\",\"id\":1,\"parent\":0,\"name\":\"Gratis  Musik\"},"
            "{\"slug\":\"hoergeschichten\",\"id\":2,\"parent\":0,\"name\":\"H\\u00f6r \\\"Geschichten\\\"\"},"
            "{\"slug\":\"buecheramazon\",\"id\":3.0,\"parent\":0,\"name\":\"B\\\\\"},"
            "{\"slug\":\"kinder-jungendliche\",\"id\":4,\"parent\":0,\"name\":\"J\"}],"
            "\"posts\":[{\"title\":{\"rendered\":\"Ein  Titel\"},\"slug\":\"ein-titel\",\"link\":\""
                + link + "\",\"categories\":[1]}]}");
        QVERIFY(runTask(site().readCache()));
    }

    void readCacheGivesNoneForAnUnusableFile_data()
    {
        // An empty optional means that no file is written at all, which differs from a file of
        // zero bytes; the rows "missing file" and "empty" cover the two.
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<QString>("expected");

        const QJsonArray categories = fixture::sectionCategories();
        const QJsonArray posts { fixture::post(QStringLiteral("eins"), { 6 }),
            fixture::post(QStringLiteral("zwei"), { 5 }) };
        const QByteArray valid = fixture::cacheContent(categories, posts);
        const QString catalog = QStringLiteral("music: eins; youth: zwei");
        // Drops the final brace so that a further member can be appended, which needs the cache
        // text to end in exactly that brace.
        auto withoutLastBrace = [](const QByteArray &bytes) { return bytes.chopped(1); };

        QTest::addRow("as written") << std::optional(valid) << catalog;
        QTest::addRow("extra top-level member")
            << std::optional(withoutLastBrace(valid) + ",\"version\":7}") << catalog;
        // Indented output with the posts first shows that reading goes by member name and does not
        // depend on the layout a refresh writes.
        QTest::addRow("white space and the other member order") << std::optional("{\n  \"posts\": "
            + QJsonDocument(posts).toJson() + ",\n  \"categories\": " + QJsonDocument(categories).toJson() + "}\n")
                                                                << catalog;
        QTest::addRow("missing file") << std::optional<QByteArray>() << "none";
        QTest::addRow("empty") << std::optional(QByteArray()) << "none";
        QTest::addRow("truncated") << std::optional(valid.left(valid.size() / 2)) << "none";
        // The byte E4 opens a three-byte sequence in UTF-8, and the "i" after it cannot continue
        // one. The copy matters because replace changes the array it is called on.
        QTest::addRow("not UTF-8") << std::optional(QByteArray(valid).replace("Titel von eins", "Titel von \xE4ins"))
                                   << "none";
        QTest::addRow("top level an array") << std::optional("[" + valid + "]") << "none";
        // The array is swapped for an object by text, which works because an empty list is written
        // as "posts":[] without spaces.
        QTest::addRow("posts an object") << std::optional(
            fixture::cacheContent(categories, {}).replace("\"posts\":[]", "\"posts\":{}"))
                                         << "none";
        QTest::addRow("posts missing") << std::optional(
            QJsonDocument(QJsonObject { { QStringLiteral("categories"), categories } }).toJson())
                                       << "none";
        QTest::addRow("categories null") << std::optional(fixture::cacheContent({}, posts).replace("\"categories\":[]",
            "\"categories\":null")) << "none";
        // Neither the JSON nor the posts are at fault here. One missing root category makes the
        // whole cache unusable, instead of giving a catalog without that section.
        QTest::addRow("youth root category missing") << std::optional(
            fixture::cacheContent(fixture::categoriesWithout(QStringLiteral("kinder-jungendliche")), posts))
                                                     << "none";
    }

    void readCacheGivesNoneForAnUnusableFile()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QString, expected);
        if (content)
            QVERIFY(testsupport::writeTestFile(cacheFile(), *content));
        QCOMPARE(fixture::describe(runTask(site().readCache())), expected);
    }

    // Building a large but legal catalog takes a while; it runs on a worker, so the window's
    // event loop keeps turning meanwhile, for the cache file and for a refresh alike.
    void aSlowCatalogKeepsTheEventLoopRunning_data()
    {
        QTest::addColumn<bool>("fromCache");
        QTest::addRow("cache file") << true;
        QTest::addRow("refresh") << false;
    }

    // Builds 400 posts with 150 links each, 60,000 in total, so that turning them into a catalog
    // takes long enough to measure.
    void aSlowCatalogKeepsTheEventLoopRunning()
    {
        QFETCH(bool, fromCache);
        QJsonArray posts;
        // The marker %1 occurs twice and arg replaces both: track 7 gives the link "t7.mp3" and
        // the title "Titel 7" with the number in bold.
        const QString content = QStringLiteral("<p><a href=\"t%1.mp3\">Titel <b>%1</b></a></p>");
        for (int index = 0; index < 400; ++index) {
            QJsonObject post = fixture::post(QStringLiteral("post-%1").arg(index), { 6 });
            QString html;
            for (int track = 0; track < 150; ++track)
                html += content.arg(track);
            post.insert(QStringLiteral("content"), QJsonObject { { QStringLiteral("rendered"), html } });
            posts.append(post);
        }
        if (fromCache)
            QVERIFY(
                testsupport::writeTestFile(cacheFile(), fixture::cacheContent(fixture::sectionCategories(), posts)));
        else
            fixture::serveCatalog(*m_site, posts);

        // The timer belongs to this thread and fires only while its event loop turns. If the
        // catalog were built here, timeouts missed during the work would not be made up for, and
        // the count would stay near zero; five ticks at 5 ms stand for roughly 25 ms of a running
        // loop.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start();
        const CatalogRef catalog = runTask(fromCache ? site().readCache() : site().refresh());
        ticker.stop();

        QVERIFY(catalog);
        QCOMPARE(catalog->stories(CatalogSection::music).size(), 400);
        QCOMPARE(catalog->stories(CatalogSection::music).first()->audio.size(), 150);
        QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 ticks while building").arg(ticks)));
    }

    void quillfenUsesTheBuildsHostAndTheAppDataFolder()
    {
        const QByteArray previous = qgetenv("LOCALAPPDATA");
        // qgetenv returns an empty array both for an unset and for an empty variable, so whether
        // it was set has to be remembered separately to restore it exactly.
        const bool hadPrevious = qEnvironmentVariableIsSet("LOCALAPPDATA");
        // The guard also runs when a failed QCOMPARE returns early, so the changed variable does
        // not leak into whatever runs later in this process.
        const auto restore = qScopeGuard([&] {
            if (hadPrevious)
                qputenv("LOCALAPPDATA", previous);
            else
                qunsetenv("LOCALAPPDATA");
        });
        qputenv("LOCALAPPDATA", "C:\\Users\\A\\AppData\\Local");
        const WordPressCatalog catalog = WordPressCatalog::quillfen();
        QCOMPARE(catalog.apiBase().toString(),
            QStringLiteral("https://") + BuildSettings::catalogHost() + QStringLiteral("/wp-json/wp/v2/"));
        // The variable's value is taken over with its backslashes, and the rest is joined to it
        // with forward slashes.
        QCOMPARE(catalog.cacheFile(), QStringLiteral("C:\\Users\\A\\AppData\\Local/QUILLFEN/Katalog/wordpress.json"));
    }

private:
    [[nodiscard]] QString cacheFile() const { return m_folder->path() + QStringLiteral("/Katalog/wordpress.json"); }
    // Callers use the returned temporary inside the same expression as runTask or failureOf. It
    // lives until that full expression ends and so outlasts the task started on it.
    [[nodiscard]] WordPressCatalog site(HttpLimits limits = generous) const
    {
        return WordPressCatalog(m_site->url(QStringLiteral("/wp-json/wp/v2/")), cacheFile(), limits);
    }

    // Both pointers are set between init and cleanup only, and the helpers above dereference them
    // unchecked, so they may be called from test bodies but not from initTestCase or a _data
    // function.
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs the tests with a QCoreApplication, which gives them an event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestWordPressCatalog)
#include "tst_wordpress_catalog.moc"
