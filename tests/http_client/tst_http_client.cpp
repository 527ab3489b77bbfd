/*
 * Runs HttpClient against fake servers and checks what a caller gets: a status, headers and
 * chunks, or a typed error. Qt Test calls init() before each test function and data row, so every
 * run starts with a fresh FakeSite, which the test loads through serve(). The request itself is a
 * coroutine, driven to its end by runTask, or by runTaskExpecting where an exception is wanted.
 * The timeout tests shorten one of four stage limits to 150 ms and leave the others at 5 s, so the
 * message shows which stage gave up.
 */
#include "errors.h"
#include "fake_site.h"
#include "http_client.h"
#include "refusing_port.h"
#include "silent_server.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTest>

#include <qcorosignal.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::runTaskExpecting;

namespace {

// The order is connection, opening, head, body, as the timeout tests below rely on. The longest
// delay served here is 200 ms, so 5 s leaves ample room on a slow machine.
constexpr HttpLimits generous { 5s, 5s, 5s, 5s };

// Holds copies of what the response gave, because client and response are destroyed when fetchAll
// ends.
struct Exchange
{
    int status = 0;
    // Empty when the answer declares no length, which differs from a declared length of 0.
    std::optional<qint64> contentLength;
    // One entry per nextChunk() result, so tests can compare the boundaries as well as the bytes.
    QList<QByteArray> chunks;
};

// The arguments are taken by value, so the coroutine frame keeps its own copies across each
// co_await.
QCoro::Task<Exchange> fetchAll(HttpClientOptions options, QUrl url, HttpHeaders headers = {})
{
    // Declared before the response and therefore destroyed after it.
    HttpClient client(options);
    HttpResponse response = co_await client.get(url, headers);
    Exchange exchange { response.status(), response.contentLength(), {} };
    // An empty optional ends the body. If nextChunk() throws, the chunks gathered so far are lost
    // with the frame, so the body stall test keeps its list outside the coroutine.
    while (auto chunk = co_await response.nextChunk())
        exchange.chunks.append(*chunk);
    co_return exchange;
}

// Serves the tests that expect a failure: an error from get() or from readAll() leaves through the
// same task.
QCoro::Task<QByteArray> readBody(HttpClientOptions options, QUrl url)
{
    HttpClient client(options);
    HttpResponse response = co_await client.get(url);
    co_return co_await response.readAll();
}

} // namespace

