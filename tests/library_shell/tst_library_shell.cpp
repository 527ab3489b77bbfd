/*
 * Checks the library shell's screen rules as plain functions and its QML screens by driving them
 * in a real scene. The data-driven tests at the start call the rules directly. The later ones
 * create a TestAppState, load QML into a QmlScene, click or press keys, then read the page stack's
 * depth, its top page and the route names back. The route list changes at once, but the
 * highlighted name derived from it follows a frame later, so tests poll for the name with
 * QTRY_COMPARE. The app is constructed before the scene, so the scene is destroyed first. Tests
 * that need a running refresh add a SlowSite.
 */
#include "diagnostic_capture.h"
#include "fake_site.h"
#include "library_sections.h"
#include "library_shell_state.h"
#include "qml_scene.h"
#include "section_observer.h"
#include "shell_rules.h"
#include "test_app_state.h"
#include "wordpress_fixture.h"
#include "wrap_row.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using testsupport::QmlScene;

namespace {

const QUrl shellComponent(QStringLiteral("qrc:/Quillfen/Screens/LibraryShell.qml"));
// The order matters: it is compared with LibrarySections::navigation() and with the entries'
// left-to-right positions. Each name is also the tail of an object name, as in "navigation-Musik",
// so a renamed section must change here and in the QML together.
const QStringList navigationNames { "Hauptmenü", "Musik", "Audiothek", "Literatur", "Jugend-Geschichten" };

// The shell inside an item that counts the back requests that reach it.
const QByteArray shellInScope = R"(
import QtQuick
import Quillfen.Toolkit
import Quillfen.Screens
FocusScope {
    property int backRequestsPassedOn: 0
    Keys.onPressed: (event) => { if (BackRequests.isBackKey(event.key, event.modifiers)) backRequestsPassedOn += 1 }
    LibraryShell { anchors.fill: parent; focus: true }
}
)";

// A catalog site on loopback whose first answer waits, so that a refresh is seen in flight.
class SlowSite
{
public:
    // Only the categories answer is held back by the delay; the posts answer is served without
    // one. The delay therefore sets the least time a refresh stays in flight once it has asked for
    // the categories.
    explicit SlowSite(std::chrono::milliseconds delay)
    {
        QVERIFY(site.start());
        FakeResponse categories = fixture::page(fixture::sectionCategories());
        categories.headDelay = delay;
        site.serve(fixture::collectionPath("categories"), categories);
        fixture::servePages(
            site, "posts", { fixture::page(QJsonArray { fixture::post(QStringLiteral("neu"), { 1 }) }) });
    }
    // The trailing slash matters if collection names are resolved against this URL, since relative
    // resolution replaces whatever follows the last slash.
    [[nodiscard]] QUrl apiBase() const { return site.url(QStringLiteral("/wp-json/wp/v2/")); }

    // Public because tests count the requests it received and give it a fallback answer. As a
    // member with its own initializer it exists before the constructor body starts it.
    FakeSite site { FakeSite::Transport::tls };
};

// Reads the selected state from the accessibility interface, not from a QML property, so it checks
// what assistive technology is told. An item without such an interface counts as not selected.
bool isSelectedForScreenReaders(QQuickItem *item)
{
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item);
    return readOut && readOut->state().selected;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row and reads its values with QFETCH. The column names
// and types in the two must agree, or the fetch aborts the test.
class TestLibraryShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the other slots, so the trust settings are in place before an
    // app connects to a SlowSite, which speaks TLS.
    void initTestCase();

    void currentName_data();
    void currentName();
    void sectionToOpen_data();
    void sectionToOpen();
    void refreshLabel();
    void menuWidth_data();
    void menuWidth();
    void sectionTable();
    void wrapRowLayout_data();
    void wrapRowLayout();

    void navigationBarStartsAtMainMenu();
    void navigationOpensFromMainMenu_data();
    void navigationOpensFromMainMenu();
    void mainMenuEntryClosesEveryPage();
    void pagesAboveASectionKeepItsHighlight();
    void tileRouteHighlightsItsSection();
    void highlightFollowsOneFrameLate();
    void backRequests_data();
    void backRequests();
    void homeLinkClosesThePage();
    void refreshDisabledDuringStartUpRefresh();
    void refreshMessageAfterPress_data();
    void refreshMessageAfterPress();
    void noMessageAfterLeavingMenu();
    void menuContentByWidth_data();
    void menuContentByWidth();
    void navigationWrapsWhenNarrow();
    void brandHeaderVersionLine_data();
    void brandHeaderVersionLine();
    void pageFrame_data();
    void pageFrame();
    void keyboardAndScreenReader();
    void tabKeepsTheFocusInView();
    void backReturnsTheFocusToTheOpener();
    void mainMenuScreenshot();

private:
    // Looks the stack up anew on each call, so nothing is kept from one scene to the next. The
    // result is dereferenced unchecked by depth() and topPage(), so call them only after the shell
    // has loaded.
    [[nodiscard]] static QObject *pages(QmlScene &scene) { return scene.find(QStringLiteral("shell-pages")); }
    // The main menu counts as a page: 1 is the menu alone, 2 a section above it, 3 a further page
    // above that section.
    [[nodiscard]] static int depth(QmlScene &scene) { return pages(scene)->property("depth").toInt(); }
    // Shares its name with the test slot; the scene argument picks this helper. It gives the
    // highlighted name as the observer reports it, which can lag behind the routes by a frame.
    [[nodiscard]] static QString currentName(QmlScene &scene);
    [[nodiscard]] static QQuickItem *topPage(QmlScene &scene);
    // Pushes a page without a route name, as a story page is pushed.
    static void pushPlainPage(QmlScene &scene);
};

void TestLibraryShell::initTestCase()
{
    FakeSite::trustTestCaOnly();
}

