/*
 * Fetches pictures from a local TLS server through a network manager with a PictureCache, then
 * checks the reply, the requests the server recorded and the *.d files in a temporary folder. A
 * fetch builds a new manager and a new cache over the same folder, so what one fetch leaves for
 * the next has to pass through the disk. Tests that take the server away start their own, because
 * the shared one serves the whole run. The exact counts rely on init() emptying the folder and the
 * request list first. Eviction is tested on the cache directly, the offline screen through a QML
 * scene.
 */
#include "epub_fixture.h"
#include "fake_site.h"
#include "picture_cache.h"
#include "qml_engine_setup.h"
#include "qml_scene.h"
#include "qml_url_policy.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QQuickItem>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::QmlScene;

namespace {

// One flat, opaque colour: the file stays small, and a test can look at a single pixel to know
// which picture was drawn.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return testsupport::encodedImage(image);
}

// Pictures that compress badly, so that their size is what the test says.
QByteArray noisyPng(int seed)
{
    // 64 x 64 pixels with three colour bytes each make 12,288 bytes of noise, which PNG can hardly
    // shrink. theBoundEvictsOldestFirst() checks that more than 8,000 are left.
    QImage image(QSize(64, 64), QImage::Format_RGB32);
    // The product wraps modulo 2^32, which is well defined for unsigned numbers. The factor is
    // odd, so different seeds start from different states, and the + 1 keeps seed 0 from starting
    // at zero.
    quint32 state = quint32(seed) * 2654435761U + 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // No random source is involved: the same seed gives the same picture again, so tests
            // call noisyPng(i) a second time for the expected bytes.
            state = state * 1664525U + 1013904223U;
            // The low bits of such a sequence repeat after few steps and would compress, so the
            // lowest byte is dropped. The other 24 bits become red, green and blue.
            image.setPixel(x, y, state >> 8);
        }
    }
    return testsupport::encodedImage(image);
}

// The extra headers go after those set by FakeResponse::ok; this is how a test gives a picture its
// age limit and its validator.
FakeResponse picture(const QByteArray &bytes, HeaderList extra = {})
{
    FakeResponse response = FakeResponse::ok(bytes, "image/png");
    response.headers.append(extra);
    return response;
}

// The policy lets in one site only. A test with a server of its own therefore needs a policy built
// from that server.
std::shared_ptr<const QmlUrlPolicy> loopbackPolicy(const FakeSite &site)
{
    auto policy = std::make_shared<QmlUrlPolicy>();
    policy->webHosts = { site.authority() };
    return policy;
}

