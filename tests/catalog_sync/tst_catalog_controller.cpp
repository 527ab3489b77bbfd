/*
 * Drives a CatalogController against a local TLS fake site and a cache file in a temporary folder,
 * and checks what its observers see. A typical test prepares the site and the cache, builds a
 * controller from source(), attaches Notifications, and lets runTask() carry start() or refresh()
 * to its end. It then compares the recorded notifications, the log lines, the request counts and
 * the cache file. Site and folder are rebuilt before every data row, so no state passes from one
 * row to the next.
 */
#include "catalog_controller.h"

#include "diagnostic_capture.h"
#include "diagnostics.h"
#include "fake_site.h"
#include "task_runner.h"
#include "test_files.h"
#include "wordpress_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::runTaskExpecting;

namespace {

constexpr HttpLimits generous { 5s, 5s, 5s, 5s };
const QString refreshFailed = QStringLiteral("QUILLFEN-Katalog konnte nicht aktualisiert werden: ");

// Turns a future into a task that runTask() can wait for. The future is taken by value, so the
// coroutine holds its own handle and a temporary such as controller.refresh() may be passed. An
// exception stored in the future is thrown again by co_await, which
// programmingErrorReachesEveryCaller() relies on.
QCoro::Task<bool> valueOf(QFuture<bool> refresh)
{
    co_return co_await refresh;
}

// Waits for one future after the other. Both runs are under way before this is called, so the
// order of waiting fixes just the order of the results, not that of the work.
QCoro::Task<QList<bool>> valuesOf(QFuture<bool> first, QFuture<bool> second)
{
    const bool firstValue = co_await first;
    const bool secondValue = co_await second;
    co_return QList<bool> { firstValue, secondValue };
}

// What observers see at each change notification: "refreshing" or "idle", then the catalog.
class Notifications
{
public:
    // The controller is also the context of the connection, so the connection lasts as long as the
    // controller and not as long as this object. Declare it after the controller and let no change
    // be signalled once it is gone.
    explicit Notifications(CatalogController &controller)
    {
        // Flag and catalog are read inside the handler, so an entry shows the state at the moment
        // of the signal and not the state at the end of the run.
        QObject::connect(&controller, &CatalogController::changed, &controller, [this, &controller] {
            m_seen.append((controller.isRefreshing() ? QStringLiteral("refreshing ") : QStringLiteral("idle "))
                + fixture::describe(controller.catalog()));
        });
    }

    [[nodiscard]] const QStringList &seen() const { return m_seen; }

private:
    QStringList m_seen;
};

// Cache and site hold different posts, so a description tells where a catalog came from: category
// 6 gives "music: alt" for the cache, while categories 6 and 5 give "music: neu; youth: jung" for
// the site.
const QJsonArray cachedPosts { fixture::post(QStringLiteral("alt"), { 6 }) };
const QJsonArray sitePosts { fixture::post(QStringLiteral("neu"), { 6 }),
    fixture::post(QStringLiteral("jung"), { 5 }) };

} // namespace

