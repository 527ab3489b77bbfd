/*
 * Checks that QML sees the C++ app state through its singleton. Each test makes a TestAppState,
 * which sets the instance, then usually loads the view text above the class, whose bindings read
 * the state, and compares the view's properties with the C++ side. The catalog is driven once by
 * start() against a local TLS site and once by the view's own refresh function with no site given.
 * The last tests cover the singleton's lifetime and how catalog records appear in QML.
 */
#include "diagnostic_capture.h"
#include "fake_site.h"
#include "qml_scene.h"
#include "quillfen_app_state.h"
#include "test_app_state.h"
#include "wordpress_fixture.h"

#include <QJSEngine>
#include <QSignalSpy>
#include <QTest>

using testsupport::QmlScene;

namespace {

// What a view binds to, read from the app state singleton.
const QByteArray stateView = R"(
import QtQuick
import Quillfen.Base
import Quillfen.Screens

Item {
    property string releaseLine: QuillfenAppState.releaseLine
    property var release: QuillfenAppState.release
    property string version: release === undefined ? "none" : release.version
    property var dateLabel: release === undefined ? "none" : release.dateLabel
    property QtObject playback: QuillfenAppState.playback
    property QtObject bookCache: QuillfenAppState.bookCache
    property QtObject readingProgress: QuillfenAppState.readingProgress
    property QtObject readingSettings: QuillfenAppState.readingSettings
    property int textPixels: QuillfenAppState.readingSettings.pixelSize
    property QtObject messages: QuillfenAppState.messages
    property bool refreshing: QuillfenAppState.catalog.refreshing
    property bool hasCatalog: QuillfenAppState.catalog.hasCatalog
    property var refreshingSeen: []
    property var results: []
    property var youth: QuillfenAppState.catalog.hasCatalog
        ? QuillfenAppState.catalog.stories(LibrarySections.named("Jugend-Geschichten").section) : []
    property string youthTitles: youth.map(story => story.title).join(",")

    onRefreshingChanged: refreshingSeen.push(refreshing)
    Connections {
        target: QuillfenAppState.catalog
        function onRefreshed(succeeded) { results.push(succeeded) }
    }
    function refresh() { QuillfenAppState.catalog.requestRefresh() }
}
)";

} // namespace

// In the tests the app state is declared before the scene, so it exists when the bindings are
// first evaluated and, locals being destroyed in reverse order, outlives the view that reads it.
class TestQuillfenAppState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the process; the TLS connection to the FakeSite depends on it.
    void initTestCase() { FakeSite::trustTestCaOnly(); }
    void viewsReadTheOwner_data();
    void viewsReadTheOwner();
    void startedCatalogReachesViews();
    void failedRefreshReachesViews();
    void ownerStaysCpps();
    void catalogRecordsAreValueTypes();
};

void TestQuillfenAppState::viewsReadTheOwner_data()
{
    QTest::addColumn<std::optional<AppRelease>>("release");
    QTest::addColumn<QString>("releaseLine");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QVariant>("dateLabel");
    QTest::addRow("release with date") << std::optional(AppRelease { QStringLiteral("20.12.2026"),
        QStringLiteral("1.0.3") }) << "Version 1.0.3 · Release 20.12.2026"
                                       << "1.0.3" << QVariant("20.12.2026");
    // A release whose date is empty gives QML an undefined dateLabel, which reads back as an
    // invalid QVariant.
    QTest::addRow("release without date")
        << std::optional(AppRelease { std::nullopt, QStringLiteral("1.0.3") }) << "Version 1.0.3"
        << "1.0.3" << QVariant();
    // Without a release the view's own fallback "none" appears, so the two kinds of absence stay
    // distinguishable.
    QTest::addRow("no release") << std::optional<AppRelease>() << ""
                                << "none" << QVariant("none");
}