QString TestLibraryShell::currentName(QmlScene &scene)
{
    // Without a state object the result is an empty string, so a comparison fails with a readable
    // message instead of a crash.
    auto *state = scene.root()->findChild<LibraryShellState *>();
    return state ? state->observer()->currentName() : QString();
}

QQuickItem *TestLibraryShell::topPage(QmlScene &scene)
{
    return pages(scene)->property("currentItem").value<QQuickItem *>();
}

void TestLibraryShell::pushPlainPage(QmlScene &scene)
{
    QQmlEngine &engine = scene.engine();
    // The scene's root is the parent, so the component lives as long as the pages that may be
    // created from it and is deleted with the scene.
    auto *page = new QQmlComponent(&engine, scene.root());
    page->setData("import QtQuick\nItem { objectName: \"story-page\" }\n", QUrl(QStringLiteral("qrc:/tests/Page.qml")));
    // The stack's push is a QML method taking JavaScript arguments, so a small script function
    // makes the call, with stack and component wrapped as script values.
    QJSValue push = engine.evaluate(QStringLiteral("(function(stack, page) { stack.push(page) })"));
    push.call({ engine.newQObject(pages(scene)), engine.newQObject(page) });
    // Wrapping the component with newQObject hands its ownership to the JavaScript engine. Taking
    // it back keeps the garbage collector from deleting it and leaves that to its parent.
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    // Two frames give the observer, which updates a frame late, time to settle before the test
    // goes on.
    scene.waitForFrames(2);
}

void TestLibraryShell::currentName_data()
{
    // The expected name is the last one in the route list that is not empty. Pages without a route
    // name add an empty string and are passed over: "Hauptmenü", "Musik", "", "Literatur" gives
    // "Literatur". When no name is left, or the list is empty, the main menu is the answer.
    QTest::addColumn<QStringList>("routes");
    QTest::addColumn<QString>("expected");
    QTest::addRow("no pages") << QStringList {} << "Hauptmenü";
    QTest::addRow("main menu") << QStringList { "Hauptmenü" } << "Hauptmenü";
    QTest::addRow("a section") << QStringList { "Hauptmenü", "Musik" } << "Musik";
    QTest::addRow("pages above a section") << QStringList { "Hauptmenü", "Audiothek", "", "" } << "Audiothek";
    QTest::addRow("a section opened from a page")
        << QStringList { "Hauptmenü", "Musik", "", "Literatur" } << "Literatur";
    QTest::addRow("only pages without names") << QStringList { "", "" } << "Hauptmenü";
}

void TestLibraryShell::currentName()
{
    QFETCH(QStringList, routes);
    QFETCH(QString, expected);
    QCOMPARE(ShellRules::currentName(routes), expected);
}

void TestLibraryShell::sectionToOpen_data()
{
    QTest::addColumn<QString>("name");
    // A streamed value must have exactly the column's type, so the enum values are wrapped in
    // std::optional. Plain string literals work in the name column because Qt Test turns them into
    // QString.
    QTest::addColumn<std::optional<CatalogSection>>("expected");
    QTest::addRow("main menu") << "Hauptmenü" << std::optional<CatalogSection>();
    QTest::addRow("music") << "Musik" << std::optional(CatalogSection::music);
    QTest::addRow("audio") << "Audiothek" << std::optional(CatalogSection::audio);
    QTest::addRow("literature") << "Literatur" << std::optional(CatalogSection::literature);
    QTest::addRow("youth") << "Jugend-Geschichten" << std::optional(CatalogSection::youth);
    // Names must match exactly. The lower-case spelling finds no section, just like an unknown
    // name, and the main menu gives none either because it is not a catalog section.
    QTest::addRow("other letter case") << "musik" << std::optional<CatalogSection>();
    QTest::addRow("unknown") << "Hörbücher" << std::optional<CatalogSection>();
}

void TestLibraryShell::sectionToOpen()
{
    QFETCH(QString, name);
    QFETCH(std::optional<CatalogSection>, expected);
    QCOMPARE(LibraryShellState::sectionToOpen(name), expected);
}

void TestLibraryShell::refreshLabel()
{
    QCOMPARE(ShellRules::refreshLabel(false), QStringLiteral("Inhalte aktualisieren"));
    QCOMPARE(ShellRules::refreshLabel(true), QStringLiteral("Inhalte werden geladen …"));
}

void TestLibraryShell::menuWidth_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("wide");
    QTest::addRow("819") << qreal(819) << false;
    // The limit of 820 is itself wide, and a fractional width is not rounded up to reach it: 819.5
    // stays narrow.
    QTest::addRow("819.5") << qreal(819.5) << false;
    QTest::addRow("820") << qreal(820) << true;
    QTest::addRow("1160") << qreal(1160) << true;
}

void TestLibraryShell::menuWidth()
{
    QFETCH(qreal, width);
    QFETCH(bool, wide);
    QCOMPARE(ShellRules::isWideMenu(width), wide);
}

void TestLibraryShell::sectionTable()
{
    // Each table row is flattened into one string so that a single comparison covers the order,
    // names, pictures, enum numbers and empty texts, and a failure shows the differing row. The
    // numbers 0 to 3 pin the values of CatalogSection; reordering that enum breaks this test.
    QStringList rows;
    for (const LibrarySection &row : librarySections())
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(row.name, row.image)
                        .arg(int(row.section))
                        .arg(row.empty.value_or("none")));
    QCOMPARE(rows,
        (QStringList {
            "Musik|musik.webp|0|Hier erscheinen die Alben und Soundtracks von QUILLFEN.",
            "Audiothek|audiothek.webp|1|Hier erscheinen Hörgeschichten und Hörbücher für Erwachsene und ältere Hörer.",
            "Literatur|literatur.webp|2|Hier erscheinen die Bücher und Leseproben von QUILLFEN.",
            "Jugend-Geschichten|jugend-geschichten.webp|3|none",
        }));
    // The table holds only the picture's file name; imageUrl() puts the asset provider and the
    // menu folder in front of it.
    QCOMPARE(librarySection(CatalogSection::youth).imageUrl(),
        QUrl(QStringLiteral("image://asset/assets/menu/jugend-geschichten.webp")));
    QVERIFY(librarySection(CatalogSection::youth).isStoryShelf());
    QVERIFY(!librarySection(CatalogSection::music).isStoryShelf());
    // The bar shows one entry more than the table has rows, because the main menu comes before the
    // four sections.
    QCOMPARE(LibrarySections::navigation(), navigationNames);
}

