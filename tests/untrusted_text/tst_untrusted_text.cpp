/*
 * Drives the app's screens with catalog, book, licence and manifest texts that are themselves HTML
 * markup, and checks that they appear as written instead of being rendered. Setup starts two
 * loopback sites, saves a picture file and builds the markup that points at all three; the tests
 * then open screens and call inspect() on each. It gathers wrongly formatted texts and the names
 * seen on screen into members that are judged at the end of a test. Rendering would also leave
 * traces outside the scene, so requests to both sites and opens of the picture file are counted. A
 * last test renders the markup on purpose to prove that those traces appear.
 */
#include "audio_view_support.h"
#include "book_cache.h"
#include "build_settings.h"
#include "epub_fixture.h"
#include "fake_site.h"
#include "file_open_watch.h"
#include "licence_registry.h"
#include "qml_scene.h"
#include "screens_site.h"
#include "task_runner.h"
#include "test_app_state.h"
#include "test_files.h"
#include "wordpress_fixture.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

#include <memory>

using testsupport::FileOpenWatch;
using testsupport::QmlScene;
using testsupport::TestAppState;

namespace {

const QByteArray shellScene = R"(
import QtQuick
import Quillfen.Screens
Item {
    LibraryShell { objectName: "shell"; anchors.fill: parent; focus: true }
}
)";

// The address of the valid manifest. The test with markup for a version serves its own path, so
// this answer stays in place and the requests are counted apart.
const QByteArray manifestPath = "/app/windows/latest.json";

// The shape in which the WordPress REST API wraps a title, an excerpt or a content.
QJsonObject rendered(const QString &text)
{
    return QJsonObject { { QStringLiteral("rendered"), text } };
}

// Every text of the catalog or a book below is this, with its own name: pictures from the
// loopback site (a host the scene shows pictures from), over plain HTTP and from a local
// file, as a rich-text renderer would load them, then the name in bold.
class Markup
{
public:
    // Everything is turned into strings here, so a copy of a Markup, such as the one the licence
    // source captures, does not refer to the sites.
    Markup(const FakeSite &site, const FakeSite &plain, const QString &secret)
        : m_site(site.url(QStringLiteral("/m/")).toString())
        , m_plain(plain.url(QStringLiteral("/m/")).toString())
        , m_secret(QUrl::fromLocalFile(secret).toString())
    { }

    // For "probe" the result asks for /m/probe.png on both sites and for the local file, and ends
    // in <b>probe</b>. The picture path tells which text was rendered, the bold part which text is
    // on screen.
    [[nodiscard]] QString operator()(const QString &name) const
    {
        // One arg() call with all four strings replaces the markers in a single pass, so a percent
        // sign inside an address is not taken for another marker.
        return QStringLiteral("<img src=\"%1%4.png\"><img src=\"%2%4.png\"><img src=\"%3\"><b>%4</b>")
            .arg(m_site, m_plain, m_secret, name);
    }
    // As WordPress writes it into rendered text and attribute values.
    [[nodiscard]] QString escaped(const QString &name) const { return (*this)(name).toHtmlEscaped(); }

    // The names of the markup that `text` holds.
    [[nodiscard]] static QStringList namesIn(const QString &text)
    {
        // Matches real angle brackets only: a text still holding &lt;b&gt; gives no name, so a
        // name counts as seen only when its entities were decoded. New names must keep to
        // lower-case letters, digits and hyphens, or they go unnoticed.
        static const QRegularExpression name(QStringLiteral("<b>([a-z0-9-]+)</b>"));
        QStringList names;
        // Names come in the order of the text, with repeats kept.
        for (auto match = name.globalMatch(text); match.hasNext();)
            names.append(match.next().captured(1));
        return names;
    }

private:
    // Both site prefixes end in /m/, the part of the path by which pictureRequests() tells
    // pictures from other requests.
    QString m_site;
    QString m_plain;
    QString m_secret;
};

