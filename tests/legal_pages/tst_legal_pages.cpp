/*
 * Drives the legal and licence pages with clicks and keys, then checks the items shown, what a
 * screen reader gets and how often assets are read. init() builds everything anew for each run:
 * app state, counting asset reader, registered licences and a small scene with menu, footer and
 * credits on a page stack. open() and openMenu() lead from there to a document and wait until the
 * interface has settled. Items are found by objectName, so renaming one in the QML breaks these
 * tests. Two tests swap the small scene for the whole shell and follow the shell's own stack
 * instead.
 */
#include "app_start.h"
#include "asset_bundle.h"
#include "assets.h"
#include "build_settings.h"
#include "bundled_licences.h"
#include "catalog.h"
#include "licence_coverage.h"
#include "licence_list_model.h"
#include "licence_registry.h"
#include "qml_scene.h"
#include "scroll_rules.h"
#include "test_app_state.h"

#include <QAccessible>
#include <QFile>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QSet>
#include <QTest>

using testsupport::QmlScene;

namespace {

// A screen with the legal menu in its title bar and the footer below, on a page stack.
const QByteArray legalScene = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Legal
import Quillfen.Toolkit

PageStack {
    id: stack
    objectName: "stack"
    initialItem: Item {
        objectName: "startPage"
        Rectangle {
            id: bar
            width: parent.width
            height: 56
            color: Theme.headerBackground
            AppLegalMenu {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                navigator: stack
            }
        }
        AppFooter {
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 24
            navigator: stack
        }
        AppCredits {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: parent.width
        }
    }
}
)";

// An expression in the item's own scope, such as its attached properties.
QVariant evaluate(QQuickItem *item, const char *expression)
{
    // Attached properties such as ToolTip.text cannot be read with property(), so the expression
    // runs in the item's QML context. If it fails, the result is an invalid QVariant, which reads
    // as an empty string and fails the caller's comparison.
    QQmlExpression evaluation(qmlContext(item), item, QString::fromLatin1(expression));
    return evaluation.evaluate();
}

// The first item below `item` (in its item tree) with this objectName.
QQuickItem *below(QQuickItem *item, const QString &objectName)
{
    // Goes depth first: a child is checked before its descendants, and its whole subtree before
    // the next sibling. It follows the visual tree and not QObject ownership, so it finds items
    // wherever they are shown under `item`.
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == objectName)
            return child;
        if (QQuickItem *found = below(child, objectName))
            return found;
    }
    // Null means that nothing below has this name; `item` itself is not considered.
    return nullptr;
}

// An item without the property adds an empty string, so the result always has as many elements as
// `items`.
QStringList texts(const QList<QQuickItem *> &items, const char *property)
{
    QStringList result;
    for (const QQuickItem *item : items)
        result.append(item->property(property).toString());
    return result;
}

} // namespace

class TestLegalPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so every run starts with read counts of
    // zero and a new scene. If a check in here fails, QtTest skips the test function itself.
    void init()
    {
        m_app = std::make_unique<testsupport::TestAppState>();
        m_reads.clear();
        // The build's assets, with the licences that the build put into the bundle read through
        // the engine's asset bundle, as the app reads them; reads counted.
        setAssetReader([this, assets = testsupport::buildAssetReader(),
                           bundle = AssetBundle(testsupport::bundleDir + QStringLiteral("/data/quillfen_assets"))](
                           const QString &key) {
            // Counted before the source is chosen, so reads from the bundle and from the build's
            // assets land in the same map.
            ++m_reads[key];
            return key.startsWith(QLatin1String("assets/licences/")) ? bundle.load(key) : assets(key);
        });
        // Registering reads nothing yet: licencesOpenTheLicencePage() still finds both counts at 0
        // once the scene is up.
        registerFontLicence();
        registerBundledLicences();
        m_scene = std::make_unique<QmlScene>(QSize(1000, 720));
        QVERIFY2(m_scene->loadText(legalScene), qPrintable(m_scene->errors()));
        // Gives the scene time to lay itself out before a test asks for positions or clicks on
        // something.
        QVERIFY(m_scene->waitForFrames(2));
    }

    void cleanup()
    {
        // The scene goes first, so its items never outlive the app state they were made with. The
        // reader holds a pointer to this object and counts into m_reads, so it is taken out as
        // well.
        m_scene.reset();
        m_app.reset();
        LicenceRegistry::reset();
        setAssetReader({});
    }

    void menuListsTheFourDocuments()
    {
        QQuickItem *button = m_scene->find(QStringLiteral("legalMenuButton"));
        QVERIFY(button);
        QCOMPARE(evaluate(button, "ToolTip.text").toString(), QStringLiteral("Rechtliches"));
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(readOut->role(), QAccessible::Button);
        QCOMPARE(readOut->text(QAccessible::Name), QStringLiteral("Rechtliches"));
        // The drop-down is not made with the first frame; the first press makes and opens it.
        QVERIFY(!button->findChild<QObject *>(QStringLiteral("legalMenu")));
        openMenu();
        // The four results are joined in the expected order. The rising y positions checked in the
        // loop therefore prove the order of the menu and not just its content.
        const QList<QQuickItem *> items = m_scene->findAll(QStringLiteral("legalMenuItem-Impressum"))
            + m_scene->findAll(QStringLiteral("legalMenuItem-Nutzungsbedingungen"))
            + m_scene->findAll(QStringLiteral("legalMenuItem-Datenschutz"))
            + m_scene->findAll(QStringLiteral("legalMenuItem-Open-Source-Lizenzen"));
        QCOMPARE(items.size(), 4);
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items.at(i)->height(), 48.0);
            // No entry is cut: each has the room its text asks for.
            QVERIFY2(items.at(i)->width() >= items.at(i)->implicitWidth(), qPrintable(items.at(i)->objectName()));
            if (i > 0)
                QVERIFY(items.at(i)->mapToScene({ 0, 0 }).y() > items.at(i - 1)->mapToScene({ 0, 0 }).y());
        }
        // The open menu is named as its button is.
        QObject *menu = button->findChild<QObject *>(QStringLiteral("legalMenu"));
        // A popup is not itself an item, so it has no place in the item tree. The item that stands
        // for it there is the parent of its content item, and that is the one asked for its role
        // and name.
        QQuickItem *popupItem = menu->property("contentItem").value<QQuickItem *>()->parentItem();
        QAccessibleInterface *menuReadOut = QAccessible::queryAccessibleInterface(popupItem);
        QVERIFY(menuReadOut);
        QCOMPARE(menuReadOut->role(), QAccessible::PopupMenu);
        QCOMPARE(menuReadOut->text(QAccessible::Name), QStringLiteral("Rechtliches"));
        m_scene->screenshot(QStringLiteral("legal_menu"));
    }

    void licencesOpenTheLicencePage_data()
    {
        // Handed on to open(), where "menu" means the drop-down and another value the footer.
        QTest::addColumn<QString>("way");
        QTest::addRow("legal menu") << "menu";
        QTest::addRow("footer") << "footer";
    }

    void licencesOpenTheLicencePage()
    {
        QFETCH(QString, way);
        // Taken before the page opens, so the counts of 1 further down can only come from opening
        // it.
        QCOMPARE(m_reads.value(fontLicenceAsset), 0);
        QCOMPARE(m_reads.value(bundledLicencesIndex), 0);
        open(way, QStringLiteral("Open-Source-Lizenzen"));

        QQuickItem *page = currentPage();
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("licencePage"));
        // The licences must not pass through the page that shows the other three documents.
        QVERIFY(m_scene->findAll(QStringLiteral("legalPage")).isEmpty());
        QCOMPARE(page->property("applicationName").toString(), QStringLiteral("QUILLFEN"));
        QCOMPARE(QAccessible::queryAccessibleInterface(m_scene->findAll(QStringLiteral("pageHeaderBack")).constLast())
                     ->text(QAccessible::Name),
            QStringLiteral("Back"));
        QCOMPARE(page->property("applicationLegalese").toString(), BuildSettings::copyright());
        auto *model = page->findChild<LicenceListModel *>();
        QVERIFY(model);
        // Compared before the counts, so that a failed load shows its own message and not just a
        // wrong number.
        QCOMPARE(model->error(), QString());
        // The font's licence and the shipped packages' are read now, once.
        QCOMPARE(m_reads.value(fontLicenceAsset), 1);
        QCOMPARE(m_reads.value(bundledLicencesIndex), 1);

        // The brand font first, then one row per shipped package.
        QQuickItem *font = m_scene->find(QStringLiteral("licencePackage-Bricolage Grotesque"));
        QVERIFY(font);
        QCOMPARE(font->property("countText").toString(), QStringLiteral("1 Lizenz"));
        QObject *list = m_scene->find(QStringLiteral("licencePackages"));
        // One row for the font plus one for each package: 40 packages would make 41 rows.
        QCOMPARE(list->property("count").toInt(), 1 + testsupport::bundledPackages().size());
        // Both ways lead to the same page, so one picture is enough.
        if (way == QLatin1String("menu"))
            QVERIFY(!m_scene->screenshot(QStringLiteral("licences")).isEmpty());

        // A package opens its licence text; back comes back to the list.
        QVERIFY(m_scene->click(font));
        QVERIFY(m_scene->waitForFrames(3));
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("licencePackagePage"));
        // A page can already be the current one while its transition is still running. Further
        // input waits until the stack is no longer busy, or it might come too early.
        QTRY_COMPARE(m_scene->find(QStringLiteral("stack"))->property("busy").toBool(), false);
        const QStringList paragraphs = currentPage()->property("paragraphs").toStringList();
        // Several paragraphs show that the text was split up and not shown as one block.
        QVERIFY(paragraphs.size() > 3);
        QVERIFY(paragraphs.join(' ').contains(QStringLiteral("SIL OPEN FONT LICENSE")));
        if (way == QLatin1String("menu"))
            m_scene->screenshot(QStringLiteral("licence_font"));
        // The two steps back use different means: Escape from the text to the list, then the
        // header's button from the list to the start page.
        m_scene->key(Qt::Key_Escape);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("licencePage"));
        QTRY_COMPARE(m_scene->find(QStringLiteral("stack"))->property("busy").toBool(), false);
        // Several pages on the stack can have a button of this name, so the last match is taken.
        QVERIFY(m_scene->click(m_scene->findAll(QStringLiteral("pageHeaderBack")).constLast()));
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("startPage"));
    }

    void publisherShowsTwoSectionsWithTheAddressLines()
    {
        open(QStringLiteral("menu"), QStringLiteral("Impressum"));
        QCOMPARE(currentPage()->objectName(), QStringLiteral("legalPage"));
        QCOMPARE(texts(m_scene->findAll(QStringLiteral("legalHeading")), "text"),
            (QStringList { "Anbieter", "Redaktionelle Verantwortung" }));
        const QList<QQuickItem *> bodies = m_scene->findAll(QStringLiteral("legalBody"));
        QCOMPARE(bodies.size(), 2);
        const QStringList address { BuildSettings::labelName(), BuildSettings::labelPerson(),
            BuildSettings::labelStreet(), BuildSettings::labelCity(), BuildSettings::labelCountry(),
            BuildSettings::labelEmail() };
        QCOMPARE(bodies.first()->property("plainText").toString().split('\n'), address);
        // Shown as six lines, not run together.
        QCOMPARE(bodies.first()->property("lineCount").toInt(), 6);
        m_scene->screenshot(QStringLiteral("publisher"));
    }

    void privacyShowsFiveSectionsInOrder()
    {
        open(QStringLiteral("footer"), QStringLiteral("Datenschutz"));
        QCOMPARE(currentPage()->objectName(), QStringLiteral("legalPage"));
        const QList<QQuickItem *> headings = m_scene->findAll(QStringLiteral("legalHeading"));
        QCOMPARE(texts(headings, "text"),
            (QStringList { "Verantwortlicher", "Verbindungen zu QUILLFEN", "Speicherung auf diesem Gerät",
                "Externe Links", "Deine Rechte" }));
        // Starts at 1 because each heading is compared with the one before it.
        for (int i = 1; i < headings.size(); ++i)
            QVERIFY(headings.at(i)->mapToScene({ 0, 0 }).y() > headings.at(i - 1)->mapToScene({ 0, 0 }).y());
        // Centred and at most 720 wide.
        QQuickItem *column = m_scene->find(QStringLiteral("legalSections"));
        QCOMPARE(column->width(), 720.0);
        // (1000 - 720) / 2 puts the left edge at 140.
        QCOMPARE(column->mapToScene({ 0, 0 }).x(), (1000.0 - 720.0) / 2);
        QVERIFY(!m_scene->screenshot(QStringLiteral("privacy")).isEmpty());
        m_scene->resize(QSize(480, 720));
        QVERIFY(m_scene->waitForFrames(2));
        // The window is now narrower than the 720 limit, so the column takes the window's width
        // less 32: 448.
        QCOMPARE(column->width(), 480.0 - 32);
    }

    void bodiesAreSelectableAndHeadingsAreHeadings()
    {
        open(QStringLiteral("footer"), QStringLiteral("Nutzungsbedingungen"));
        for (QQuickItem *body : m_scene->findAll(QStringLiteral("legalBody"))) {
            QVERIFY(body->property("selectByMouse").toBool());
            QVERIFY(body->property("readOnly").toBool());
            QMetaObject::invokeMethod(body, "selectAll");
            // Line breaks may come back from the selection as a different kind of white space, so
            // both sides are reduced to single spaces before they are compared.
            QCOMPARE(body->property("selectedText").toString().simplified(),
                body->property("plainText").toString().simplified());
        }
        // As a screen reader reads them.
        for (QQuickItem *heading : m_scene->findAll(QStringLiteral("legalHeading"))) {
            QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(heading);
            QVERIFY(readOut);
            QCOMPARE(readOut->role(), QAccessible::Heading);
            QCOMPARE(readOut->text(QAccessible::Name), heading->property("text").toString());
        }
        for (QQuickItem *body : m_scene->findAll(QStringLiteral("legalBody"))) {
            QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(body);
            // A body can be selected like a text field but must be announced as plain text, with
            // its wording as the name and no markup in it.
            QCOMPARE(readOut->role(), QAccessible::StaticText);
            QCOMPARE(readOut->text(QAccessible::Name), body->property("plainText").toString());
        }
        QAccessibleInterface *back
            = QAccessible::queryAccessibleInterface(m_scene->findAll(QStringLiteral("pageHeaderBack")).constLast());
        QCOMPARE(back->role(), QAccessible::Button);
        // The app's own page speaks German; the toolkit's licence page keeps its English.
        QCOMPARE(back->text(QAccessible::Name), QStringLiteral("Zurück"));
    }

    void backLeavesTheLegalPage()
    {
        open(QStringLiteral("menu"), QStringLiteral("Impressum"));
        QCOMPARE(currentPage()->objectName(), QStringLiteral("legalPage"));
        m_scene->key(Qt::Key_Escape);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("startPage"));
    }

    // Tab to the menu, Space opens it, arrows and Enter choose; the page scrolls with the keys
    // and Escape closes it.
    void keyboardReachesEveryDocument()
    {
        QQuickItem *button = m_scene->find(QStringLiteral("legalMenuButton"));
        m_scene->key(Qt::Key_Tab);
        // The menu button has to be the first stop after a single Tab.
        QTRY_VERIFY(button->hasActiveFocus());
        m_scene->key(Qt::Key_Space);
        // Looked up only after Space, because the drop-down does not exist before the button is
        // first used.
        QObject *menu = button->findChild<QObject *>(QStringLiteral("legalMenu"));
        QTRY_VERIFY(menu->property("opened").toBool());
        // The third item: "Datenschutz".
        m_scene->key(Qt::Key_Down);
        // No entry is chosen when the menu opens, so the first press lands on the first entry and
        // the third press on the third. Counted from 0, that is document 2.
        m_scene->key(Qt::Key_Down);
        m_scene->key(Qt::Key_Down);
        m_scene->key(Qt::Key_Return);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("legalPage"));
        QCOMPARE(currentPage()->property("document").toInt(), 2);
        QObject *stack = m_scene->find(QStringLiteral("stack"));
        QTRY_COMPARE(stack->property("busy").toBool(), false);

        QQuickItem *scroller = m_scene->find(QStringLiteral("legalScroller"));
        // The page has to take the focus by itself. Without it the arrow, End and Home keys below
        // would not reach the scroller.
        QTRY_VERIFY(scroller->hasActiveFocus());
        m_scene->key(Qt::Key_Down);
        QCOMPARE(scroller->property("contentY").toDouble(), scrollLineStep);
        m_scene->key(Qt::Key_End);
        // The furthest position is the content's height less the visible part: 1100 of content in
        // a view of 660 ends at 440.
        const double end = scroller->property("contentHeight").toDouble() - scroller->height();
        // Makes sure the page really overflows. If everything fitted, End and Home would both
        // leave it at 0 and prove nothing.
        QVERIFY(end > 40);
        QCOMPARE(scroller->property("contentY").toDouble(), end);
        m_scene->key(Qt::Key_Home);
        QCOMPARE(scroller->property("contentY").toDouble(), 0.0);

        m_scene->key(Qt::Key_Escape);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("startPage"));

        // The footer's buttons come after the menu button.
        m_scene->key(Qt::Key_Tab);
        QQuickItem *first = m_scene->find(QStringLiteral("footerButton-Impressum"));
        // Depending on where the focus went when the page closed, this Tab lands on the menu
        // button or already on the first footer button. In the first case one more Tab brings both
        // to the same place.
        QTRY_VERIFY(first->hasActiveFocus() || button->hasActiveFocus());
        if (button->hasActiveFocus())
            m_scene->key(Qt::Key_Tab);
        QTRY_VERIFY(first->hasActiveFocus());
        // Three more stops lead from the first footer button to the fourth, the licences.
        m_scene->key(Qt::Key_Tab);
        m_scene->key(Qt::Key_Tab);
        m_scene->key(Qt::Key_Tab);
        QTRY_VERIFY(m_scene->find(QStringLiteral("footerButton-Open-Source-Lizenzen"))->hasActiveFocus());
        m_scene->key(Qt::Key_Space);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("licencePage"));
    }

    // In the shell: the header's menu and the main menu's footer open the documents on the
    // shell's own page stack; the credits line is at the bottom.
    void theShellOpensTheDocuments()
    {
        // Reset before the assignment, so the old scene is gone before the new one is built; the
        // assignment alone would let both exist for a moment. The app state and the reader from
        // init() stay in use.
        m_scene.reset();
        m_scene = std::make_unique<QmlScene>(QSize(1280, 1000));
        QVERIFY2(m_scene->load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/LibraryShell.qml"))),
            qPrintable(m_scene->errors()));
        // The shell's stack has a name of its own. currentPage() and open() look for "stack", so
        // this test reads the shell's stack directly.
        QObject *pages = m_scene->find(QStringLiteral("shell-pages"));
        QVERIFY(pages);
        QCOMPARE(m_scene->find(QStringLiteral("appCredits"))->property("text").toString(), BuildSettings::copyright());

        openMenu();
        QVERIFY(m_scene->click(QStringLiteral("legalMenuItem-Impressum")));
        // Depth 1 is the shell's own first page, so 2 means that exactly one page was pushed.
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        QTRY_COMPARE(pages->property("busy").toBool(), false);
        auto *top = qvariant_cast<QQuickItem *>(pages->property("currentItem"));
        QCOMPARE(top->objectName(), QStringLiteral("legalPage"));
        QCOMPARE(top->property("document").toInt(), 0);
        m_scene->key(Qt::Key_Escape);
        QTRY_COMPARE(pages->property("depth").toInt(), 1);
        QTRY_COMPARE(pages->property("busy").toBool(), false);

        // Opening a different document must not have read the licences.
        QCOMPARE(m_reads.value(fontLicenceAsset), 0);
        QVERIFY(m_scene->click(QStringLiteral("footerButton-Open-Source-Lizenzen")));
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        top = qvariant_cast<QQuickItem *>(pages->property("currentItem"));
        QCOMPARE(top->objectName(), QStringLiteral("licencePage"));
        QCOMPARE(m_reads.value(fontLicenceAsset), 1);
    }

    // The title bars of the album page and of the reader have the legal menu too, and it opens
    // the same pages on the shell's stack. The header's stays for the pointer, but Tab and
    // screen readers meet the page's only: "Rechtliches" once on the screen.
    void titleBarMenusOpenTheSamePages_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addRow("album page") << "album";
        QTest::addRow("book reader") << "reader";
    }

    void titleBarMenusOpenTheSamePages()
    {
        QFETCH(QString, screen);
        m_scene.reset();
        m_scene = std::make_unique<QmlScene>(QSize(1280, 900));
        QQuickItem *shell = m_scene->load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/LibraryShell.qml")));
        QVERIFY2(shell, qPrintable(m_scene->errors()));
        // The shell hands out its stack as a property, so no search by name is needed here.
        auto *pages = shell->property("pageStack").value<QQuickItem *>();
        // push is called as a script function with the stack as its `this` object. It gets the
        // page's address and a map with the page's initial properties.
        QJSValue stack = m_scene->engine().toScriptValue(pages);
        // Title and slug are all that is set; the other fields keep their defaults. The test is
        // about the title bar, not about the content.
        CatalogStory story;
        story.title = QStringLiteral("Die lange Reise");
        story.slug = QStringLiteral("die-lange-reise");
        if (screen == QLatin1String("album")) {
            // As the story cards open it: the album page made from the story alone.
            stack.property(QStringLiteral("push"))
                .callWithInstance(stack,
                    { QJSValue(QStringLiteral("qrc:/Quillfen/Audio/AlbumPlayer.qml")),
                        m_scene->engine().toScriptValue(
                            QVariantMap { { QStringLiteral("story"), QVariant::fromValue(story) } }) });
        } else {
            // The reader is opened with nothing but a title, for the same reason.
            stack.property(QStringLiteral("push"))
                .callWithInstance(stack,
                    { QJSValue(QStringLiteral("qrc:/Quillfen/Books/BookReader.qml")),
                        m_scene->engine().toScriptValue(QVariantMap { { QStringLiteral("title"), story.title } }) });
        }
        QTRY_COMPARE(pages->property("depth").toInt(), 2);
        QTRY_COMPARE(pages->property("busy").toBool(), false);
        auto *screenPage = pages->property("currentItem").value<QQuickItem *>();
        // Searched below the page only, because the header has a button of the same name and a
        // search of the whole scene could return that one.
        QQuickItem *menuButton = below(screenPage, QStringLiteral("legalMenuButton"));
        QVERIFY(menuButton);
        QVERIFY(menuButton->isVisible());
        QCOMPARE(
            QAccessible::queryAccessibleInterface(menuButton)->text(QAccessible::Name), QStringLiteral("Rechtliches"));
        QQuickItem *headerButton
            = below(m_scene->find(QStringLiteral("brand-header")), QStringLiteral("legalMenuButton"));
        QVERIFY(headerButton && headerButton->isVisible());
        // Both buttons are visible, so a count of 1 means that one of them is kept from screen
        // readers.
        QCOMPARE(m_scene->accessibleNames().count(QStringLiteral("Rechtliches")), 1);
        // Round the whole screen with Tab: the title bar's menu is a stop, the header's is not.
        QSet<QQuickItem *> stops;
        // The number of presses is a generous limit, not the number of stops. Going round more
        // than once does no harm, since the set holds each item once, and a press that leaves
        // nothing focused is skipped.
        for (int press = 0; press < 60; ++press) {
            m_scene->key(Qt::Key_Tab);
            if (QQuickItem *focused = m_scene->window().activeFocusItem())
                stops.insert(focused);
        }
        QVERIFY(stops.contains(menuButton));
        QVERIFY(!stops.contains(headerButton));

        // Each title goes with the number that its page must report. The licences, number 3, open
        // a page of their own, so for them just the page's name is checked.
        for (const auto &[title, document] :
            { std::pair { "Impressum", 0 }, std::pair { "Datenschutz", 2 }, std::pair { "Open-Source-Lizenzen", 3 } }) {
            QVERIFY(m_scene->click(menuButton));
            // Fetched after the click, since the first press is what makes the drop-down.
            QObject *menu = menuButton->findChild<QObject *>(QStringLiteral("legalMenu"));
            QTRY_VERIFY(menu->property("opened").toBool());
            QVERIFY(m_scene->waitForFrames(2));
            QList<QQuickItem *> items = m_scene->findAll(QStringLiteral("legalMenuItem-") + QString::fromUtf8(title));
            // The header's drop-down was never opened here, so the entry must exist once, in this
            // page's menu.
            QCOMPARE(items.size(), 1);
            QVERIFY(m_scene->click(items.first()));
            QTRY_VERIFY(!menu->property("visible").toBool());
            // Three levels: the library, the album or reader page, and the document on top.
            QTRY_COMPARE(pages->property("depth").toInt(), 3);
            QTRY_COMPARE(pages->property("busy").toBool(), false);
            auto *top = pages->property("currentItem").value<QQuickItem *>();
            QCOMPARE(top->objectName(), document == 3 ? QStringLiteral("licencePage") : QStringLiteral("legalPage"));
            if (document != 3)
                QCOMPARE(top->property("document").toInt(), document);
            m_scene->key(Qt::Key_Escape);
            QTRY_COMPARE(pages->property("depth").toInt(), 2);
            QTRY_COMPARE(pages->property("busy").toBool(), false);
            // Compares the item itself and not its name: going back must return to the same page,
            // not to a new one of the same kind.
            QCOMPARE(pages->property("currentItem").value<QQuickItem *>(), screenPage);
        }
        if (screen == QLatin1String("reader"))
            m_scene->screenshot(QStringLiteral("reader_legal_menu"));
    }

    void creditsShowTheCopyrightNotice()
    {
        QQuickItem *credits = m_scene->find(QStringLiteral("appCredits"));
        QVERIFY(credits);
        QCOMPARE(credits->property("text").toString(), BuildSettings::copyright());
    }

    // What the pages loaded, the bundle ships: every library of this process has its licence.
    void everyLibraryThePagesLoadedHasItsLicence()
    {
        // The page is opened first so that the libraries it needs are already loaded when the list
        // is taken.
        open(QStringLiteral("menu"), QStringLiteral("Open-Source-Lizenzen"));
        const QStringList missing = testsupport::missingLicenceEntries(testsupport::loadedSystemLibraries());
        // Names what is missing, one per line, so a failure shows which licences to add.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
    }