class TestCatalogController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FakeSite::trustTestCaOnly(); }

    // Qt Test calls this before every data row and skips the row's test if a check here fails. The
    // new site starts with no requests counted, which the exact request counts below depend on.
    void init()
    {
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // Creates the folder but no file in it, so a test that writes no cache itself begins
        // without one.
        QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("Katalog")));
    }

    void cleanup()
    {
        m_site.reset();
        m_folder.reset();
    }

    void startShowsTheCacheThenRefreshes_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("cache");
        QTest::addColumn<bool>("siteAnswers");
        QTest::addColumn<QStringList>("expected");

        // The optional keeps two cases apart: an empty optional means that no file is written, a
        // value is written as it stands, even if it is broken JSON.
        const std::optional<QByteArray> cache = fixture::cacheContent(fixture::sectionCategories(), cachedPosts);
        QTest::addRow("cache, then the site's catalog")
            << cache << true
            << QStringList { "idle music: alt", "refreshing music: alt", "idle music: neu; youth: jung" };
        // Nothing is served in this row, so the refresh ends in a 404. The last entry still has to
        // name the cached catalog.
        QTest::addRow("cache kept when the site fails")
            << cache << false << QStringList { "idle music: alt", "refreshing music: alt", "idle music: alt" };
        // Without a cache there is nothing to show first, so the list begins with "refreshing
        // none" and has two entries instead of three.
        QTest::addRow("no cache, then the site's catalog")
            << std::optional<QByteArray>() << true << QStringList { "refreshing none", "idle music: neu; youth: jung" };
        // Cut-off JSON has to behave like a missing cache: no notification for it, and no log line
        // beyond the one for the failed refresh.
        QTest::addRow("unusable cache and no site")
            << std::optional<QByteArray>("{\"categories\":") << false << QStringList { "refreshing none", "idle none" };
    }

    void startShowsTheCacheThenRefreshes()
    {
        QFETCH(std::optional<QByteArray>, cache);
        QFETCH(bool, siteAnswers);
        QFETCH(QStringList, expected);
        if (cache)
            QVERIFY(testsupport::writeTestFile(cacheFile(), *cache));
        if (siteAnswers)
            fixture::serveCatalog(*m_site, sitePosts);

        testsupport::DiagnosticCapture log;
        CatalogController controller(source());
        // Has to be connected before start(), or the notification for the cached catalog could be
        // missed.
        Notifications notifications(controller);
        runTask(controller.start());
        QCOMPARE(notifications.seen(), expected);
        QVERIFY(!controller.isRefreshing());
        if (siteAnswers) {
            QVERIFY(log.lines().isEmpty());
        } else {
            QCOMPARE(log.lines().size(), 1);
            // The comparison stops after the scheme, because the rest of the address depends on
            // the running fake site.
            const QString expected = refreshFailed + QStringLiteral("WordPress HTTP 404, uri = https://");
            QVERIFY2(log.lines().first().startsWith(expected), qPrintable(log.lines().first()));
        }
    }

    void overlappingRefreshesShareOneRun_data()
    {
        QTest::addColumn<bool>("siteAnswers");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("refresh succeeds") << true << QStringList { "refreshing none", "idle music: neu; youth: jung" };
        QTest::addRow("refresh fails") << false << QStringList { "refreshing none", "idle none" };
    }

    void overlappingRefreshesShareOneRun()
    {
        QFETCH(bool, siteAnswers);
        QFETCH(QStringList, expected);
        if (siteAnswers)
            fixture::serveCatalog(*m_site, sitePosts);
        testsupport::DiagnosticCapture log;
        CatalogController controller(source());
        Notifications notifications(controller);

        // No event loop turns between the two calls, so the second one arrives while the run of
        // the first is still pending and has to join it.
        const QFuture<bool> first = controller.refresh();
        const QFuture<bool> second = controller.refresh();
        QCOMPARE(runTask(valuesOf(first, second)), (QList<bool> { siteAnswers, siteAnswers }));
        // Categories are requested before posts. If they answer 404 the run ends there, so the
        // failing row counts one request for categories and none for posts.
        QCOMPARE(m_site->requestCount(fixture::collectionPath("categories")), 1);
        QCOMPARE(m_site->requestCount(fixture::collectionPath("posts")), siteAnswers ? 1 : 0);
        QCOMPARE(notifications.seen(), expected);
        QCOMPARE(log.lines().size(), siteAnswers ? 0 : 1);

        // Once it has ended, the next call starts a run of its own.
        QCOMPARE(runTask(valueOf(controller.refresh())), siteAnswers);
        // The count goes on from the shared run: one request there plus one here makes 2.
        QCOMPARE(m_site->requestCount(fixture::collectionPath("categories")), 2);
    }

    void failureOnALaterPageKeepsTheCatalogAndTheCacheFile()
    {
        fixture::serveCatalog(*m_site, sitePosts);
        CatalogController controller(source());
        QVERIFY(runTask(valueOf(controller.refresh())));
        // The reference state comes from a complete good run, which has also written the cache
        // file.
        const CatalogRef good = controller.catalog();
        const QByteArray savedCache = testsupport::fileContent(cacheFile());
        QCOMPARE(fixture::describe(good), QStringLiteral("music: neu; youth: jung"));

        // Replaces the answers for posts alone. The first page arrives intact and points to a
        // second one, which fails with 500. By then "anders" has been received, so showing or
        // saving page by page would be noticed.
        fixture::servePages(*m_site, "posts",
            { fixture::page(QJsonArray { fixture::post(QStringLiteral("anders"), { 3 }) }, "2"),
                FakeResponse::withStatus(500) });
        // Log and notifications are attached after the good run, so they hold the failing one and
        // nothing else.
        testsupport::DiagnosticCapture log;
        Notifications notifications(controller);
        QCOMPARE(runTask(valueOf(controller.refresh())), false);
        QCOMPARE(controller.catalog(), good);
        QCOMPARE(testsupport::fileContent(cacheFile()), savedCache);
        QCOMPARE(notifications.seen(),
            (QStringList { "refreshing music: neu; youth: jung", "idle music: neu; youth: jung" }));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(refreshFailed + QStringLiteral("WordPress HTTP 500, uri = https://")),
            qPrintable(log.lines().first()));
        // The logged address has to be that of the page that failed, not that of the first one.
        QVERIFY2(log.lines().first().endsWith(QStringLiteral("&page=2")), qPrintable(log.lines().first()));
    }

    void cachedCatalogNeverReplacesARefreshedOne()
    {
        fixture::serveCatalog(*m_site, sitePosts);
        CatalogController controller(source());
        QVERIFY(runTask(valueOf(controller.refresh())));
        // Overwrites what the refresh has just saved with the older "alt" catalog, so reading the
        // file again would become visible.
        QVERIFY(
            testsupport::writeTestFile(cacheFile(), fixture::cacheContent(fixture::sectionCategories(), cachedPosts)));

        Notifications notifications(controller);
        runTask(controller.start());
        // Two entries, not three: start() still refreshes, but neither shows "alt" nor sends a
        // notification for the cache.
        QCOMPARE(notifications.seen(),
            (QStringList { "refreshing music: neu; youth: jung", "idle music: neu; youth: jung" }));
    }

    void disposeDuringARefreshDropsItsResult_data()
    {
        QTest::addColumn<bool>("siteAnswers");
        QTest::addRow("refresh succeeds") << true;
        QTest::addRow("refresh fails") << false;
    }

    void disposeDuringARefreshDropsItsResult()
    {
        QFETCH(bool, siteAnswers);
        if (siteAnswers)
            fixture::serveCatalog(*m_site, sitePosts);
        testsupport::DiagnosticCapture log;
        CatalogController controller(source());
        Notifications notifications(controller);

        // The future is kept because the run goes on after dispose(), and its outcome still has to
        // reach the caller.
        const QFuture<bool> refresh = controller.refresh();
        controller.dispose();
        QCOMPARE(runTask(valueOf(refresh)), siteAnswers);
        QCOMPARE(controller.catalog(), CatalogRef());
        // No "idle" entry follows: after dispose() the end of the run changes neither the catalog
        // nor what observers were told.
        QCOMPARE(notifications.seen(), QStringList { "refreshing none" });
        // The run went through to its end: the answers are saved, a failure is logged.
        QCOMPARE(testsupport::fileContent(cacheFile()) != "(missing)", siteAnswers);
        QCOMPARE(log.lines().size(), siteAnswers ? 0 : 1);
    }

    void disposeBeforeTheCacheIsReadStartsNoRefresh()
    {
        QVERIFY(
            testsupport::writeTestFile(cacheFile(), fixture::cacheContent(fixture::sectionCategories(), cachedPosts)));
        fixture::serveCatalog(*m_site, sitePosts);
        CatalogController controller(source());
        Notifications notifications(controller);

        // A QCoro task starts at once and runs to its first suspension, so dispose() takes effect
        // while start() is partway through. The task is move-only and has to be moved into
        // runTask() to be finished.
        QCoro::Task<> starting = controller.start();
        controller.dispose();
        runTask(std::move(starting));
        QVERIFY(notifications.seen().isEmpty());
        QCOMPARE(controller.catalog(), CatalogRef());
        QVERIFY(!controller.isRefreshing());
        // The site is ready to answer, so an empty request list shows that no refresh was begun,
        // not that one failed.
        QVERIFY(m_site->requests().isEmpty());
    }

    // A failure that is no recoverable one (here: a throwing log sink while the failed save
    // is logged) reaches every waiting caller, and the controller is idle again.
    void programmingErrorReachesEveryCaller()
    {
        fixture::serveCatalog(*m_site, sitePosts);
        // A plain file takes the place of the cache folder, so a path below it cannot be created
        // and saving fails after the download has succeeded.
        const QString blocked = m_folder->path() + QStringLiteral("/blocked");
        QVERIFY(testsupport::writeTestFile(blocked, "a file where the folder should be"));
        const DiagnosticSink previous
            = setDiagnosticSink([](const QString &line) { throw std::logic_error(line.toStdString()); });
        // Puts the earlier sink back even when a failed check returns early. The controller is
        // declared later and so is destroyed first, while the throwing sink is still in place.
        const auto restore = qScopeGuard([&previous] { setDiagnosticSink(previous); });

        // Built by hand instead of with source(), because the cache path has to lead through the
        // blocking file.
        CatalogController controller(WordPressCatalog(
            m_site->url(QStringLiteral("/wp-json/wp/v2/")), blocked + QStringLiteral("/wordpress.json"), generous));
        Notifications notifications(controller);
        const QFuture<bool> first = controller.refresh();
        const QFuture<bool> second = controller.refresh();
        for (const QFuture<bool> &refresh : { first, second }) {
            const auto error = runTaskExpecting<std::logic_error>(valueOf(refresh));
            QVERIFY(error);
            const QString text = QString::fromStdString(error->what());
            // The sink throws the log line itself, so the exception text shows which message was
            // being logged.
            QVERIFY2(text.startsWith(QStringLiteral("Katalog konnte nicht gespeichert werden: ")), error->what());
        }
        QVERIFY(!controller.isRefreshing());
        // The download was complete, yet the catalog stays "none": an error while saving ends the
        // run before the new catalog is shown.
        QCOMPARE(notifications.seen(), (QStringList { "refreshing none", "idle none" }));
        QCOMPARE(m_site->requestCount(fixture::collectionPath("posts")), 1);
    }

    void offlineNoteSaysWhenTheCopyWasSaved_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QDateTime>("savedAt");
        QTest::addColumn<QString>("expected");
        // The 59 seconds show that the time is cut to the minute and not rounded: 14:03:59 becomes
        // 14:03, not 14:04.
        const QDateTime afternoon(QDate(2027, 1, 2), QTime(14, 3, 59), Qt::LocalTime);
        QTest::addRow("offline, afternoon")
            << true << afternoon << QStringLiteral("Offline – Stand vom 02.01.2027, 14:03");
        QTest::addRow("offline, single digits") << true << QDateTime(QDate(2027, 3, 5), QTime(9, 7), Qt::LocalTime)
                                                << QStringLiteral("Offline – Stand vom 05.03.2027, 09:07");
        QTest::addRow("offline, saved at midnight")
            << true << QDateTime(QDate(2026, 12, 31), QTime(0, 0), Qt::LocalTime)
            << QStringLiteral("Offline – Stand vom 31.12.2026, 00:00");
        // The same instant given in UTC. The note has to convert it back to local time instead of
        // printing the UTC hour.
        QTest::addRow("offline, a time of another zone in local time")
            << true << afternoon.toUTC() << QStringLiteral("Offline – Stand vom 02.01.2027, 14:03");
        QTest::addRow("the site answered") << false << afternoon << QString();
        // A default QDateTime is invalid and stands for having no cached copy, so there is no date
        // to name.
        QTest::addRow("no cached copy on show") << true << QDateTime() << QString();
    }

    void offlineNoteSaysWhenTheCopyWasSaved()
    {
        QFETCH(bool, unreachable);
        QFETCH(QDateTime, savedAt);
        QFETCH(QString, expected);
        QCOMPARE(offlineNote(unreachable, savedAt), expected);
    }

    // The controller shows the line only while the site cannot be reached and the cache is on
    // show, and drops it with the first catalog from the site.
    void offlineWhileTheSiteCannotBeReached_data()
    {
        QTest::addColumn<bool>("cache");
        QTest::addColumn<bool>("siteRuns");
        QTest::addColumn<bool>("offline");
        QTest::addRow("cache, site unreachable") << true << false << true;
        // An error status is still an answer. The site counts as reachable and the line stays
        // empty, although the refresh failed.
        QTest::addRow("cache, site answers 404") << true << true << false;
        QTest::addRow("no cache, site unreachable") << false << false << false;
    }

    void offlineWhileTheSiteCannotBeReached()
    {
        QFETCH(bool, cache);
        QFETCH(bool, siteRuns);
        QFETCH(bool, offline);
        const QDateTime savedAt(QDate(2027, 1, 2), QTime(14, 3), Qt::LocalTime);
        if (cache) {
            QVERIFY(testsupport::writeTestFile(
                cacheFile(), fixture::cacheContent(fixture::sectionCategories(), cachedPosts)));
            QFile file(cacheFile());
            // setFileTime() needs an open file. ReadWrite keeps the content, whereas WriteOnly
            // alone would empty the cache that was just written.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The date in the line comes from the modification time of the cache file, so a fixed
            // time makes the expected text exact.
            QVERIFY(file.setFileTime(savedAt, QFileDevice::FileModificationTime));
        }
        testsupport::DiagnosticCapture log;
        CatalogController controller(source());
        // Stopped after source() has read the address, so the controller asks at a place where
        // nothing listens any more.
        if (!siteRuns)
            m_site->stop();
        runTask(controller.start());
        QCOMPARE(
            controller.offlineNote(), offline ? QStringLiteral("Offline – Stand vom 02.01.2027, 14:03") : QString());
        // The Qt property has to give the same text as the getter, for readers that go through the
        // meta-object system.
        QCOMPARE(controller.property("offlineNote").toString(), controller.offlineNote());
        if (!offline)
            return;

        // A refresh that still fails keeps the line; the first good one takes it away.
        QCOMPARE(runTask(valueOf(controller.refresh())), false);
        QVERIFY(!controller.offlineNote().isEmpty());
        QVERIFY(m_site->start());
        fixture::serveCatalog(*m_site, sitePosts);
        // source() is called again so that this controller gets the address the site has after its
        // restart.
        CatalogController online(source());
        QVERIFY(runTask(valueOf(online.refresh())));
        QCOMPARE(online.offlineNote(), QString());
    }

private:
    [[nodiscard]] QString cacheFile() const { return m_folder->path() + QStringLiteral("/Katalog/wordpress.json"); }
    // Reads the site's address at the time of the call, so the site has to be started first.
    [[nodiscard]] WordPressCatalog source() const
    {
        return WordPressCatalog(m_site->url(QStringLiteral("/wp-json/wp/v2/")), cacheFile(), generous);
    }

    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Runs the tests with a QCoreApplication, which provides the event loop without needing a display.
// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCatalogController)
#include "tst_catalog_controller.moc"
