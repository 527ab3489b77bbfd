/*
 * Checks the fake web site against Qt's own network client, so that other tests can rely on how it
 * behaves. A fresh TLS site is started for each test. The test describes a response, serves it
 * under a path, gets it with fetch() and compares both what the client saw and what the site
 * logged. Covered are trust, delays, stalls, early closes, the ways a body's length is given,
 * repeated headers, ranges and endless bodies. Trust lives in the process-wide default TLS
 * configuration, so a test that changes it has to put it back.
 */
#include "fake_site.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// What the client saw of one exchange. A status of 0 means that no response head arrived, and body
// holds what came in even when error is set.
struct Fetched
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QList<qint64> arrivalsMs; // when each part of the body arrived, from the start
};

// Runs one GET to its end while a local event loop turns, so the site in the same thread can
// answer. A network error is returned in the result and does not stop the test.
Fetched fetch(const QUrl &url, const HeaderList &headers = {}, std::chrono::milliseconds transferTimeout = 5s)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // Qt aborts the transfer when no bytes move for this long, and the reply then ends with
    // OperationCanceledError.
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    Fetched fetched;
    QObject::connect(reply.get(), &QIODevice::readyRead, [&] {
        fetched.body += reply->readAll();
        // One entry per signal and not per chunk: pieces that arrive close together may be read in
        // one go.
        fetched.arrivalsMs.append(clock.elapsed());
    });
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Twice the default transfer timeout of 5 s, so a stalled response normally ends as an error
    // in the result before this stops the whole run.
    if (!finished.wait(10000))
        qFatal("fetch did not finish");
    // An aborted reply is already closed and cannot be read. What came before the abort was
    // collected in the lambda above.
    if (reply->isOpen())
        fetched.body += reply->readAll();
    fetched.error = reply->error();
    // Without a response head the attribute is an invalid QVariant, which toInt() turns into 0.
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.headers = reply->rawHeaderPairs();
    return fetched;
}

// Header names are compared without regard to case, as HTTP asks. An absent header gives an empty
// list, for which value(0) yields an empty array.
QList<QByteArray> headerValues(const QList<QNetworkReply::RawHeaderPair> &headers, const QByteArray &name)
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

} // namespace