// Lets the timeout table use HttpLimits as a column type, since test data is stored through Qt's
// metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(HttpLimits)

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, ahead of the first init(), so the setting is in place before a test opens a TLS
    // connection.
    void initTestCase() { FakeSite::trustTestCaOnly(); }

    void init()
    {
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        // A failure here makes Qt Test skip the test function that would have followed.
        QVERIFY(m_site->start());
    }

    // Recorded requests and served answers go with the site, so counts such as requestCount()
    // start afresh.
    void cleanup() { m_site.reset(); }

    void deliversStatusLengthAndChunksInOrder()
    {
        FakeResponse response;
        // The 60 ms pauses keep the pieces apart on the wire; sent back to back, they could reach
        // the client as one chunk.
        response.chunks = { { "one", 0ms }, { "two", 60ms }, { "three", 60ms } };
        m_site->serve("/book.epub", response);
        const Exchange exchange = runTask(fetchAll({ generous }, m_site->url(QStringLiteral("/book.epub"))));
        QCOMPARE(exchange.status, 200);
        // 3 + 3 + 5 bytes: the site declares the sum of the chunks although the test sets no
        // length.
        QCOMPARE(exchange.contentLength, std::optional<qint64>(11));
        QCOMPARE(exchange.chunks, (QList<QByteArray> { "one", "two", "three" }));
    }

    void givenHeadersReplaceTheClientsOwn()
    {
        m_site->serve("/x", FakeResponse::ok("x"));
        runTask(fetchAll({ generous }, m_site->url(QStringLiteral("/x")),
            { { "accept", "application/json" }, { "accept-encoding", "identity" } }));
        const FakeRequest &request = m_site->requests().first();
        // Comparing the whole list also rules out a second value: a client that added its own
        // header beside the given one would yield two entries.
        QCOMPARE(request.headerValues("accept"), QList<QByteArray> { "application/json" });
        QCOMPARE(request.headerValues("accept-encoding"), QList<QByteArray> { "identity" });
    }

    void anyStatusIsAResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("201") << 201;
        QTest::addRow("304") << 304;
        QTest::addRow("404") << 404;
        QTest::addRow("500") << 500;
    }

    void anyStatusIsAResponse()
    {
        QFETCH(int, status);
        // HTTP allows no body in a 304 answer, so that row sends none.
        m_site->serve("/s", FakeResponse::withStatus(status, status == 304 ? QByteArray() : "body"));
        const Exchange exchange = runTask(fetchAll({ generous }, m_site->url(QStringLiteral("/s"))));
        QCOMPARE(exchange.status, status);
    }

    void redirectsAreFollowedOnlyWhenAsked()
    {
        FakeResponse moved = FakeResponse::withStatus(301);
        moved.headers.append({ QByteArray("Location"), m_site->url(QStringLiteral("/new")).toEncoded() });
        m_site->serve("/old", moved);
        m_site->serve("/new", FakeResponse::ok("new"));

        // Following is off unless asked for: the 301 itself comes back and the target gets no
        // request.
        QCOMPARE(runTask(fetchAll({ generous }, m_site->url(QStringLiteral("/old")))).status, 301);
        QCOMPARE(m_site->requestCount("/new"), 0);

        // The followed answer is the response, status included, even when it is slow to come.
        FakeResponse slow = FakeResponse::ok("new");
        // With the head of the second answer held back 200 ms, a client that handed out the 301
        // too early would be caught.
        slow.headDelay = 200ms;
        m_site->serve("/new", slow);
        const Exchange followed = runTask(fetchAll({ generous, true }, m_site->url(QStringLiteral("/old"))));
        QCOMPARE(followed.status, 200);
        QCOMPARE(followed.chunks.join(), QByteArray("new"));
        // The count covers both halves of the test: none from the first fetch, one from the
        // second.
        QCOMPARE(m_site->requestCount("/new"), 1);
    }

    void absentContentLengthIsNone()
    {
        FakeResponse response;
        response.chunks = { { "abc", 0ms } };
        response.length = FakeResponse::Length::chunked;
        m_site->serve("/c", response);
        const Exchange exchange = runTask(fetchAll({ generous }, m_site->url(QStringLiteral("/c"))));
        // Three bytes arrive, yet the length stays empty: it reports what the head declared, not
        // what was received.
        QCOMPARE(exchange.contentLength, std::nullopt);
        QCOMPARE(exchange.chunks.join(), QByteArray("abc"));
    }

    void repeatedHeaderIsSeen()
    {
        FakeResponse response = FakeResponse::ok("[]");
        response.headers.append({ QByteArray("X-WP-TotalPages"), QByteArray("3") });
        // The same value twice still counts as repeated; the check is on occurrences, not on
        // differing values.
        response.headers.append({ QByteArray("X-WP-TotalPages"), QByteArray("3") });
        response.headers.append({ QByteArray("X-Once"), QByteArray("7") });
        m_site->serve("/h", response);
        auto check = [](QUrl url) -> QCoro::Task<QList<bool>> {
            HttpClient client({ generous });
            HttpResponse response = co_await client.get(url);
            // The headers are read here because the response ends with the coroutine. Names are
            // asked for in another case than they were sent, so lookup must ignore case.
            co_return QList<bool> { response.headerRepeated("x-wp-totalpages"), response.headerRepeated("x-once"),
                response.header("X-ONCE") == QByteArray("7"), !response.header("x-none") };
        };
        QCOMPARE(runTask(check(m_site->url(QStringLiteral("/h")))), (QList<bool> { true, false, true, true }));
    }

    // A server that accepts the connection but never speaks TLS keeps the client in its
    // connection stage.
    void silentServerEndsTheConnectionOrOpeningStage_data()
    {
        QTest::addColumn<HttpLimits>("limits");
        QTest::addColumn<QString>("message");
        QTest::addRow("connection") << HttpLimits { 150ms, 5s, 5s, 5s }
                                    << QStringLiteral("Zeitüberschreitung beim Verbindungsaufbau");
        // The server's silence is the same in both rows. Both limits run during that wait, and the
        // shorter one decides which message appears.
        QTest::addRow("opening") << HttpLimits { 5s, 150ms, 5s, 5s }
                                 << QStringLiteral("Zeitüberschreitung beim Öffnen der Anfrage");
    }

    void silentServerEndsTheConnectionOrOpeningStage()
    {
        QFETCH(HttpLimits, limits);
        QFETCH(QString, message);
        testsupport::SilentServer silent;
        QVERIFY(silent.listen());
        const auto error = runTaskExpecting<TimeoutError>(readBody({ limits }, silent.url(QStringLiteral("/"))));
        QVERIFY(error);
        QVERIFY2(error->message().startsWith(message), qPrintable(error->message()));
        // Shows that the client did reach the server, so the timeout was not caused by a
        // connection that never arrived.
        QVERIFY(!silent.accepted().isEmpty());
    }

    void stallBeforeTheHeadEndsTheHeadStage()
    {
        FakeResponse response = FakeResponse::ok("late");
        // FakeSite does speak TLS, so connection and opening succeed and the wait falls into the
        // third stage.
        response.stallBeforeHead = true;
        m_site->serve("/stall", response);
        const auto error = runTaskExpecting<TimeoutError>(
            readBody(HttpClientOptions { HttpLimits { 5s, 5s, 150ms, 5s } }, m_site->url(QStringLiteral("/stall"))));
        QVERIFY(error);
        QVERIFY(error->message().startsWith(QStringLiteral("Zeitüberschreitung beim Warten auf die Antwort")));
    }

    void stallInTheBodyGivesWhatCameThenTimesOut()
    {
        FakeResponse response;
        response.chunks = { { "part", 0ms } };
        response.length = FakeResponse::Length::fixed;
        // 100 bytes are declared and 4 are sent, so the client knows that 96 are outstanding and
        // cannot take the pause for the end.
        response.contentLength = 100;
        response.ending = FakeResponse::Ending::stall;
        m_site->serve("/stall", response);
        // Created before the request, since a spy records only signals emitted after its
        // construction.
        QSignalSpy closed(m_site.get(), &FakeSite::connectionClosed);

        QList<QByteArray> received;
        // The reference capture keeps "part" available after the exception. Captures live in the
        // closure object, not in the coroutine frame, so the lambda is a named local that outlives
        // the task.
        auto read = [&received](QUrl url) -> QCoro::Task<> {
            HttpClient client(HttpClientOptions { HttpLimits { 5s, 5s, 5s, 150ms } });
            HttpResponse response = co_await client.get(url);
            while (auto chunk = co_await response.nextChunk())
                received.append(*chunk);
        };
        const auto error = runTaskExpecting<TimeoutError>(read(m_site->url(QStringLiteral("/stall"))));
        QVERIFY(error);
        QVERIFY(error->message().startsWith(QStringLiteral("Zeitüberschreitung beim Lesen der Antwort")));
        QCOMPARE(received, QList<QByteArray> { "part" });
        // The signal may already have come; wait() alone would then look for another one and run
        // out after 3 s.
        QVERIFY(!closed.isEmpty() || closed.wait(3000));
    }

    void bodyCutShortIsANetworkError()
    {
        FakeResponse response;
        response.chunks = { { QByteArray(600, 'x'), 0ms } };
        response.length = FakeResponse::Length::fixed;
        // The connection closes after 600 of 1000 bytes; readAll() must throw instead of returning
        // the short body.
        response.contentLength = 1000;
        response.ending = FakeResponse::Ending::close;
        m_site->serve("/cut", response);
        QVERIFY(runTaskExpecting<NetworkError>(readBody({ generous }, m_site->url(QStringLiteral("/cut")))));
    }

    void refusedConnectionIsANetworkError()
    {
        const testsupport::RefusingPort refusing;
        // Checked first, because without a bound port the request would prove nothing about
        // refusal.
        QVERIFY(refusing.isBound());
        QVERIFY(runTaskExpecting<NetworkError>(readBody({ generous }, refusing.url(QStringLiteral("https")))));
    }

    void cancelAndCloseCutTheConnection_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addRow("response cancelled") << true;
        QTest::addRow("client closed") << false;
    }

    // The connection must drop while the response and the client still exist, and reading on
    // must fail instead of handing out more of the body.
    void cancelAndCloseCutTheConnection()
    {
        QFETCH(bool, cancel);
        FakeResponse response;
        response.chunks = { { QByteArray(100, 'z'), 10ms } };
        response.length = FakeResponse::Length::chunked;
        // Repeating the 100 byte chunk gives a body without an end, so a drop in this test is not
        // just the answer finishing.
        response.repeatLastChunk = true;
        m_site->serve("/endless", response);

        // Results are carried out of the coroutine and checked afterwards, because QVERIFY by
        // default leaves with a plain return, which a coroutine does not allow.
        struct Outcome
        {
            bool firstChunk = false;
            bool droppedWhileAlive = false;
            bool readOnFailed = false;
        };
        auto cut = [](FakeSite *site, bool cancel) -> QCoro::Task<Outcome> {
            Outcome outcome;
            HttpClient client({ generous });
            HttpResponse response = co_await client.get(site->url(QStringLiteral("/endless")));
            outcome.firstChunk = (co_await response.nextChunk()).has_value();
            if (cancel)
                response.cancel();
            else
                client.close();
            // Looks at the count first, as the connection may already be gone; otherwise waits up
            // to 3 s for the signal, where an empty result means it did not come.
            outcome.droppedWhileAlive
                = site->openConnections() == 0 || (co_await qCoro(site, &FakeSite::connectionClosed, 3s)).has_value();
            // Another chunk or a normal end leaves readOnFailed false, and an exception of another
            // type leaves the coroutine.
            try {
                co_await response.nextChunk();
            } catch (const NetworkError &) {
                outcome.readOnFailed = true;
            }
            co_return outcome;
        };
        const Outcome outcome = runTask(cut(m_site.get(), cancel));
        QVERIFY(outcome.firstChunk);
        QVERIFY(outcome.droppedWhileAlive);
        QVERIFY(outcome.readOnFailed);
    }

private:
    // Set from init() to cleanup(); coroutines borrow the raw pointer and must finish within the
    // test.
    std::unique_ptr<FakeSite> m_site;
};

// Provides an application object without a GUI, which the network code needs for its event loop.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