void TestLibraryShell::wrapRowLayout_data()
{
    QTest::addColumn<QList<QSizeF>>("sizes");
    QTest::addColumn<qreal>("available");
    QTest::addColumn<bool>("spread");
    QTest::addColumn<QList<QPointF>>("positions");
    QTest::addColumn<qreal>("height");
    // The test uses a gap of 10 between items and 8 between lines. These three are 100 + 60 + 80 =
    // 240 wide, or 260 with two gaps. In a row of 300 that leaves 40, so the centred line starts
    // at 20 and goes on at 20 + 100 + 10 = 130 and 200. The second item, 20 high in a line of 40,
    // is centred vertically at 10.
    const QList<QSizeF> three { { 100, 40 }, { 60, 20 }, { 80, 40 } };
    QTest::addRow("one line, centred") << three << qreal(300) << false
                                       << QList<QPointF> { { 20, 0 }, { 130, 10 }, { 200, 0 } } << qreal(40);
    // Spreading shares all the free space between the items: 300 - 240 = 60 over two gaps is 30
    // each, which gives 0, 130 and 220. The gap of 10 is then only the least distance.
    QTest::addRow("one line, spread") << three << qreal(300) << true
                                      << QList<QPointF> { { 0, 0 }, { 130, 10 }, { 220, 0 } } << qreal(40);
    // In a width of 200 the first two items fit (170) and the third would need 260, so it moves
    // down. The first line starts at (200 - 170) / 2 = 15, the second at (200 - 80) / 2 = 60. The
    // second line's top is 40 + 8 = 48, and the height is 48 + 40 = 88.
    QTest::addRow("two lines, centred") << three << qreal(200) << false
                                        << QList<QPointF> { { 15, 0 }, { 125, 10 }, { 60, 48 } } << qreal(88);
    // The first line has 200 - 160 = 40 between its two items, which puts the second at 140. A
    // line with a single item has no gap to widen, so that item stays at the left edge.
    QTest::addRow("two lines, spread") << three << qreal(200) << true
                                       << QList<QPointF> { { 0, 0 }, { 140, 10 }, { 0, 48 } } << qreal(88);
    // An item of 250 in a row of 200 gets a line to itself and starts at 0; centring it would give
    // -25 and cut off its left side. The next line begins at 30 + 8 = 38, so the height is 38 + 30
    // = 68.
    QTest::addRow("item wider than the row") << QList<QSizeF> { { 250, 30 }, { 50, 30 } } << qreal(200) << false
                                             << QList<QPointF> { { 0, 0 }, { 75, 38 } } << qreal(68);
    // Without items there is no line, so neither a line height nor a line gap is added.
    QTest::addRow("nothing") << QList<QSizeF> {} << qreal(200) << false << QList<QPointF> {} << qreal(0);
}

void TestLibraryShell::wrapRowLayout()
{
    QFETCH(QList<QSizeF>, sizes);
    QFETCH(qreal, available);
    QFETCH(bool, spread);
    QFETCH(QList<QPointF>, positions);
    QFETCH(qreal, height);
    // The leading :: is needed because inside this class the plain name means the test slot, which
    // hides the free function.
    const WrapRowLayout layout
        = ::wrapRowLayout(sizes, available, 10, 8, spread ? WrapAlignment::spread : WrapAlignment::centre);
    QCOMPARE(layout.positions, positions);
    QCOMPARE(layout.height, height);
}

void TestLibraryShell::navigationBarStartsAtMainMenu()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QCOMPARE(currentName(scene), QStringLiteral("Hauptmenü"));
    QCOMPARE(depth(scene), 1);
    QCOMPARE(topPage(scene)->objectName(), QStringLiteral("main-menu"));
    auto *state = scene.root()->findChild<LibraryShellState *>();
    QCOMPARE(state->observer()->routes(), QStringList { "Hauptmenü" });

    // Starts below zero so that a first entry at x = 0 still passes. The strict comparison
    // afterwards also demands that the entries sit on one line, since a wrapped entry would start
    // further left again.
    qreal lastX = -1;
    for (const QString &name : navigationNames) {
        QQuickItem *entry = scene.find(QStringLiteral("navigation-") + name);
        QVERIFY2(entry, qPrintable(name));
        QVERIFY(entry->x() > lastX);
        lastX = entry->x();
        // Selection has to show in three places at once: the accessible state, the text colour and
        // the background. Exactly one of the five names may have it here.
        const bool selected = name == QStringLiteral("Hauptmenü");
        QCOMPARE(isSelectedForScreenReaders(entry), selected);
        QCOMPARE(entry->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>(),
            selected ? QColor(0x83, 0xBB, 0xED) : QColor(0xE5, 0xEA, 0xF0));
        const QColor background
            = entry->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        QCOMPARE(background, selected ? QColor(0x22, 0x2C, 0x3A) : QColor(Qt::transparent));
    }
    // Centred in the bar.
    QQuickItem *first = scene.find(QStringLiteral("navigation-Hauptmenü"));
    QQuickItem *last = scene.find(QStringLiteral("navigation-Jugend-Geschichten"));
    // Compares the free space left of the first entry with that right of the last one, in a
    // default scene taken to be 1280 wide. One pixel of difference is allowed, as an odd remainder
    // cannot be halved in whole pixels.
    const qreal left = first->mapToScene(QPointF(0, 0)).x();
    const qreal right = 1280 - last->mapToScene(QPointF(last->width(), 0)).x();
    QVERIFY2(qAbs(left - right) <= 1, qPrintable(QStringLiteral("%1 %2").arg(left).arg(right)));
}