class TestFakeSite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FakeSite::trustTestCaOnly(); }

    void init()
    {
        // A new site for each test starts with an empty request log, so the counts below need no
        // offset.
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
    }

    void cleanup() { m_site.reset(); }

    void servesOverVerifiedTlsAndLogsTheRequest()
    {
        m_site->serve("/wp-json/wp/v2/posts", FakeResponse::ok("[]", "application/json"));
        // The query is out of alphabetical order and holds an encoded comma, which shows that the
        // log keeps it as sent, neither sorted nor decoded.
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/wp-json/wp/v2/posts?b=2&a=1%2C3")),
            { { "accept", "application/json" }, { "cache-control", "no-cache" } });
        QCOMPARE(fetched.error, QNetworkReply::NoError);
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, QByteArray("[]"));

        QCOMPARE(m_site->requests().size(), 1);
        const FakeRequest &request = m_site->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/wp-json/wp/v2/posts"));
        QCOMPARE(request.rawQuery, QByteArray("b=2&a=1%2C3"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("cache-control"), QByteArray("no-cache"));
        QCOMPARE(request.header("host"), m_site->authority().toLatin1());
    }

    void clientWithoutTheTestCaIsRefused()
    {
        m_site->serve("/", FakeResponse::ok("x"));
        QSslConfiguration untrusting = FakeSite::clientConfiguration();
        untrusting.setCaCertificates({ QSslCertificate(QByteArray(), QSsl::Pem) });
        // The access manager created inside fetch() takes up the default configuration, so this
        // has to come before the call.
        QSslConfiguration::setDefaultConfiguration(untrusting);
        const Fetched fetched = fetch(m_site->url());
        // Comes before the checks because a failing QCOMPARE returns at once and would leave the
        // later tests without trust in the test CA.
        FakeSite::trustTestCaOnly();
        QCOMPARE(fetched.error, QNetworkReply::SslHandshakeFailedError);
        // The client breaks off during the handshake, before it has sent any HTTP request that
        // could be logged.
        QCOMPARE(m_site->requests().size(), 0);
    }

    void unknownPathGetsNotFound()
    {
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/missing")));
        QCOMPARE(fetched.status, 404);
        // A request for a path that nothing is served under is logged all the same.
        QCOMPARE(m_site->requestCount("/missing"), 1);
    }

    void chunksArriveAfterTheirDelays()
    {
        FakeResponse response;
        response.chunks = { { "first", 0ms }, { "second", 300ms } };
        response.length = FakeResponse::Length::chunked;
        m_site->serve("/slow", response);
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/slow")));
        QCOMPARE(fetched.error, QNetworkReply::NoError);
        QCOMPARE(fetched.body, QByteArray("firstsecond"));
        // With a single arrival first and last would be the same entry and the gap below would be
        // 0.
        QVERIFY(fetched.arrivalsMs.size() >= 2);
        // The second chunk is due 300 ms after the first. The 50 ms of slack allows for a first
        // piece that is noticed late.
        QVERIFY2(fetched.arrivalsMs.last() - fetched.arrivalsMs.first() >= 250,
            qPrintable(QString::number(fetched.arrivalsMs.last() - fetched.arrivalsMs.first())));
    }

    void stallBeforeTheHeadTimesTheClientOut()
    {
        FakeResponse response = FakeResponse::ok("never");
        response.stallBeforeHead = true;
        m_site->serve("/stall", response);
        QElapsedTimer clock;
        clock.start();
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/stall")), {}, 300ms);
        QCOMPARE(fetched.error, QNetworkReply::OperationCanceledError);
        // The head was held back, so there is no status, unlike in the stall within the body
        // below.
        QCOMPARE(fetched.status, 0);
        QVERIFY(clock.elapsed() >= 250);
    }

    void stallInTheBodyTimesTheClientOut()
    {
        FakeResponse response;
        response.chunks = { { "part", 0ms } };
        response.length = FakeResponse::Length::fixed;
        // Announces 100 bytes and sends 4, so the client keeps waiting for the other 96 until its
        // timeout.
        response.contentLength = 100;
        response.ending = FakeResponse::Ending::stall;
        m_site->serve("/stall", response);
        // Long enough for the first piece to arrive on a busy machine (sanitizers, parallel tests).
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/stall")), {}, 1000ms);
        QCOMPARE(fetched.error, QNetworkReply::OperationCanceledError);
        // The head had arrived before the stall, so status and partial body are kept beside the
        // error.
        QCOMPARE(fetched.status, 200);
        QCOMPARE(fetched.body, QByteArray("part"));
    }

    void earlyCloseCutsTheBodyShort()
    {
        FakeResponse response;
        response.chunks = { { QByteArray(50, 'x'), 0ms } };
        response.length = FakeResponse::Length::fixed;
        // 50 of the 100 announced bytes are sent before the close, which lets the client tell a
        // cut body from a complete one.
        response.contentLength = 100;
        response.ending = FakeResponse::Ending::close;
        m_site->serve("/cut", response);
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/cut")));
        QCOMPARE(fetched.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(fetched.body.size(), 50);
    }

    void absentLengthEndsWithTheConnection()
    {
        FakeResponse response;
        response.chunks = { { "abc", 0ms }, { "def", 20ms } };
        // With neither a length nor chunked coding, the end of the connection marks the end of the
        // body, so the close is no error here.
        response.length = FakeResponse::Length::absent;
        m_site->serve("/close", response);
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/close")));
        QCOMPARE(fetched.error, QNetworkReply::NoError);
        QCOMPARE(fetched.body, QByteArray("abcdef"));
        QVERIFY(headerValues(fetched.headers, "content-length").isEmpty());
    }

    // Qt's client joins a header sent twice into one value separated by ", ".
    void duplicateHeaderReachesTheClient()
    {
        FakeResponse response = FakeResponse::ok("[]");
        response.headers.append(std::pair<QByteArray, QByteArray>("X-WP-TotalPages", "3"));
        response.headers.append(std::pair<QByteArray, QByteArray>("X-WP-TotalPages", "4"));
        m_site->serve("/twice", response);
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/twice")));
        QCOMPARE(fetched.error, QNetworkReply::NoError);
        const QList<QByteArray> values = headerValues(fetched.headers, "x-wp-totalpages");
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.first(), QByteArray("3, 4"));
    }

    void rangeRequestsGetPartialContent_data()
    {
        QTest::addColumn<bool>("acceptRanges");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentRange");

        // Both ends of a range count: 2-5 is four bytes, and the 10 after the slash is the full
        // size.
        QTest::addRow("closed range") << true << QByteArray("bytes=2-5") << 206 << QByteArray("2345")
                                      << QByteArray("bytes 2-5/10");
        // An open range runs to the last byte, index 9 of 10.
        QTest::addRow("open range") << true << QByteArray("bytes=7-") << 206 << QByteArray("789")
                                    << QByteArray("bytes 7-9/10");
        // The first index past the end is 10, so nothing can be sent. The answer is 416 with the
        // size alone in Content-Range.
        QTest::addRow("past the end") << true << QByteArray("bytes=10-") << 416 << QByteArray()
                                      << QByteArray("bytes */10");
        // A server that does not offer ranges ignores the header and sends the whole body with
        // 200.
        QTest::addRow("server without ranges")
            << false << QByteArray("bytes=2-5") << 200 << QByteArray("0123456789") << QByteArray();
    }

    void rangeRequestsGetPartialContent()
    {
        QFETCH(bool, acceptRanges);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentRange);

        FakeResponse response;
        // The body is split between index 4 and 5, so the range 2-5 has to take "234" from the
        // first chunk and "5" from the second.
        response.chunks = { { "01234", 0ms }, { "56789", 0ms } };
        response.acceptRanges = acceptRanges;
        m_site->serve("/audio.mp3", response);
        const Fetched fetched = fetch(m_site->url(QStringLiteral("/audio.mp3")), { { "Range", range } });
        QCOMPARE(fetched.status, status);
        QCOMPARE(fetched.body, body);
        QCOMPARE(headerValues(fetched.headers, "content-range").value(0), contentRange);
        QCOMPARE(
            headerValues(fetched.headers, "accept-ranges").value(0), acceptRanges ? QByteArray("bytes") : QByteArray());
    }

    void endlessBodyKeepsComing()
    {
        FakeResponse response;
        // At 100 bytes every 5 ms, the 2000 bytes awaited below take 20 rounds of the repeated
        // chunk.
        response.chunks = { { QByteArray(100, 'z'), 5ms } };
        response.length = FakeResponse::Length::chunked;
        response.repeatLastChunk = true;
        m_site->serve("/endless", response);

        // fetch() waits for the end of the reply, which does not come here, so the request is made
        // by hand.
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(m_site->url(QStringLiteral("/endless")))));
        qint64 received = 0;
        connect(reply.get(), &QIODevice::readyRead, this, [&] { received += reply->readAll().size(); });
        QTRY_VERIFY_WITH_TIMEOUT(received >= 2000, 10000);
        QVERIFY(reply->isRunning());
        // Watching starts before the abort, so the closing cannot slip by unnoticed.
        QSignalSpy closed(m_site.get(), &FakeSite::connectionClosed);
        reply->abort();
        QVERIFY(closed.wait(5000));
    }

    void plainHttpServesToo()
    {
        FakeSite plain(FakeSite::Transport::plain);
        QVERIFY(plain.start());
        plain.serve("/x", FakeResponse::ok("plain"));
        QCOMPARE(plain.url(QStringLiteral("/x")).scheme(), QStringLiteral("http"));
        QCOMPARE(fetch(plain.url(QStringLiteral("/x"))).body, QByteArray("plain"));
    }

private:
    std::unique_ptr<FakeSite> m_site;
};

QTEST_GUILESS_MAIN(TestFakeSite)
#include "tst_fake_site.moc"