// Tested by class name, because these Qt Quick classes have no public headers. inherits() also
// accepts derived types, so the labels, text fields and text areas of Qt Quick Controls count too.
bool isTextItem(const QObject *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// Whether the item was declared in one of the app's QML files (not in Qt's controls).
bool isAppItem(const QObject *item)
{
    // An item created in C++ may have no QML context; it then counts as not being the app's.
    const QQmlContext *context = qmlContext(item);
    return context && context->baseUrl().toString().startsWith(QLatin1String("qrc:/Quillfen/"));
}

} // namespace

// Qt Test runs the slots in the order of their declaration, on one object. autoTextWouldBeSeen()
// has to stay last: it leaves a request for /m/probe.png behind, which pictureRequests() would
// count in a test that expects 0. m_wrongFormat and m_seen are not emptied between tests, so a
// wrong format found in the first one fails the second as well.
class TestUntrustedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FakeSite::trustTestCaOnly();
        setAssetReader(testsupport::buildAssetReader());
        QVERIFY(m_site.start());
        QVERIFY(m_plain.start());
        // The local file is a real picture, so a renderer that follows its address has something
        // to load, in a colour that stands out in a screenshot.
        m_secret = m_folder.filePath(QStringLiteral("secret.png"));
        QImage secret(QSize(300, 200), QImage::Format_RGB32);
        secret.fill(Qt::magenta);
        QVERIFY(secret.save(m_secret));
        // Needs the site addresses and m_secret from the steps above, and has to come before
        // serveCatalog() and the licence source, which both dereference m_markup.
        m_markup = std::make_unique<Markup>(m_site, m_plain, m_secret);
        serveCatalog();
        // 9.9.9 is above the 1.0.0 that the tests give the running app, so this manifest makes the
        // update notice appear.
        m_site.serve(manifestPath,
            FakeResponse::ok(R"({"version": "9.9.9", "download": "QUILLFEN-9.9.9-win.zip"})", "application/json"));
        // The registry is reached through static calls and outlives a single test, so it is
        // emptied before the markup entry is added and again in cleanupTestCase().
        LicenceRegistry::reset();
        LicenceRegistry::addSource([markup = *m_markup] {
            return QList<LicenceEntry> { { { markup(QStringLiteral("licence-package")) },
                { markup(QStringLiteral("licence-text")), markup(QStringLiteral("licence-more")) } } };
        });
    }

    void cleanupTestCase() { LicenceRegistry::reset(); }

    // The shell from the main menu down to the reader, the album page, the now-playing bar and
    // the licence pages, each screen checked as it shows.
    void everyScreenShowsOutsideTextAsWritten()
    {
        // The watch starts after initTestCase() has saved the picture and before the app exists,
        // so the save is not counted while an open by any screen is.
        FileOpenWatch secret(m_secret);
        // A watch that failed to start could not be told from a file nobody opened, and the final
        // check for 0 opens would mean nothing.
        QVERIFY(secret.isWatching());
        // Declared before the app and the scene, so it is destroyed after them and the fake
        // players stay in force for as long as either exists.
        testsupport::FakePlayerFactoryScope players;
        TestAppState app(
            AppRelease { std::nullopt, QStringLiteral("1.0.0") }, m_site.url(QStringLiteral("/wp-json/wp/v2/")));
        app.state().setUpdateManifest(m_site.url(QString::fromLatin1(manifestPath)));
        // The file is stored under the slug of the story post, "buch". The site serves no EPUB, so
        // the reader depends on this cached copy.
        QVERIFY(testsupport::writeTestFile(app.state().bookCache()->fileFor(QStringLiteral("buch")), book()));
        // The coroutine takes the future as a parameter, so its frame owns it across the
        // suspension. The refresh must finish with true before the scene is loaded, as the folders
        // and posts come from it.
        QVERIFY(testsupport::runTask(
            [](QFuture<bool> refresh) -> QCoro::Task<bool> { co_return co_await refresh; }(app.catalog().refresh())));
        m_site.clearRequests();

        // The policy lets pictures from the https site through. Without that, a count of 0 could
        // mean that a picture was blocked, not that the text was left unrendered.
        QmlScene scene(QSize(1100, 1400), testsupport::appPolicyWithPicturesFrom(m_site.authority()));
        QVERIFY2(scene.loadText(shellScene), qPrintable(scene.errors()));
        QQuickItem *pages = scene.find(QStringLiteral("shell-pages"));
        QVERIFY(pages);
        // The manifest is fetched asynchronously; waiting for the notice makes sure that the main
        // menu is inspected with it on screen.
        QTRY_VERIFY(
            scene.find(QStringLiteral("appUpdateText")) && scene.find(QStringLiteral("appUpdateText"))->isVisible());
        inspect(scene, QStringLiteral("main menu"));

        // Music: a folder and an album post; the album page with its chooser and track list.
        openSection(pages, CatalogSection::music);
        // folder-15 is the category with id 15 that serveCatalog() adds, and its name is markup.
        QTRY_VERIFY(visible(scene, QStringLiteral("folder-15")));
        inspect(scene, QStringLiteral("section page"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("folder-15")));
        QTRY_VERIFY(visible(scene, QStringLiteral("post-album")));
        inspect(scene, QStringLiteral("folder page"));
        scene.screenshot(QStringLiteral("untrusted_text_section"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("post-album")));
        QTRY_VERIFY(visible(scene, QStringLiteral("chooser")));
        QTRY_VERIFY(visible(scene, QStringLiteral("track1")));
        inspect(scene, QStringLiteral("album page"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("chooser")));
        // The second recording's name is on screen only while the chooser is open, so it shows
        // that the popup has opened and, after Escape, that it has gone. The play button is
        // clicked only then, as an open popup could take the click.
        QTRY_VERIFY(popupShows(scene, QStringLiteral("audio-two")));
        inspect(scene, QStringLiteral("audio chooser"));
        scene.screenshot(QStringLiteral("untrusted_text_album"));
        scene.key(Qt::Key_Escape);
        QTRY_VERIFY(!popupShows(scene, QStringLiteral("audio-two")));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("playButton")));
        QTRY_VERIFY(visible(scene, QStringLiteral("now-playing-bar")));
        inspect(scene, QStringLiteral("now-playing bar"));

        // Youth: a folder, its shelf with a book card and a plain post, the story page, the reader.
        onStack(scene, QStringLiteral("(function(stack) { stack.pop(null) })"));
        // The stack was just popped to its first page, so this section opens from the main menu as
        // the music one did.
        openSection(pages, CatalogSection::youth);
        QTRY_VERIFY(visible(scene, QStringLiteral("folder-20")));
        inspect(scene, QStringLiteral("story shelf"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("folder-20")));
        QTRY_VERIFY(visible(scene, QStringLiteral("story-buch")));
        QTRY_VERIFY(visible(scene, QStringLiteral("post-ohne-buch")));
        inspect(scene, QStringLiteral("folder shelf"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("story-buch")));
        QTRY_VERIFY(visible(scene, QStringLiteral("readBook")));
        QTRY_VERIFY(showsName(scene, QStringLiteral("story-audio")));
        inspect(scene, QStringLiteral("story page"));
        scene.screenshot(QStringLiteral("untrusted_text_story"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("readBook")));
        // Opening the book takes longer than showing an ordinary page, hence 10 seconds in place
        // of the default 5.
        QTRY_VERIFY_WITH_TIMEOUT(visible(scene, QStringLiteral("chapterBox")), 10000);
        inspect(scene, QStringLiteral("reader"));
        QVERIFY(clickWhenSettled(scene, QStringLiteral("chapterBox")));
        // The reader starts in the first chapter, so the second title appears once the list is
        // open.
        QTRY_VERIFY(popupShows(scene, QStringLiteral("chapter-two")));
        inspect(scene, QStringLiteral("chapter drop-down"));
        scene.screenshot(QStringLiteral("untrusted_text_reader"));
        scene.key(Qt::Key_Escape);

        // The licence pages: the registry's package names and texts.
        onStack(scene,
            QStringLiteral("(function(stack) { stack.push(\"qrc:/Quillfen/Toolkit/LicencePage.qml\", "
                           "{ applicationName: \"QUILLFEN\" }) })"));
        // The item's object name holds the package name unescaped, so the whole markup string is
        // part of the name looked up here.
        const QString package = QStringLiteral("licencePackage-") + (*m_markup)(QStringLiteral("licence-package"));
        QTRY_VERIFY(visible(scene, package));
        inspect(scene, QStringLiteral("licence page"));
        QVERIFY(clickWhenSettled(scene, package));
        QTRY_VERIFY(visible(scene, QStringLiteral("licenceParagraphs")));
        // licence-more is the second text of the entry; waiting for it keeps the inspection from
        // running before the later paragraph exists.
        QTRY_VERIFY(showsName(scene, QStringLiteral("licence-more")));
        inspect(scene, QStringLiteral("licence texts"));
        scene.screenshot(QStringLiteral("untrusted_text_licence"));

        // A legal document: the app's own texts, beside the outside ones.
        onStack(scene,
            QStringLiteral("(function(stack) { stack.push(\"qrc:/Quillfen/Legal/LegalPage.qml\", "
                           "{ document: 0 }) })"));
        QTRY_VERIFY(visible(scene, QStringLiteral("legalBody")));
        inspect(scene, QStringLiteral("legal page"));

        // Checked ahead of the names, since this message gives the screen, the item and the start
        // of each offending text.
        QVERIFY2(m_wrongFormat.isEmpty(), qPrintable(m_wrongFormat.join(QLatin1Char('\n'))));
        // Every field was on screen, as written.
        const QSet<QString> expected { QStringLiteral("folder-music"), QStringLiteral("album-title"),
            QStringLiteral("album-summary"), QStringLiteral("audio-one"), QStringLiteral("audio-two"),
            QStringLiteral("track-one"), QStringLiteral("track-two"), QStringLiteral("folder-youth"),
            QStringLiteral("story-title"), QStringLiteral("story-summary"), QStringLiteral("story-audio"),
            QStringLiteral("plain-title"), QStringLiteral("plain-summary"), QStringLiteral("chapter-one"),
            QStringLiteral("chapter-two"), QStringLiteral("licence-package"), QStringLiteral("licence-text"),
            QStringLiteral("licence-more") };
        // The intersection drops names that are not required, such as story-audio-two, while a
        // missing one makes the two sets differ. This catches a screen that passes the format
        // check merely because it never showed its text.
        QCOMPARE(m_seen & expected, expected);
        QCOMPARE(pictureRequests(), 0);
        QCOMPARE(m_plain.requests().size(), 0);
        QCOMPARE(secret.opens(), 0);
    }

    // A manifest whose version is markup announces nothing (a version is three numbers), and
    // fetches nothing either.
    void updateNoticeWithMarkupForItsVersion()
    {
        // Unlike the first test, this one loads just the notice, with the manifest address handed
        // to the root item as a property.
        FileOpenWatch secret(m_secret);
        const QByteArray path = "/markup/app/windows/latest.json";
        m_site.serve(path,
            FakeResponse::ok(
                QJsonDocument(QJsonObject { { QStringLiteral("version"), (*m_markup)(QStringLiteral("version")) },
                                  { QStringLiteral("download"), QStringLiteral("QUILLFEN-9.9.9-win.zip") } })
                    .toJson(),
                "application/json"));
        TestAppState app(AppRelease { std::nullopt, QStringLiteral("1.0.0") });
        QmlScene scene(QSize(600, 200), testsupport::appPolicyWithPicturesFrom(m_site.authority()));
        QVERIFY2(scene.loadText("import QtQuick\nimport Quillfen.Updates\nAppUpdateNotice { property url address; "
                                "manifest: address; width: 600 }",
                     { { QStringLiteral("address"), m_site.url(QString::fromLatin1(path)) } }),
            qPrintable(scene.errors()));
        QObject *notice = scene.root()->findChild<QObject *>(QStringLiteral("appUpdateNoticeState"));
        QVERIFY(notice);
        // "shown" is also false before the answer has arrived, so the test waits for the check to
        // end and confirms the single request before it relies on that value.
        QTRY_VERIFY(notice->property("checked").toBool());
        QCOMPARE(m_site.requestCount(path), 1);
        QVERIFY(!notice->property("shown").toBool());
        inspect(scene, QStringLiteral("update notice"));
        QVERIFY2(m_wrongFormat.isEmpty(), qPrintable(m_wrongFormat.join(QLatin1Char('\n'))));
        QCOMPARE(pictureRequests(), 0);
        QCOMPARE(secret.opens(), 0);
    }

    // The checks see a text that is rendered as markup: its picture is fetched, the file is
    // read and the format is reported.
    void autoTextWouldBeSeen()
    {
        // Gives the zero counts of the other tests their meaning: with the same policy and the
        // same markup, a rendered text does leave a request and a file open.
        FileOpenWatch secret(m_secret);
        QVERIFY(secret.isWatching());
        QmlScene scene(QSize(400, 300), testsupport::appPolicyWithPicturesFrom(m_site.authority()));
        // No textFormat is set, so Text keeps its default, AutoText, which renders a string that
        // looks like HTML.
        QVERIFY2(scene.loadText("import QtQuick\nText { property string markup; text: markup }",
                     { { QStringLiteral("markup"), (*m_markup)(QStringLiteral("probe")) } }),
            qPrintable(scene.errors()));
        QTRY_COMPARE_WITH_TIMEOUT(m_site.requestCount("/m/probe.png"), 1, 5000);
        // A renderer may open the file more than once, so only the fact of an open is checked, not
        // a number.
        QTRY_VERIFY(secret.opens() > 0);
        // The policy still stops plain HTTP.
        QCOMPARE(m_plain.requests().size(), 0);
        QCOMPARE(scene.root()->property("textFormat").toInt(), 2 /* Text.AutoText */);
    }