void TestLibraryShell::navigationOpensFromMainMenu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("emptyText");
    QTest::addRow("Musik") << "Musik"
                           << "section-page"
                           << "Hier erscheinen die Alben und Soundtracks von QUILLFEN.";
    QTest::addRow("Audiothek") << "Audiothek"
                               << "section-page"
                               << "Hier erscheinen Hörgeschichten und Hörbücher für Erwachsene und ältere Hörer.";
    QTest::addRow("Literatur") << "Literatur"
                               << "section-page"
                               << "Hier erscheinen die Bücher und Leseproben von QUILLFEN.";
    // The shelf page is a different type of page with no empty text to compare, so the test skips
    // the section-page properties for this row.
    QTest::addRow("Jugend-Geschichten") << "Jugend-Geschichten"
                                        << "story-shelf"
                                        << "";
}

void TestLibraryShell::navigationOpensFromMainMenu()
{
    // Each row first opens another section than the one under test: Audiothek starts from Musik,
    // the others from Audiothek. With a plain page on top the stack is 3 deep, so the later depth
    // of 2 shows that the old section and its page are both gone.
    QFETCH(QString, name);
    QFETCH(QString, page);
    QFETCH(QString, emptyText);
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    // From a deep page of another section, as from the main menu, the section opens above
    // the main menu alone.
    QVERIFY(scene.click(QStringLiteral("navigation-") + (name == QStringLiteral("Audiothek") ? "Musik" : "Audiothek")));
    pushPlainPage(scene);
    QCOMPARE(depth(scene), 3);

    QVERIFY(scene.click(QStringLiteral("navigation-") + name));
    QCOMPARE(depth(scene), 2);
    QQuickItem *top = topPage(scene);
    QCOMPARE(top->objectName(), page);
    // Both kinds of page must work on the app's own catalog controller, not on one created for the
    // page.
    QCOMPARE(top->property("controller").value<QObject *>(), app.state().catalog());
    if (page == QStringLiteral("section-page")) {
        QCOMPARE(top->property("title").toString(), name);
        QCOMPARE(top->property("emptyText").toString(), emptyText);
        // The optional can be dereferenced here because the rows with a section page all carry
        // names that sectionToOpen() knows.
        QCOMPARE(top->property("section").toInt(), int(*LibraryShellState::sectionToOpen(name)));
    }
    QTRY_COMPARE(currentName(scene), name);
    // The routes are the main menu and this section alone, so the section opened earlier is not
    // left hidden between them.
    auto *state = scene.root()->findChild<LibraryShellState *>();
    QCOMPARE(state->observer()->routes(), (QStringList { "Hauptmenü", name }));
    QVERIFY(isSelectedForScreenReaders(scene.find(QStringLiteral("navigation-") + name)));
    QVERIFY(!isSelectedForScreenReaders(scene.find(QStringLiteral("navigation-Hauptmenü"))));

    // Pressing the selected entry opens it afresh.
    pushPlainPage(scene);
    QVERIFY(scene.click(QStringLiteral("navigation-") + name));
    QCOMPARE(depth(scene), 2);
    QCOMPARE(topPage(scene)->objectName(), page);
}

void TestLibraryShell::mainMenuEntryClosesEveryPage()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QVERIFY(scene.click(QStringLiteral("navigation-Literatur")));
    pushPlainPage(scene);
    pushPlainPage(scene);
    // Main menu, section and two plain pages make 4. One press must take away all three upper
    // pages, not just the top one.
    QCOMPARE(depth(scene), 4);
    QTRY_COMPARE(currentName(scene), QStringLiteral("Literatur"));

    QVERIFY(scene.click(QStringLiteral("navigation-Hauptmenü")));
    QCOMPARE(depth(scene), 1);
    QCOMPARE(topPage(scene)->objectName(), QStringLiteral("main-menu"));
    QTRY_COMPARE(currentName(scene), QStringLiteral("Hauptmenü"));
    QVERIFY(isSelectedForScreenReaders(scene.find(QStringLiteral("navigation-Hauptmenü"))));
    auto *state = scene.root()->findChild<LibraryShellState *>();
    QCOMPARE(state->observer()->routes(), QStringList { "Hauptmenü" });
}

void TestLibraryShell::pagesAboveASectionKeepItsHighlight()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QVERIFY(scene.click(QStringLiteral("navigation-Audiothek")));
    QTRY_COMPARE(currentName(scene), QStringLiteral("Audiothek"));
    pushPlainPage(scene);
    pushPlainPage(scene);
    // The highlight is expected to stay as it is, so there is no change to poll for. Waiting two
    // frames gives a wrong late update the chance to appear before the comparison.
    QVERIFY(scene.waitForFrames(2));
    QCOMPARE(currentName(scene), QStringLiteral("Audiothek"));
    QVERIFY(isSelectedForScreenReaders(scene.find(QStringLiteral("navigation-Audiothek"))));
    auto *state = scene.root()->findChild<LibraryShellState *>();
    // The plain pages do appear in the routes, as empty strings, and it is the rule in
    // ShellRules::currentName() that skips them.
    QCOMPARE(state->observer()->routes(), (QStringList { "Hauptmenü", "Audiothek", "", "" }));
}