void TestQuillfenAppState::viewsReadTheOwner()
{
    QFETCH(std::optional<AppRelease>, release);
    QFETCH(QString, releaseLine);
    QFETCH(QString, version);
    QFETCH(QVariant, dateLabel);
    testsupport::TestAppState app(release);
    QmlScene scene(QSize(200, 100));
    QQuickItem *view = scene.loadText(stateView);
    QVERIFY2(view, qPrintable(scene.errors()));
    QCOMPARE(view->property("releaseLine").toString(), releaseLine);
    QCOMPARE(view->property("version").toString(), version);
    QCOMPARE(view->property("dateLabel"), dateLabel);
    // The view must hold the very objects the state owns, so pointers are compared, not contents.
    QCOMPARE(view->property("playback").value<QObject *>(), app.state().playback());
    QCOMPARE(view->property("bookCache").value<QObject *>(), app.state().bookCache());
    QCOMPARE(view->property("readingProgress").value<QObject *>(), app.state().readingProgress());
    QCOMPARE(view->property("messages").value<QObject *>(), app.state().messages());
    // Two null pointers would have passed the comparisons above.
    QVERIFY(app.state().playback() && app.state().bookCache() && app.state().readingProgress());
    QCOMPARE(view->property("readingSettings").value<QObject *>(), app.state().readingSettings());
    QVERIFY(app.state().readingSettings()->file().endsWith(QStringLiteral("/Einstellungen/Lesen.json")));
    QCOMPARE(view->property("textPixels").toInt(), 18);
    // One step takes the size from 18 to 21. The view is not loaded again, so the new value can
    // arrive only through the binding's change signal.
    app.state().readingSettings()->enlarge();
    QCOMPARE(view->property("textPixels").toInt(), 21);
    QVERIFY(!view->property("hasCatalog").toBool());
}

void TestQuillfenAppState::startedCatalogReachesViews()
{
    FakeSite site(FakeSite::Transport::tls);
    QVERIFY(site.start());
    // The numbers are category ids. The youth section takes the posts in 4 and 5 but not "neu" in
    // 1, so the view lists "jung" and "alt" in the order served.
    fixture::serveCatalog(site,
        QJsonArray { fixture::post(QStringLiteral("neu"), { 1 }), fixture::post(QStringLiteral("jung"), { 4 }),
            fixture::post(QStringLiteral("alt"), { 5 }) });
    testsupport::TestAppState app(std::nullopt, site.url(QStringLiteral("/wp-json/wp/v2/")));
    QmlScene scene(QSize(200, 100));
    QQuickItem *view = scene.loadText(stateView);
    QVERIFY2(view, qPrintable(scene.errors()));

    // Called after the view has loaded, so that its handlers record the refresh from the
    // beginning.
    app.state().start();
    QTRY_VERIFY(view->property("hasCatalog").toBool());
    // Waited for separately, because having a catalog does not say that the refresh has ended.
    QTRY_VERIFY(!view->property("refreshing").toBool());
    // The view appends each change, so this list proves one single refresh: on, then off.
    QCOMPARE(view->property("refreshingSeen").toList(), (QVariantList { true, false }));
    QCOMPARE(view->property("results").toList(), QVariantList { true });
    QCOMPARE(view->property("youthTitles").toString(), QStringLiteral("Titel von jung,Titel von alt"));
}

void TestQuillfenAppState::failedRefreshReachesViews()
{
    testsupport::DiagnosticCapture log;
    // Neither a site nor start(): the view itself asks for the refresh, and that refresh fails.
    testsupport::TestAppState app;
    QmlScene scene(QSize(200, 100));
    QQuickItem *view = scene.loadText(stateView);
    QVERIFY2(view, qPrintable(scene.errors()));
    QSignalSpy refreshed(app.state().catalog(), &CatalogController::refreshed);
    QMetaObject::invokeMethod(view, "refresh");
    // requestRefresh() switches the flag before it returns; the event loop has not run in between.
    QVERIFY(view->property("refreshing").toBool());
    QTRY_COMPARE(refreshed.count(), 1);
    // The failure arrives as refreshed(false), exactly once.
    QCOMPARE(view->property("results").toList(), QVariantList { false });
    QVERIFY(!view->property("refreshing").toBool());
    QCOMPARE(log.lines().size(), 1);
}