// The stored entries (QNetworkDiskCache keeps one file each below data*/).
QStringList entryFiles(const QString &folder)
{
    // The order is that of the directory walk and means nothing. Callers count the files, compare
    // them with a set, or take the first after checking that there is just one. A missing folder
    // gives an empty list.
    QStringList files;
    QDirIterator it(folder, { QStringLiteral("*.d") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// The numbers of the QML Image.status values, which the test reads as plain integers through
// property("status").
enum ImageStatus { null = 0, ready = 1, loading = 2, failed = 3 };

// One colour for each Image in the QML text of picturesSeenOnceShowOffline(). A fourth would need
// a property a3 and an Image p3 there. PNG is lossless, so the drawn pixels are compared exactly.
const QList<QColor> sectionColours { QColor(0x2a, 0x7f, 0xbf), QColor(0xd0, 0x40, 0x20), QColor(0x30, 0xa0, 0x50) };

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private:
    // One GET through a manager with a picture cache in the test's folder, until it ends.
    std::unique_ptr<QNetworkReply> fetch(const QUrl &url, qint64 maximumBytes = defaultPictureCacheBytes)
    {
        // The manager has to outlive the reply handed to the caller, so it is kept in m_managers
        // until the next init() and not dropped at the end of this call.
        m_manager = m_managers
                        .emplace_back(std::make_unique<QmlNetworkAccessManager>(
                            loopbackPolicy(m_site), QSslConfiguration::defaultConfiguration()))
                        .get();
        // Shorter than the 8 seconds waited below, so a stalled transfer ends as an error of the
        // reply before the wait runs out.
        m_manager->setTransferTimeout(5000);
        // setCache() makes the manager the owner of the cache, so nothing is deleted here.
        m_manager->setCache(new PictureCache(m_folder.path(), maximumBytes, m_manager));
        std::unique_ptr<QNetworkReply> reply(m_manager->get(QNetworkRequest(url)));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // A reply that has already finished would not emit the signal again, and the wait would
        // last its full 8 seconds; hence the look at isFinished() first. A timeout only warns: the
        // reply is returned as it is, and the callers' comparison of the body fails.
        if (!reply->isFinished() && !finished.wait(8000))
            qWarning("the reply did not finish");
        return reply;
    }

    // Returns null when the server does not start, because QVERIFY cannot leave a function that
    // returns a value. The caller checks the pointer instead.
    std::unique_ptr<FakeSite> startSite()
    {
        auto site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        if (!site->start())
            return {};
        return site;
    }

    QTemporaryDir m_folder;
    FakeSite m_site { FakeSite::Transport::tls };
    // Declared after the folder and the site, so it is destroyed before them and the caches go
    // while their folder still exists.
    std::vector<std::unique_ptr<QmlNetworkAccessManager>> m_managers;
    // The manager of the latest fetch, owned by m_managers and valid until init() clears that
    // list.
    QmlNetworkAccessManager *m_manager = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        FakeSite::trustTestCaOnly();
        QVERIFY(m_site.start());
    }

    void init()
    {
        // The managers go first, as their caches work on the folder that is removed next.
        m_managers.clear();
        // This removes the folder itself too, so it is made again under the same path for the next
        // test.
        QVERIFY(QDir(m_folder.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_folder.path()));
        m_site.clearRequests();
    }

    // Online the server decides: a fresh entry is used without asking, a stale one is
    // revalidated and a 304 hands out the stored body; only pictures are kept.
    void onlineTheServersValidatorsHold_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("cacheControl");
        // Requests the second fetch adds to the one made by the first.
        QTest::addColumn<int>("secondRequests");
        QTest::addColumn<bool>("conditional");
        // Also true after a 304: the server was asked, but the body came from the stored entry.
        QTest::addColumn<bool>("secondFromCache");
        QTest::addRow("fresh picture") << QByteArray("image/png") << QByteArray("max-age=3600") << 0 << false << true;
        QTest::addRow("picture to revalidate")
            << QByteArray("image/png") << QByteArray("no-cache") << 1 << true << true;
        // The age limit is that of the first row, so the content type alone decides that nothing
        // is stored.
        QTest::addRow("no picture") << QByteArray("application/json") << QByteArray("max-age=3600") << 1 << false
                                    << false;
    }

    void onlineTheServersValidatorsHold()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, cacheControl);
        QFETCH(int, secondRequests);
        QFETCH(bool, conditional);
        QFETCH(bool, secondFromCache);
        const QByteArray bytes = pngOf(QSize(8, 8), Qt::blue);
        // The handler refers to locals of this test, so this path of the shared site may only be
        // requested while the test runs. It answers both fetches: a plain GET gets the body with
        // its ETag, a GET that names this ETag gets a 304 without one.
        m_site.serve("/bild.png", [&](const FakeRequest &request) {
            if (request.header("If-None-Match") == "\"v1\"") {
                FakeResponse unchanged = FakeResponse::withStatus(304);
                unchanged.headers = { { "ETag", "\"v1\"" }, { "Cache-Control", cacheControl } };
                return unchanged;
            }
            FakeResponse response = FakeResponse::ok(bytes, contentType);
            response.headers.append({ { "ETag", "\"v1\"" }, { "Cache-Control", cacheControl } });
            return response;
        });
        const QUrl url = m_site.url(QStringLiteral("/bild.png"));
        std::unique_ptr<QNetworkReply> first = fetch(url);
        QCOMPARE(first->error(), QNetworkReply::NoError);
        QCOMPARE(first->readAll(), bytes);
        QCOMPARE(m_site.requests().size(), 1);

        std::unique_ptr<QNetworkReply> second = fetch(url);
        QCOMPARE(second->error(), QNetworkReply::NoError);
        QCOMPARE(second->readAll(), bytes);
        QCOMPARE(m_site.requests().size(), 1 + secondRequests);
        // Skipped for the fresh picture, where the last request is still that of the first fetch.
        // The picture to revalidate must name its ETag; the JSON, never stored, must be asked for
        // without one.
        if (secondRequests > 0)
            QCOMPARE(m_site.requests().last().header("If-None-Match").isEmpty(), !conditional);
        QCOMPARE(second->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(), secondFromCache);
        QCOMPARE(entryFiles(m_folder.path()).size(), contentType.startsWith("image/") ? 1 : 0);
    }

    // Offline a picture seen before comes from the cache, whatever its age; one never seen
    // fails as it would without a cache, and so does an answer of the site.
    void offlineTheCachedCopyShows()
    {
        std::unique_ptr<FakeSite> site = startSite();
        QVERIFY(site);
        const QByteArray bytes = pngOf(QSize(8, 8), Qt::green);
        // max-age=0 makes the copy stale at once, so offline it can only show if its age is
        // disregarded.
        site->serve("/bild.png", picture(bytes, { { "Cache-Control", "max-age=0" }, { "ETag", "\"v1\"" } }));
        auto policy = loopbackPolicy(*site);
        const QUrl base = site->url();
        // Works like fetch(), but with the policy of this test's own site.
        const auto get = [&](const QString &path) {
            m_manager = m_managers
                            .emplace_back(std::make_unique<QmlNetworkAccessManager>(
                                policy, QSslConfiguration::defaultConfiguration()))
                            .get();
            m_manager->setCache(new PictureCache(m_folder.path(), defaultPictureCacheBytes, m_manager));
            std::unique_ptr<QNetworkReply> reply(m_manager->get(QNetworkRequest(base.resolved(QUrl(path)))));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!reply->isFinished())
                finished.wait(8000);
            return reply;
        };
        QCOMPARE(get(QStringLiteral("/bild.png"))->error(), QNetworkReply::NoError);
        QCOMPARE(entryFiles(m_folder.path()).size(), 1);
        // Read while the site still runs, for the comparison after stop().
        const QUrl address = site->url(QStringLiteral("/bild.png"));
        site->stop();

        std::unique_ptr<QNetworkReply> offline = get(QStringLiteral("/bild.png"));
        QCOMPARE(offline->error(), QNetworkReply::NoError);
        QCOMPARE(offline->url(), address);
        QCOMPARE(offline->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool(), true);
        // No server is there to name the type, so it must come from the headers stored with the
        // picture.
        QCOMPARE(offline->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("image/png"));
        QCOMPARE(offline->readAll(), bytes);

        std::unique_ptr<QNetworkReply> unseen = get(QStringLiteral("/anderes.png"));
        // The error of the failed connection itself has to come through, not one made up by the
        // cache.
        QCOMPARE(unseen->error(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(unseen->readAll().isEmpty());
    }

    // An entry cut short on the disk (a crash, a full disk) is never handed out: online the
    // picture is fetched again and stored whole, offline it fails instead of showing in part.
    void aCutEntryIsFetchedAgain_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addRow("online") << true;
        QTest::addRow("offline") << false;
    }

    void aCutEntryIsFetchedAgain()
    {
        QFETCH(bool, online);
        std::unique_ptr<FakeSite> site = startSite();
        QVERIFY(site);
        const QByteArray bytes = noisyPng(1);
        // Still fresh for an hour, so age gives no reason to ask the server again: only noticing
        // the damage can lead to the second request.
        site->serve("/bild.png", picture(bytes, { { "Cache-Control", "max-age=3600" } }));
        const auto policy = loopbackPolicy(*site);
        const QUrl address = site->url(QStringLiteral("/bild.png"));
        const auto get = [&] {
            m_manager = m_managers
                            .emplace_back(std::make_unique<QmlNetworkAccessManager>(
                                policy, QSslConfiguration::defaultConfiguration()))
                            .get();
            m_manager->setCache(new PictureCache(m_folder.path(), defaultPictureCacheBytes, m_manager));
            std::unique_ptr<QNetworkReply> reply(m_manager->get(QNetworkRequest(address)));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!reply->isFinished())
                finished.wait(8000);
            return reply;
        };
        QCOMPARE(get()->readAll(), bytes);
        const QStringList files = entryFiles(m_folder.path());
        QCOMPARE(files.size(), 1);
        QFile entry(files.first());
        const qint64 whole = entry.size();
        // The noisy body makes up nearly the whole file, so cutting it in half surely loses
        // picture data.
        QVERIFY(entry.resize(whole / 2));
        if (!online)
            site->stop();

        std::unique_ptr<QNetworkReply> again = get();
        if (online) {
            QCOMPARE(again->error(), QNetworkReply::NoError);
            QCOMPARE(again->readAll(), bytes);
            QCOMPARE(site->requests().size(), 2);
            // The same body and headers are stored again, so the entry must regain its full size.
            // value(0) gives an empty path, and so size 0, if there is no entry at all.
            QCOMPARE(QFileInfo(entryFiles(m_folder.path()).value(0)).size(), whole);
            QCOMPARE(get()->readAll(), bytes);
            // Still the first request and the one after the cut: the last picture came from the
            // renewed entry.
            QCOMPARE(site->requests().size(), 2);
        } else {
            QCOMPARE(again->error(), QNetworkReply::ConnectionRefusedError);
            QVERIFY(again->readAll().isEmpty());
            // The cut entry is also deleted when it is found, not merely passed over.
            QVERIFY2(entryFiles(m_folder.path()).isEmpty(), qPrintable(entryFiles(m_folder.path()).join(u' ')));
        }
    }

    // Past its bound the cache lets its oldest entries go, and keeps the newest.
    void theBoundEvictsOldestFirst()
    {
        const qint64 entryBytes = noisyPng(0).size();
        QVERIFY(entryBytes > 8000);
        // Room for five bodies while nine are inserted, so at least four have to go.
        PictureCache cache(m_folder.path(), 5 * entryBytes);
        const int count = 9;
        // Far in the past on purpose: a file just inserted still carries the present time and is
        // newer than those already stamped, so it is the newest at the moment insert() may evict.
        const QDateTime written = QDateTime::currentDateTimeUtc().addDays(-30);
        QSet<QString> seen;
        for (int i = 0; i < count; ++i) {
            QNetworkCacheMetaData metaData;
            metaData.setUrl(QUrl(QStringLiteral("https://quillfen.example/bild-%1.png").arg(i)));
            // Without this flag QNetworkDiskCache refuses the entry and prepare() returns null.
            metaData.setSaveToDisk(true);
            metaData.setRawHeaders({ { "Content-Type", "image/png" } });
            QIODevice *body = cache.prepare(metaData);
            QVERIFY(body);
            body->write(noisyPng(i));
            // insert() takes the device back, so it must not be used or deleted here afterwards.
            cache.insert(body);
            // One second apart, as pictures seen on different days would be.
            const QStringList files = entryFiles(m_folder.path());
            for (const QString &file : files) {
                // Only the file added in this round is stamped. Stamping all of them again would
                // give them one common time and lose the order.
                if (!seen.contains(file)) {
                    QFile entry(file);
                    QVERIFY(entry.open(QIODevice::ReadWrite));
                    QVERIFY(entry.setFileTime(written.addSecs(i), QFileDevice::FileModificationTime));
                    seen.insert(file);
                }
            }
        }
        // Each entry takes its body and a little metadata.
        QVERIFY(entryFiles(m_folder.path()).size() <= 5);
        QVERIFY(cache.cacheSize() <= 5 * (entryBytes + 1024));
        QList<bool> kept;
        for (int i = 0; i < count; ++i) {
            // The caller owns the device that data() returns; for an evicted entry it is null,
            // which counts as not kept.
            std::unique_ptr<QIODevice> body(
                cache.data(QUrl(QStringLiteral("https://quillfen.example/bild-%1.png").arg(i))));
            kept.append(body && body->readAll() == noisyPng(i));
        }
        QVERIFY2(kept.first() == false && kept.last() == true, qPrintable(QDebug::toString(kept)));
        // Whatever is kept is newer than whatever went.
        const int firstKept = int(kept.indexOf(true));
        // If entries 5 to 8 are left, firstKept is 5 and all from there on must be present; a gap
        // at 6 would fail. The check above ensures that indexOf() finds something.
        for (int i = firstKept; i < count; ++i)
            QVERIFY2(kept.at(i), qPrintable(QDebug::toString(kept)));
    }

    // End to end through an engine prepared as the app's: the pictures of a screen seen
    // online are drawn from the cache by a new engine once the site is gone.
    void picturesSeenOnceShowOffline()
    {
        std::unique_ptr<FakeSite> site = startSite();
        QVERIFY(site);
        QVariantMap addresses;
        for (int i = 0; i < sectionColours.size(); ++i) {
            const QByteArray path = "/cover-" + QByteArray::number(i) + ".png";
            site->serve(path, picture(pngOf(QSize(40, 40), sectionColours.at(i))));
            addresses.insert(QStringLiteral("a%1").arg(i), site->url(QString::fromLatin1(path)));
        }
        const PictureCacheSettings pictures { m_folder.path() };
        // cache: false keeps the pictures out of QML's own pixmap cache in memory, so the second
        // scene has to load them again through the network manager.
        const QByteArray qml
            = "import QtQuick\nRow {\n    property url a0\n    property url a1\n    property url a2\n"
              "    Image { objectName: \"p0\"; width: 40; height: 40; cache: false; source: parent.a0 }\n"
              "    Image { objectName: \"p1\"; width: 40; height: 40; cache: false; source: parent.a1 }\n"
              "    Image { objectName: \"p2\"; width: 40; height: 40; cache: false; source: parent.a2 }\n}\n";
        // Returns an empty string on success and otherwise what went wrong, since QVERIFY inside a
        // lambda would not end the test. The scene lives only as long as the call, so each call
        // has a new engine.
        const auto show = [&](bool expectReady) {
            QmlScene scene(QSize(200, 100), testsupport::appPolicyWithPicturesFrom(site->authority()), pictures);
            QQuickItem *root = scene.loadText(qml, addresses);
            if (!root)
                return QStringLiteral("no scene: ") + scene.errors();
            for (int i = 0; i < sectionColours.size(); ++i) {
                QQuickItem *image = scene.find(QStringLiteral("p%1").arg(i));
                // Any status but loading ends the wait, failed and null included; the next check
                // then sorts out which one it was.
                if (!QTest::qWaitFor([&] { return image->property("status").toInt() != loading; }, 8000))
                    return QStringLiteral("p%1 still loading").arg(i);
                if (image->property("status").toInt() != (expectReady ? ready : failed))
                    return QStringLiteral("p%1 status %2").arg(i).arg(image->property("status").toInt());
            }
            if (!scene.waitForFrames(2))
                return QStringLiteral("no frames");
            const QImage frame = scene.window().grabWindow();
            for (int i = 0; i < sectionColours.size() && expectReady; ++i) {
                QQuickItem *image = scene.find(QStringLiteral("p%1").arg(i));
                // (20, 20) is the middle of a 40 x 40 Image. In the Row the middle of p1 lies at
                // (60, 20), and on a screen with pixel ratio 2 that is pixel (120, 40) of the
                // grabbed frame.
                const QPointF centre = image->mapToScene(QPointF(20, 20)) * frame.devicePixelRatio();
                if (frame.pixelColor(centre.toPoint()) != sectionColours.at(i))
                    return QStringLiteral("p%1 drawn as %2").arg(i).arg(frame.pixelColor(centre.toPoint()).name());
            }
            scene.screenshot(QStringLiteral("picture_cache_offline"));
            return QString();
        };
        QCOMPARE(show(true), QString());
        QCOMPARE(site->requests().size(), sectionColours.size());
        site->stop();
        QCOMPARE(show(true), QString());

        // Without the cache the same start shows none of them.
        QVERIFY(QDir(m_folder.path()).removeRecursively());
        // All three have to fail now, which shows that the offline pictures above came from the
        // folder and not from memory.
        QCOMPARE(show(false), QString());
    }
};

QTEST_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