void TestLibraryShell::tileRouteHighlightsItsSection()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    // A tile is the second way into a section besides the bar, and must leave the same route name
    // behind, or the bar would go on highlighting the main menu.
    QVERIFY(scene.click(QStringLiteral("tile-Literatur")));
    QCOMPARE(depth(scene), 2);
    QCOMPARE(topPage(scene)->property("title").toString(), QStringLiteral("Literatur"));
    QTRY_COMPARE(currentName(scene), QStringLiteral("Literatur"));
    QVERIFY(isSelectedForScreenReaders(scene.find(QStringLiteral("navigation-Literatur"))));
}

void TestLibraryShell::highlightFollowsOneFrameLate()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    auto *state = scene.root()->findChild<LibraryShellState *>();
    // Both spies are created before open(), so they count just what this call causes. The
    // observer's signal may come only after at least one frame has been swapped.
    QSignalSpy changed(state->observer(), &SectionObserver::currentNameChanged);
    QSignalSpy frames(&scene.window(), &QQuickWindow::frameSwapped);
    state->open(QStringLiteral("Musik"));
    // The route is seen at once, the name changes after the next frame.
    QCOMPARE(state->observer()->routes(), (QStringList { "Hauptmenü", "Musik" }));
    QCOMPARE(currentName(scene), QStringLiteral("Hauptmenü"));
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(frames.count() >= 1);
    QCOMPARE(currentName(scene), QStringLiteral("Musik"));
    // Two changes within one frame give one update.
    state->open(QStringLiteral("Literatur"));
    // No frame passes between the two calls, so the count rises from 1 to 2. A count of 3 would
    // mean that "Literatur" had been announced on the way to "Audiothek".
    state->open(QStringLiteral("Audiothek"));
    QVERIFY(scene.waitForFrames(2));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(currentName(scene), QStringLiteral("Audiothek"));
}

void TestLibraryShell::backRequests_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::addRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
}

void TestLibraryShell::backRequests()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    testsupport::TestAppState app;
    QmlScene scene;
    // The shell is loaded inside the counting scope because a key event travels from the focused
    // item up through its parents. The scope sees only what the shell did not accept.
    QQuickItem *root = scene.loadText(shellInScope);
    QVERIFY2(root, qPrintable(scene.errors()));
    QVERIFY(scene.click(QStringLiteral("navigation-Musik")));
    pushPlainPage(scene);
    QCOMPARE(depth(scene), 3);

    // From a depth of 3 each press closes one page, 3 to 2 to 1, and the shell must consume both,
    // so the outer count is still 0. The third press finds only the main menu, leaves the depth at
    // 1 and raises the count to 1.
    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(depth(scene), 2);
    QCOMPARE(topPage(scene)->objectName(), QStringLiteral("section-page"));
    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(depth(scene), 1);
    QTRY_COMPARE(currentName(scene), QStringLiteral("Hauptmenü"));
    QCOMPARE(root->property("backRequestsPassedOn").toInt(), 0);
    // At the main menu the request passes on to the root.
    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(depth(scene), 1);
    QCOMPARE(root->property("backRequestsPassedOn").toInt(), 1);
}

void TestLibraryShell::homeLinkClosesThePage()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QVERIFY(scene.click(QStringLiteral("navigation-Jugend-Geschichten")));
    QCOMPARE(depth(scene), 2);
    // Several pages in the stack may hold a link of this name, so the one inside the top page is
    // chosen.
    QQuickItem *link = nullptr;
    for (QQuickItem *candidate : scene.findAll(QStringLiteral("home-link"))) {
        if (topPage(scene)->isAncestorOf(candidate))
            link = candidate;
    }
    QVERIFY(link);
    QCOMPARE(link->property("text").toString(), QStringLiteral("Hauptmenü"));
    // A stack is busy while a page transition runs. The click waits for its end so that the link
    // is in its final place and takes input.
    QTRY_VERIFY(!pages(scene)->property("busy").toBool());
    QVERIFY(scene.click(link));
    QCOMPARE(depth(scene), 1);
    QTRY_COMPARE(currentName(scene), QStringLiteral("Hauptmenü"));
}

void TestLibraryShell::refreshDisabledDuringStartUpRefresh()
{
    // Declared before the app so that it outlives it: locals are destroyed in reverse order, and
    // the app may still be talking to the site. The 600 ms leave time to look at the button while
    // the refresh runs.
    SlowSite slow(600ms);
    testsupport::TestAppState app(std::nullopt, slow.apiBase());
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QQuickItem *refresh = scene.find(QStringLiteral("refresh"));
    QCOMPARE(refresh->property("text").toString(), QStringLiteral("Inhalte aktualisieren"));
    QVERIFY(refresh->isEnabled());

    app.state().start();
    // The refresh is polled for rather than expected at once, and a frame is awaited afterwards so
    // that the button's bindings have been shown.
    QTRY_VERIFY(app.catalog().isRefreshing());
    QVERIFY(scene.waitForFrames());
    QCOMPARE(refresh->property("text").toString(), QStringLiteral("Inhalte werden geladen …"));
    QVERIFY(!refresh->isEnabled());
    // Clicks the disabled button on purpose. The press must have no effect, which the request
    // count proves later: the categories were asked for once, by the start-up refresh alone.
    QVERIFY(scene.click(refresh));
    QTRY_VERIFY(!app.catalog().isRefreshing());
    QCOMPARE(slow.site.requestCount(fixture::collectionPath("categories")), 1);
    QCOMPARE(refresh->property("text").toString(), QStringLiteral("Inhalte aktualisieren"));
    QVERIFY(refresh->isEnabled());
    // The automatic refresh tells nothing.
    QVERIFY(!app.state().messages()->isShown());
}