private:
    QQuickItem *currentPage() const
    {
        // Looks the stack up on each call because a test may have replaced the scene. Gives null
        // when there is no stack or no current item. The page belongs to the stack, so the pointer
        // should not be kept after going back.
        QObject *stack = m_scene->find(QStringLiteral("stack"));
        return stack ? qvariant_cast<QQuickItem *>(stack->property("currentItem")) : nullptr;
    }

    // Opens the legal menu and waits until it has dropped down fully.
    void openMenu()
    {
        // A failed check in a helper like this one normally ends the helper alone. The failure is
        // recorded, but the calling test goes on with its next line.
        QQuickItem *button = m_scene->find(QStringLiteral("legalMenuButton"));
        QVERIFY(button);
        QVERIFY(m_scene->click(button));
        QObject *menu = button->findChild<QObject *>(QStringLiteral("legalMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QVERIFY(m_scene->waitForFrames(2));
    }

    // Opens a document from the start page by its German title, which is also the end of the
    // objectName: "Datenschutz" makes "footerButton-Datenschutz". The stack has to be at depth 1
    // before the call, since the last check demands 2.
    void open(const QString &way, const QString &title)
    {
        if (way == QLatin1String("menu")) {
            openMenu();
            QVERIFY(m_scene->click(QStringLiteral("legalMenuItem-") + title));
            // Clicks go to the menu until it has gone.
            QObject *menu
                = m_scene->find(QStringLiteral("legalMenuButton"))->findChild<QObject *>(QStringLiteral("legalMenu"));
            QTRY_VERIFY(!menu->property("visible").toBool());
        } else {
            QVERIFY(m_scene->click(QStringLiteral("footerButton-") + title));
        }
        // Lets the push begin. Right after the click the stack may not be busy yet, and the wait
        // below would then be over before the page had moved.
        QVERIFY(m_scene->waitForFrames(3));
        QObject *stack = m_scene->find(QStringLiteral("stack"));
        QTRY_COMPARE(stack->property("busy").toBool(), false);
        QCOMPARE(stack->property("depth").toInt(), 2);
    }

    // Declared before m_scene: members are destroyed in reverse order, so even without cleanup()
    // the scene goes before the app state.
    std::unique_ptr<testsupport::TestAppState> m_app;
    std::unique_ptr<QmlScene> m_scene;
    // Asset key to number of reads since init(). A key that was never read gives 0.
    QMap<QString, int> m_reads;
};

// Unlike the tests without a window, these need an application object and an event loop, which
// this macro's main() sets up.
QTEST_MAIN(TestLegalPages)
#include "tst_legal_pages.moc"
