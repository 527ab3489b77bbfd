/*
 * Runs the relay between an ordinary HTTP client and a TLS test site, and compares what the client
 * gets with what the site served. A test hands the relay an upstream address, fetches the local
 * address it returns, and then looks at the answer, the site's request log and the failure the
 * relay kept. The site is started once and shared, so its log is cleared before each test, while
 * each test builds its own relay.
 */
#include "fake_site.h"
#include "media_relay.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
    QByteArray acceptRanges;
};

// What a plain HTTP client (as the media framework is one) gets from the relay.
Answer fetch(const QUrl &url, const QByteArray &range = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waiting runs the event loop, which the relay in this thread needs in order to answer. After
    // ten seconds without an end the default Answer goes back, and its status 0 matches none of
    // the expected codes.
    if (!finished.wait(10'000))
        return {};
    // The deletion waits for an event loop to run, so the reply can still be read in the next
    // statement.
    reply->deleteLater();
    return { reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
        reply->rawHeader("content-range"), reply->rawHeader("accept-ranges") };
}

QByteArray fileBytes()
{
    QByteArray bytes;
    // The pattern repeats after 26 bytes, so a range shifted by a few bytes shows up: offset 1000
    // holds 'm', because 1000 % 26 is 12.
    for (int i = 0; i < 50'000; ++i)
        bytes += char('a' + i % 26);
    return bytes;
}

} // namespace

class TestMediaRelay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FakeResponse file = FakeResponse::ok(fileBytes(), "audio/mpeg");
        file.acceptRanges = true;
        m_site.serve("/file.mp3", file);
        QVERIFY(m_site.start());
    }

    void init() { m_site.clearRequests(); }

    void passesTheFileAndItsRangesThrough()
    {
        MediaRelay relay(FakeSite::clientConfiguration());
        const QUrl relayed = relay.open(m_site.url(QStringLiteral("/file.mp3")));
        QCOMPARE(relayed.host(), QStringLiteral("127.0.0.1"));

        const Answer whole = fetch(relayed);
        QCOMPARE(whole.status, 200);
        QCOMPARE(whole.body, fileBytes());
        QCOMPARE(whole.acceptRanges, QByteArray("bytes"));

        const Answer part = fetch(relayed, "bytes=1000-1999");
        QCOMPARE(part.status, 206);
        // Both ends of a byte range count, so 1000-1999 is 1000 bytes, and the total after the
        // slash is 50000.
        QCOMPARE(part.body, fileBytes().mid(1000, 1000));
        QCOMPARE(part.contentRange, "bytes 1000-1999/" + QByteArray::number(fileBytes().size()));
        QCOMPARE(m_site.requests().last().header("range"), QByteArray("bytes=1000-1999"));
        // A compressed body would no longer line up with the file's byte offsets.
        QCOMPARE(m_site.requests().last().header("accept-encoding"), QByteArray("identity"));
        QVERIFY(!relay.failure());
    }

    void servesOnlyTheLatestFile()
    {
        MediaRelay relay(FakeSite::clientConfiguration());
        const QUrl earlier = relay.open(m_site.url(QStringLiteral("/file.mp3")));
        const QUrl latest = relay.open(m_site.url(QStringLiteral("/file.mp3")));
        QCOMPARE(earlier.port(), latest.port());
        // Both addresses share one port, so only the path tells the current file from the one
        // before.
        QVERIFY(earlier.path() != latest.path());

        QCOMPARE(fetch(earlier).status, 404);
        QUrl guessed = latest;
        guessed.setPath(QStringLiteral("/"));
        QCOMPARE(fetch(guessed).status, 404);
        // Has to come before the last fetch, which does reach the site: the two refused requests
        // were answered without going upstream.
        QCOMPARE(m_site.requestCount("/file.mp3"), 0);
        QCOMPARE(fetch(latest).status, 200);
    }

    void failuresUpstreamAreKept_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");

        QTest::addRow("missing file") << QStringLiteral("/missing.mp3") << true << 404
                                      << QStringLiteral("Server antwortet mit HTTP 404");
        // No upstream status exists when the handshake fails, so the relay answers 502 itself. The
        // expected text is only the beginning of the message.
        QTest::addRow("untrusted certificate")
            << QStringLiteral("/file.mp3") << false << 502 << QStringLiteral("TLS-Verbindung abgelehnt: ");
    }

    void failuresUpstreamAreKept()
    {
        QFETCH(QString, path);
        QFETCH(bool, trusted);
        QFETCH(int, status);
        QFETCH(QString, failure);

        QSslConfiguration untrusting = QSslConfiguration::defaultConfiguration();
        untrusting.setCaCertificates(QSslConfiguration::systemCaCertificates());
        MediaRelay relay(trusted ? FakeSite::clientConfiguration() : untrusting);
        const QUrl relayed = relay.open(m_site.url(path));

        QCOMPARE(fetch(relayed).status, status);
        QVERIFY(relay.failure());
        QVERIFY2(relay.failure()->startsWith(failure), qPrintable(*relay.failure()));
        // Opening again, even the same failing address, clears the kept failure.
        QVERIFY(!relay.open(m_site.url(path)).isEmpty());
        QVERIFY(!relay.failure());
    }

private:
    FakeSite m_site { FakeSite::Transport::tls };
};

QTEST_GUILESS_MAIN(TestMediaRelay)
#include "tst_media_relay.moc"