void TestLibraryShell::refreshMessageAfterPress_data()
{
    QTest::addColumn<bool>("siteAnswers");
    QTest::addColumn<QString>("message");
    QTest::addRow("refreshed") << true << "Katalog aktualisiert.";
    QTest::addRow("failed") << false << "Der Katalog konnte nicht geladen werden.";
}

void TestLibraryShell::refreshMessageAfterPress()
{
    QFETCH(bool, siteAnswers);
    QFETCH(QString, message);
    testsupport::DiagnosticCapture log;
    SlowSite slow(200ms);
    // The failure comes as late as the answer would, so the refresh is still running after the press.
    if (!siteAnswers)
        slow.site.serveOtherwise([](const FakeRequest &) {
            FakeResponse failure = FakeResponse::withStatus(500);
            failure.headDelay = 200ms;
            return failure;
        });
    testsupport::TestAppState app(std::nullopt, siteAnswers ? slow.apiBase() : slow.site.url(QStringLiteral("/gone/")));
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QVERIFY(scene.click(QStringLiteral("refresh")));
    // Checked directly after the click, without polling: pressing the button has to start the
    // refresh before the click returns. The 200 ms delay keeps it from being over already.
    QVERIFY(app.catalog().isRefreshing());
    QTRY_VERIFY(app.state().messages()->isShown());
    QCOMPARE(app.state().messages()->text(), message);
    QVERIFY(scene.waitForFrames());
    // The message bar is found by what it is bound to rather than by a name: it is the item whose
    // message property holds the app's message object.
    const QList<QQuickItem *> bars = scene.findAll(QString());
    QQuickItem *bar = nullptr;
    for (QQuickItem *item : bars) {
        if (item->property("message").value<QObject *>() == app.state().messages())
            bar = item;
    }
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    // A failed first refresh must leave the app without a catalog, while a successful one must
    // provide it.
    QCOMPARE(app.catalog().hasCatalog(), siteAnswers);
    if (!siteAnswers)
        scene.screenshot(QStringLiteral("main_menu_refresh_failed"));
}

void TestLibraryShell::noMessageAfterLeavingMenu()
{
    SlowSite slow(400ms);
    testsupport::TestAppState app(std::nullopt, slow.apiBase());
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    // Created before the press so that the signal cannot be missed. It marks the end of the
    // refresh, after which a message would be due.
    QSignalSpy refreshed(app.state().catalog(), &CatalogController::refreshed);
    QVERIFY(scene.click(QStringLiteral("refresh")));
    // Leaves the menu while the answer is still held back for 400 ms. The refresh is not cancelled
    // by this: its signal still arrives and the catalog is there at the end, only the message is
    // dropped.
    QVERIFY(scene.click(QStringLiteral("navigation-Musik")));
    QTRY_COMPARE(refreshed.count(), 1);
    QVERIFY(scene.waitForFrames(2));
    QVERIFY(!app.state().messages()->isShown());
    QVERIFY(app.catalog().hasCatalog());
}

void TestLibraryShell::menuContentByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addRow("819 px") << 819 << false;
    QTest::addRow("820 px") << 820 << true;
}

void TestLibraryShell::menuContentByWidth()
{
    QFETCH(int, width);
    QFETCH(bool, wide);
    testsupport::TestAppState app;
    // The scene is given the tested width, so MenuContent.qml, loaded on its own without a page
    // margin, is exactly 819 or 820 wide.
    QmlScene scene(QSize(width, 700));
    QQuickItem *content = scene.load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/MenuContent.qml")),
        { { QStringLiteral("controller"), QVariant::fromValue(app.state().catalog()) } });
    QVERIFY2(content, qPrintable(scene.errors()));
    QQuickItem *social = scene.find(QStringLiteral("slot-social-links"));
    QQuickItem *grid = scene.find(QStringLiteral("category-grid"));
    QCOMPARE(content->width(), qreal(width));
    QCOMPARE(social->property("asColumn").toBool(), wide);
    if (wide) {
        // The wide layout puts the links in a left column of 188 and leaves 24 before the grid,
        // which therefore starts at 212. At 820 the grid gets 820 - 212 = 608.
        QCOMPARE(social->position(), QPointF(0, 0));
        QCOMPARE(social->width(), 188.0);
        QCOMPARE(grid->position(), QPointF(212, 0));
        QCOMPARE(grid->width(), qreal(width - 212));
    } else {
        // The narrow layout turns the order round: the grid comes first over the full width, and
        // the links follow 22 below its lower edge.
        QCOMPARE(grid->position(), QPointF(0, 0));
        QCOMPARE(grid->width(), qreal(width));
        QCOMPARE(social->position(), QPointF(0, grid->height() + 22));
        QCOMPARE(social->width(), qreal(width));
    }
}

void TestLibraryShell::navigationWrapsWhenNarrow()
{
    testsupport::TestAppState app;
    QmlScene scene(QSize(360, 640));
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QQuickItem *first = scene.find(QStringLiteral("navigation-Hauptmenü"));
    QQuickItem *last = scene.find(QStringLiteral("navigation-Jugend-Geschichten"));
    // A greater y shows that the bar has broken into more than one line. The loop then makes sure
    // that no entry reaches into the side margins of 24, so each lies between 24 and 336.
    QVERIFY(last->y() > first->y());
    for (const QString &name : navigationNames) {
        QQuickItem *entry = scene.find(QStringLiteral("navigation-") + name);
        const QPointF left = entry->mapToScene(QPointF(0, 0));
        QVERIFY2(left.x() >= 24 && left.x() + entry->width() <= 360 - 24, qPrintable(name));
    }
    QVERIFY(scene.find(QStringLiteral("page-scroll-bar"))->isVisible());
    scene.screenshot(QStringLiteral("library_shell_narrow"));
}