void TestQuillfenAppState::ownerStaysCpps()
{
    // No state may be left over from an earlier test, or the checks below would prove nothing.
    QCOMPARE(QuillfenAppState::instance(), nullptr);
    {
        testsupport::TestAppState app;
        QCOMPARE(QuillfenAppState::instance(), &app.state());
        QmlScene scene(QSize(100, 100));
        QQuickItem *view = scene.loadText(stateView);
        QVERIFY2(view, qPrintable(scene.errors()));
        // With C++ ownership the JavaScript garbage collector must not delete the object, even
        // though QML has handled it. The collection forced next puts this to the test.
        QCOMPARE(QJSEngine::objectOwnership(&app.state()), QJSEngine::CppOwnership);
        scene.engine().collectGarbage();
        QCOMPARE(QuillfenAppState::instance(), &app.state());
    }
    // Leaving the block destroyed the state, and the instance pointer has been cleared with it.
    QCOMPARE(QuillfenAppState::instance(), nullptr);
}

void TestQuillfenAppState::catalogRecordsAreValueTypes()
{
    CatalogStory story;
    story.slug = QStringLiteral("mond");
    story.title = QStringLiteral("Der Mond");
    story.epub = QUrl(QStringLiteral("https://quillfen.example/mond.epub"));
    // One path of two categories, outermost first in the list; the view joins it to "7 Abenteuer/8
    // Weltraum".
    story.youthPaths = { { { 7, QStringLiteral("Abenteuer") }, { 8, QStringLiteral("Weltraum") } } };
    AudioItem album;
    album.url = QUrl(QStringLiteral("https://quillfen.example/mond.mp3"));
    // The album has a duration and tracks but no title, the single a title but no duration, so
    // each optional field is seen both set and unset.
    album.durationMs = 180000;
    album.tracks = { { 0, QStringLiteral("Anfang") }, { 60000, QStringLiteral("Mitte") } };
    AudioItem single;
    single.url = QUrl(QStringLiteral("https://quillfen.example/kurz.mp3"));
    single.title = QStringLiteral("Kurz");
    story.audio = { album, single };

    testsupport::TestAppState app;
    QmlScene scene(QSize(100, 100));
    QQuickItem *view = scene.loadText(R"(
import QtQuick
import Quillfen.Base
Item {
    property catalogStory story
    property string read: [story.slug, story.title, story.epub, story.image.toString() === "" ? "no image" : "image",
        story.audio.length, story.audio[0].durationMs, story.audio[0].title === undefined ? "untitled" : "titled",
        story.audio[0].tracks[1].startMs, story.audio[0].tracks[1].title,
        story.audio[1].title, story.audio[1].durationMs === undefined ? "no duration" : "duration",
        story.youthPaths[0].map(ref => ref.id + " " + ref.name).join("/"), story.musicPaths.length].join("|")
})",
        { { QStringLiteral("story"), QVariant::fromValue(story) } });
    QVERIFY2(view, qPrintable(scene.errors()));
    // Unset optionals reach QML as undefined, the unset image as an empty URL, and the untouched
    // musicPaths as a list of length 0.
    QCOMPARE(view->property("read").toString(),
        QStringLiteral("mond|Der Mond|https://quillfen.example/mond.epub|no image|2|180000|untitled|60000|Mitte|"
                       "Kurz|no duration|7 Abenteuer/8 Weltraum|0"));
}

// Scenes need a GUI application, which this main function sets up before the tests run.
QTEST_MAIN(TestQuillfenAppState)
#include "tst_app_state.moc"