private:
    // Escaping is what carries the markup through: a parser that decodes &lt;img once ends up with
    // the text <img, which the screens must then show literally. Unescaped, it would be real
    // elements of the page.
    void serveCatalog()
    {
        const Markup &markup = *m_markup;
        const QString host = BuildSettings::catalogHost();
        QJsonArray categories = testsupport::screensCategories();
        categories.append(
            fixture::category(15, 1, QStringLiteral("fremd"), markup.escaped(QStringLiteral("folder-music"))));
        // Names are written as WordPress writes them, with the markup's characters escaped. The
        // youth folder with the book is 20; its name is markup too.
        for (qsizetype i = 0; i < categories.size(); ++i) {
            // toObject() returns a copy, so the changed category has to be written back into the
            // array.
            QJsonObject category = categories[i].toObject();
            if (category.value(QStringLiteral("id")).toInteger() == 20) {
                category.insert(QStringLiteral("name"), markup.escaped(QStringLiteral("folder-youth")));
                categories[i] = category;
            }
        }
        // Title and summary are names that become escaped markup here; the content is inserted as
        // it is, so a caller has to escape the names within it.
        const auto post = [&](const QString &slug, qint64 category, const QString &title, const QString &summary,
                              const QString &content) {
            return QJsonObject { { QStringLiteral("slug"), slug },
                { QStringLiteral("title"), rendered(markup.escaped(title)) },
                { QStringLiteral("excerpt"),
                    rendered(QStringLiteral("<p>") + markup.escaped(summary) + QStringLiteral("</p>")) },
                { QStringLiteral("content"), rendered(content) },
                { QStringLiteral("link"), QStringLiteral("https://%1/%2/").arg(host, slug) },
                { QStringLiteral("categories"), QJsonArray { category } } };
        };
        // The tracks start at 0 and 60000 ms, inside the length of 300000 ms. The second recording
        // stands outside the player block, which gives the page two recordings to choose from.
        // Escaping also turns quotes into entities, so the markup's own quotes cannot end the
        // aria-label attributes.
        const QString album
            = QStringLiteral("<div class=\"qf-album-player\" data-qf-duration-ms=\"300000\">"
                             "<audio src=\"https://%1/audio/eins.mp3\" aria-label=\"%2\"></audio>"
                             "<ol><li data-qf-track-ms=\"0\">%3</li><li data-qf-track-ms=\"60000\">%4</li></ol></div>"
                             "<audio src=\"https://%1/audio/zwei.mp3\" aria-label=\"%5\"></audio>")
                  .arg(host, markup.escaped(QStringLiteral("audio-one")), markup.escaped(QStringLiteral("track-one")),
                      markup.escaped(QStringLiteral("track-two")), markup.escaped(QStringLiteral("audio-two")));
        const QJsonArray posts {
            post(QStringLiteral("album"), 15, QStringLiteral("album-title"), QStringLiteral("album-summary"), album),
            post(QStringLiteral("buch"), 20, QStringLiteral("story-title"), QStringLiteral("story-summary"),
                QStringLiteral("<a href=\"https://%1/books/buch.epub\">Buch</a>"
                               "<audio src=\"https://%1/audio/buch.mp3\" aria-label=\"%2\"></audio>"
                               "<audio src=\"https://%1/audio/buch-2.mp3\" aria-label=\"%3\"></audio>")
                    .arg(host, markup.escaped(QStringLiteral("story-audio")),
                        markup.escaped(QStringLiteral("story-audio-two")))),
            post(QStringLiteral("ohne-buch"), 20, QStringLiteral("plain-title"), QStringLiteral("plain-summary"),
                QStringLiteral("<p>Nur Text.</p>")),
        };
        fixture::servePages(m_site, "categories", { fixture::page(categories) });
        fixture::servePages(m_site, "posts", { fixture::page(posts) });
    }

    // A book whose chapter headings, and so the chapter titles, are markup.
    [[nodiscard]] QByteArray book() const
    {
        // The headings are escaped, so their parsed text is the markup. Written raw, they would
        // put real picture elements into the chapter and the titles would be just the bold names.
        testsupport::EpubFixture fixture;
        fixture.chapter(QStringLiteral("ch1"),
            QStringLiteral("<h1>%1</h1><p>Erster Absatz.</p>").arg(m_markup->escaped(QStringLiteral("chapter-one"))));
        fixture.chapter(QStringLiteral("ch2"),
            QStringLiteral("<h1>%1</h1><p>Zweiter Absatz.</p>").arg(m_markup->escaped(QStringLiteral("chapter-two"))));
        return fixture.build();
    }

    // Arguments and results of a QML function travel as QVariant, so the enum is sent as an int
    // and the page is unpacked from the result. A null page fails the check, but QVERIFY returns
    // only from this helper and the calling test goes on.
    static void openSection(QQuickItem *pages, CatalogSection section)
    {
        QVariant page;
        QMetaObject::invokeMethod(
            pages, "openSection", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QVariant::fromValue(int(section))));
        QVERIFY(page.value<QQuickItem *>());
    }

    static bool visible(const QmlScene &scene, const QString &objectName)
    {
        return !scene.findAll(objectName).isEmpty();
    }

    // Calls the script's function with the shell's page stack.
    static void onStack(QmlScene &scene, const QString &function)
    {
        // The script must be a function in parentheses, which evaluates to the function itself and
        // can then be called. In "(function(stack) { stack.pop(null) })" the stack is the wrapped
        // page view, and pop(null) goes back to its first page.
        QJSValue call = scene.engine().evaluate(function);
        call.call({ scene.engine().newQObject(scene.find(QStringLiteral("shell-pages"))) });
    }

    // Clicks the visible item of that name once the page transitions have ended.
    static bool clickWhenSettled(QmlScene &scene, const QString &objectName)
    {
        // During a transition the old and the new page can both be on screen and moving, so a
        // click could miss or land on the wrong one. If the view is still busy or the item still
        // absent after 5 seconds, the result is false and nothing is clicked.
        QQuickItem *pages = scene.find(QStringLiteral("shell-pages"));
        if (!QTest::qWaitFor([&] { return !pages->property("busy").toBool() && visible(scene, objectName); }, 5000))
            return false;
        return scene.click(scene.findAll(objectName).constFirst());
    }

    // isVisible() is also false when an ancestor is hidden, so texts on covered pages that the
    // stack has hidden do not count.
    static bool showsName(QmlScene &scene, const QString &name)
    {
        bool found = false;
        walk(scene.window().contentItem(), [&](QQuickItem *item) {
            found = found
                || (item->isVisible() && isTextItem(item)
                    && Markup::namesIn(item->property("text").toString()).contains(name));
        });
        return found;
    }

    // Popups are drawn in an overlay below the same content item, so the ordinary search reaches
    // them. It cannot tell a popup from the page behind it, so it suits only names that the page
    // does not show itself.
    static bool popupShows(QmlScene &scene, const QString &name) { return showsName(scene, name); }

    // Visits a parent before its children and includes hidden items; the visitor decides whether
    // visibility matters.
    template <typename Visit> static void walk(QQuickItem *item, const Visit &visit)
    {
        visit(item);
        for (QQuickItem *child : item->childItems())
            walk(child, visit);
    }

    // Every text of the app's QML is plain text, and so is every text that shows markup,
    // wherever it was declared. The names on screen are collected.
    void inspect(QmlScene &scene, const QString &screen)
    {
        // Two frames give pending bindings and layout time to reach the items before their
        // properties are read.
        QVERIFY(scene.waitForFrames(2));
        walk(scene.window().contentItem(), [&](QQuickItem *item) {
            if (!isTextItem(item))
                return;
            const QString text = item->property("text").toString();
            const QStringList names = Markup::namesIn(text);
            // 0 is Text.PlainText. A TextInput has no textFormat property; the missing value
            // converts to 0, which fits, as that type shows plain text only.
            const bool plain = item->property("textFormat").toInt() == 0;
            // The legal page's body is the app's own text, escaped and laid out as rich text.
            const bool ownRichText = item->objectName() == u"legalBody";
            // An app label left on AutoText is reported even when it says only "Start", while a
            // label inside one of Qt's controls is reported only if it holds markup. legalBody may
            // be rich text, but not once a name from the markup turns up in it.
            if (!plain && (!names.isEmpty() || (isAppItem(item) && !ownRichText)))
                m_wrongFormat.append(
                    QStringLiteral("%1: %2 declared in %3 shows \"%4\" as format %5")
                        .arg(screen, QString::fromLatin1(item->metaObject()->className()),
                            qmlContext(item) ? qmlContext(item)->baseUrl().toString() : QStringLiteral("C++"),
                            text.left(60), QString::number(item->property("textFormat").toInt())));
            // Hidden texts have their format checked too, but only visible ones count as shown.
            if (item->isVisible())
                for (const QString &name : names)
                    m_seen.insert(name);
        });
    }

    [[nodiscard]] int pictureRequests() const
    {
        // The closing slash matters: /m/album-title.png is counted, while the manifest at
        // /markup/app/windows/latest.json is not.
        int count = 0;
        for (const FakeRequest &request : m_site.requests())
            count += request.path.startsWith("/m/") ? 1 : 0;
        return count;
    }

    FakeSite m_site { FakeSite::Transport::tls };
    FakeSite m_plain;
    // Removes the folder and the picture in it when the test object is destroyed, so m_secret
    // stays valid through all the tests.
    QTemporaryDir m_folder;
    QString m_secret;
    std::unique_ptr<Markup> m_markup;
    // Collected rather than failed on the spot, so one run reports the offending texts of all the
    // screens it visited.
    QStringList m_wrongFormat;
    QSet<QString> m_seen;
};

QTEST_MAIN(TestUntrustedText)
#include "tst_untrusted_text.moc"