void TestLibraryShell::brandHeaderVersionLine_data()
{
    // A release always has a version, but its date may be missing, in which case the separator and
    // the release part go too. Without any release the text is empty and the line must be hidden,
    // not merely blank.
    QTest::addColumn<std::optional<AppRelease>>("release");
    QTest::addColumn<QString>("line");
    QTest::addRow("with date") << std::optional(AppRelease { QStringLiteral("07.03.2025"), QStringLiteral("1.4.2") })
                               << "Version 1.4.2 · Release 07.03.2025";
    QTest::addRow("without date") << std::optional(AppRelease { std::nullopt, QStringLiteral("1.4.2") })
                                  << "Version 1.4.2";
    QTest::addRow("no release") << std::optional<AppRelease>() << "";
}

void TestLibraryShell::brandHeaderVersionLine()
{
    QFETCH(std::optional<AppRelease>, release);
    QFETCH(QString, line);
    testsupport::TestAppState app(release);
    QmlScene scene(QSize(800, 200));
    QVERIFY2(scene.load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/BrandHeader.qml"))), qPrintable(scene.errors()));
    QQuickItem *name = scene.find(QStringLiteral("brand-name"));
    QQuickItem *version = scene.find(QStringLiteral("version-line"));
    QCOMPARE(name->property("text").toString(), QStringLiteral("QUILLFEN"));
    QCOMPARE(version->isVisible(), !line.isEmpty());
    QCOMPARE(version->property("text").toString(), line);
    QQuickItem *badge = scene.find(QStringLiteral("brand-badge"));
    QCOMPARE(badge->size(), QSizeF(15, 15));
    QCOMPARE(badge->mapToScene(QPointF(0, 0)).x(), 24.0);
    // The badge begins at the side margin of 24, is 15 wide and is followed by a gap of 10, so the
    // name begins at 49.
    QCOMPARE(name->mapToScene(QPointF(0, 0)).x(), 24.0 + 15 + 10);
    // 17 above the content row, whose tallest item is the name's column or the legal menu.
    QQuickItem *legalMenu = scene.find(QStringLiteral("legalMenuButton"));
    QVERIFY(legalMenu);
    QCOMPARE(std::min(name->mapToScene(QPointF(0, 0)).y(), legalMenu->mapToScene(QPointF(0, 0)).y()), 17.0);
}

void TestLibraryShell::pageFrame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("contentWidth");
    QTest::addColumn<bool>("scrolls");
    // The content is at most 1160 wide and otherwise leaves a margin of 24 on both sides: 600 - 48
    // = 552. The remaining space is halved, so the title row starts at (1400 - 1160) / 2 = 120, at
    // 24 in the narrow window and at 60 in the low one.
    QTest::addRow("wide window") << QSize(1400, 900) << qreal(1160) << false;
    // One column of section tiles with their pictures is taller than the window.
    QTest::addRow("narrow window") << QSize(600, 900) << qreal(552) << true;
    QTest::addRow("low window") << QSize(1280, 300) << qreal(1160) << true;
}

void TestLibraryShell::pageFrame()
{
    QFETCH(QSize, size);
    QFETCH(qreal, contentWidth);
    QFETCH(bool, scrolls);
    testsupport::TestAppState app;
    QmlScene scene(size);
    QQuickItem *menu = scene.load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/MainMenu.qml")),
        { { QStringLiteral("controller"), QVariant::fromValue(app.state().catalog()) } });
    QVERIFY2(menu, qPrintable(scene.errors()));
    QCOMPARE(menu->property("contentColumnWidth").toReal(), contentWidth);
    QQuickItem *titleRow = scene.find(QStringLiteral("menu-title-row"));
    const QPointF corner = titleRow->mapToScene(QPointF(0, 0));
    QCOMPARE(titleRow->width(), contentWidth);
    QCOMPARE(corner.x(), (size.width() - contentWidth) / 2);
    QCOMPARE(corner.y(), 34.0);
    QQuickItem *scrollBar = scene.find(QStringLiteral("page-scroll-bar"));
    // The policy stays fixed while the visibility depends on the content: the bar is to be shown
    // only if the page is taller than the window.
    QCOMPARE(scrollBar->property("policy").toInt(), 2 /* AlwaysOn */);
    QCOMPARE(scrollBar->isVisible(), scrolls);
    if (scrolls) {
        QVERIFY(menu->property("contentHeight").toReal() > size.height());
        // The refresh button ends where the content ends.
        QQuickItem *refresh = scene.find(QStringLiteral("refresh"));
        QCOMPARE(refresh->mapToScene(QPointF(refresh->width(), 0)).x(), corner.x() + contentWidth);
    }
}

void TestLibraryShell::tabKeepsTheFocusInView()
{
    testsupport::TestAppState app;
    QmlScene scene(QSize(1280, 720));
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    auto *page = scene.find(QStringLiteral("main-menu"));
    QVERIFY(page);
    // Through every stop of the menu, down to the footer's legal buttons and round again.
    QStringList visited;
    // The window is lower than the menu with its footer, so the page has to scroll along. Forty
    // steps are more than the menu has stops before the footer; the checks after the loop prove
    // that the last tile and a footer button were really reached.
    for (int step = 0; step < 40; ++step) {
        scene.key(Qt::Key_Tab);
        // Scrolling to the newly focused item needs a frame before its place can be judged.
        // focusHiddenBy() returns an empty string when nothing covers the item, otherwise a text
        // that serves as the failure message.
        QVERIFY(scene.waitForFrames(1));
        const QQuickItem *focused = scene.window().activeFocusItem();
        QVERIFY(focused);
        visited.append(focused->objectName());
        const QString hidden = scene.focusHiddenBy();
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }
    QVERIFY2(visited.contains(QStringLiteral("tile-Jugend-Geschichten")), qPrintable(visited.join(u' ')));
    QVERIFY2(std::any_of(visited.cbegin(), visited.cend(), [](const QString &name) { return name.startsWith(QStringLiteral("footerButton-")); }),
             qPrintable(visited.join(u' ')));
}

void TestLibraryShell::backReturnsTheFocusToTheOpener()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QQuickItem *tile = scene.find(QStringLiteral("tile-Literatur"));
    QVERIFY(tile);
    // The reason matters: Qt Quick controls show their focus ring only for keyboard reasons such
    // as Tab. Focus given with another reason would leave visualFocus false.
    tile->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Return);
    QTRY_COMPARE(depth(scene), 2);
    // The tile must first lose the focus to the new page. Otherwise the check after Escape could
    // pass on a focus that had never moved.
    QTRY_VERIFY(!tile->hasActiveFocus());
    scene.key(Qt::Key_Escape);
    QTRY_COMPARE(depth(scene), 1);
    QTRY_VERIFY(tile->hasActiveFocus());
    // Opened with the keyboard, it shows the ring again.
    QVERIFY(tile->property("visualFocus").toBool());
    const QString hidden = scene.focusHiddenBy();
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
}

void TestLibraryShell::keyboardAndScreenReader()
{
    testsupport::TestAppState app;
    QmlScene scene;
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(scene.find(QStringLiteral("menu-heading")));
    QCOMPARE(heading->role(), QAccessible::Heading);
    QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("Mediathek"));
    QAccessibleInterface *refresh = QAccessible::queryAccessibleInterface(scene.find(QStringLiteral("refresh")));
    QCOMPARE(refresh->role(), QAccessible::Button);
    QCOMPARE(refresh->text(QAccessible::Name), QStringLiteral("Inhalte aktualisieren"));
    QCOMPARE(QAccessible::queryAccessibleInterface(scene.find(QStringLiteral("menu-intro")))->role(),
        QAccessible::StaticText);

    // Tab goes through the legal menu, the navigation bar, then the refresh button, then the tiles.
    QStringList order;
    // Eleven steps cover one legal menu button, five bar entries, the refresh button and four
    // tiles. If the focus is lost at some step, an empty name is recorded, so the comparison shows
    // where.
    for (int step = 0; step < 11; ++step) {
        scene.key(Qt::Key_Tab);
        QQuickItem *focused = scene.window().activeFocusItem();
        order.append(focused ? focused->objectName() : QString());
    }
    QCOMPARE(order,
        (QStringList { "legalMenuButton", "navigation-Hauptmenü", "navigation-Musik", "navigation-Audiothek", "navigation-Literatur",
            "navigation-Jugend-Geschichten", "refresh", "tile-Musik", "tile-Audiothek", "tile-Literatur",
            "tile-Jugend-Geschichten" }));
    // The last Tab ended on the youth tile, so the key press further down opens the story shelf.
    QQuickItem *tile = scene.window().activeFocusItem();
    scene.screenshot(QStringLiteral("main_menu_tile_focus"));
    QAccessibleInterface *tileReadOut = QAccessible::queryAccessibleInterface(tile);
    QCOMPARE(tileReadOut->role(), QAccessible::Button);
    QCOMPARE(tileReadOut->text(QAccessible::Name), QStringLiteral("Jugend-Geschichten"));

    // Enter on a tile and Space on an entry press them; the ring shows on the focused one.
    scene.key(Qt::Key_Return);
    QCOMPARE(depth(scene), 2);
    QCOMPARE(topPage(scene)->objectName(), QStringLiteral("story-shelf"));
    QQuickItem *music = scene.find(QStringLiteral("navigation-Musik"));
    music->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(music->property("visualFocus").toBool());
    scene.key(Qt::Key_Space);
    // Still 2, because the section opened from the bar takes the place of the story shelf instead
    // of lying above it.
    QCOMPARE(depth(scene), 2);
    QCOMPARE(topPage(scene)->property("title").toString(), QStringLiteral("Musik"));
    QTRY_COMPARE(currentName(scene), QStringLiteral("Musik"));
}

void TestLibraryShell::mainMenuScreenshot()
{
    const AssetReader previous = setAssetReader(testsupport::buildAssetReader());
    // Puts the former reader back however the function ends, which includes a failed check, since
    // QVERIFY returns early. Being declared before app and scene, the guard runs only after both
    // are destroyed.
    auto restore = qScopeGuard([&] { setAssetReader(previous); });
    testsupport::TestAppState app(AppRelease { QStringLiteral("20.12.2026"), QStringLiteral("1.0.3") });
    QmlScene scene(QSize(1280, 720));
    QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
    const bool saving = qEnvironmentVariableIsSet("QUILLFEN_SCREENSHOT_DIR");
    // A screenshot returns a non-empty result only if the environment variable names a directory,
    // so the expected outcome follows that setting and the test passes both with and without it.
    QCOMPARE(!scene.screenshot(QStringLiteral("main_menu")).isEmpty(), saving);
    // The footer closes the menu below the tiles.
    QQuickItem *footer = scene.find(QStringLiteral("appFooter"));
    QVERIFY(footer);
    QVERIFY(footer->mapToScene(QPointF(0, 0)).y() > scene.find(QStringLiteral("tile-Musik"))->mapToScene(QPointF(0, 0)).y());
    // And with a page above it, the section stays highlighted in the bar.
    QVERIFY(scene.click(QStringLiteral("navigation-Audiothek")));
    QTRY_COMPARE(currentName(scene), QStringLiteral("Audiothek"));
    // Waits for the page transition to end, so that the picture shows the finished page and not
    // one still moving in.
    QTRY_VERIFY(!pages(scene)->property("busy").toBool());
    QCOMPARE(!scene.screenshot(QStringLiteral("section_page_placeholder")).isEmpty(), saving);
}

QTEST_MAIN(TestLibraryShell)
#include "tst_library_shell.moc"
