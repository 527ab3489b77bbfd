/*
 * Drives the search page in the real LibraryShell.qml as a user would, with clicks and key events,
 * over a catalog served by a FakeSite and with playback on a fake player. ShellWorld sets this up
 * in a fixed order: site, posts, app state, first refresh, then the scene. The tests find items by
 * objectName, read their properties and the accessible names, and follow the page stack by its
 * depth. Pages, focus and results change over several frames, so checks after such steps mostly
 * use the QTRY_ forms.
 */
#include "assets.h"
#include "audio_view_support.h"
#include "build_settings.h"
#include "fake_site.h"
#include "qml_scene.h"
#include "screens_site.h"
#include "story.h"
#include "task_runner.h"
#include "test_app_state.h"
#include "wordpress_fixture.h"

#include <QAccessible>
#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <qcorofuture.h>

#include <memory>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// The path has to begin with a slash. The host comes from the build settings, so that audio
// addresses in the posts equal those the tests look up and expect in play calls.
QString site(const QString &path)
{
    return u"https://"_s + BuildSettings::catalogHost() + path;
}

// A post of the screens' site with a title of its own and, when given, an album with tracks
// ("title@seconds").
QJsonObject post(const QString &slug, const QString &title, QList<qint64> categories, const QString &summary,
    const QStringList &tracks = {}, bool book = false)
{
    // sitePost makes the post; the title is then replaced, and content is touched only for posts
    // with tracks.
    QJsonObject made = sitePost(SitePost { slug, std::move(categories), summary, false, book });
    made.insert(u"title"_s, QJsonObject { { u"rendered"_s, title } });
    if (!tracks.isEmpty()) {
        QString items;
        for (const QString &track : tracks) {
            // "Leuchtfeuer am Deich@181" gives the title and 181 seconds, written as 181000 ms.
            // The part after the @ is read without a check, so each entry needs one, and a title
            // must not contain another.
            const QStringList parts = track.split(u'@');
            items += u"<li class=\"qf-track\" data-qf-track-ms=\"%1\">%2</li>"_s.arg(parts[1].toLongLong() * 1000)
                         .arg(parts[0]);
        }
        QString content = made[u"content"_s][u"rendered"_s].toString();
        // The player is added after the content sitePost made, which stays in front. Both values
        // go into one arg() call, so a percent sign in a track title is not taken for a
        // placeholder.
        content += u"<div class=\"qf-album-player\" data-qf-duration-ms=\"1800000\"><audio src=\"%1\"></audio>"
                   "<ol class=\"qf-tracks\">%2</ol></div>"_s.arg(site(u"/audio/%1.mp3"_s.arg(slug)), items);
        made.insert(u"content"_s, QJsonObject { { u"rendered"_s, content } });
    }
    return made;
}

// The words are chosen for the queries below: "leucht" is in one title and in one track of another
// story, "Brücke" and "fett" are in one title each. Changing a text here changes the expected
// counts. The last title is escaped, as WordPress delivers rendered titles.
QJsonArray firstPosts()
{
    return QJsonArray {
        post(u"leuchtturm"_s, u"Der Leuchtturm von Hallig Nord"_s, { 2 }, u"Eine Nacht am Meer."_s, {}, false),
        post(u"nachtmusik"_s, u"Nachtmusik"_s, { 10 }, u"Lieder für lange Abende."_s,
            { u"Auftakt@0"_s, u"Leuchtfeuer am Deich@181"_s, u"Ausklang@402"_s }),
        // One of the app's own books, which brings its picture.
        post(builtInStories().constFirst().slug, u"Die Brücke am Fluss"_s, { 20 }, u"Ein Buch für junge Leser."_s, {},
            true),
        post(u"markup"_s, u"Tag &lt;b&gt;fett&lt;/b&gt; &amp; Nacht"_s, { 3 }, u"Mit Zeichen."_s),
    };
}

// The shell over the catalog of a FakeSite, the playback on a fake player.
class ShellWorld
{
public:
    // The posts are served before the first refresh, and the refresh ends before the shell is
    // loaded, so the QML starts with a filled catalog. qFatal is used because a constructor has no
    // result by which a test could see the failure.
    ShellWorld()
    {
        FakeSite::trustTestCaOnly();
        if (!m_site.start())
            qFatal("FakeSite does not start");
        serve(firstPosts());
        m_app = std::make_unique<TestAppState>(std::nullopt, m_site.url(u"/wp-json/wp/v2/"_s));
        refresh();
        m_scene = std::make_unique<QmlScene>(QSize(1100, 800));
        if (!m_scene->load(QUrl(u"qrc:/Quillfen/Screens/LibraryShell.qml"_s)))
            qFatal("The shell does not load: %s", qPrintable(m_scene->errors()));
        m_scene->waitForFrames(2);
    }

    // Replaces what the site answers from now on. The app keeps its catalog until refresh() is
    // called.
    void serve(const QJsonArray &posts)
    {
        fixture::servePages(m_site, "categories", { fixture::page(screensCategories()) });
        fixture::servePages(m_site, "posts", { fixture::page(posts) });
    }
    bool refresh()
    {
        // The lambda turns the QFuture into a task, which is what runTask takes. It captures
        // nothing and gets the future by value, so the coroutine keeps its own copy while it is
        // suspended.
        return runTask(
            [](QFuture<bool> done) -> QCoro::Task<bool> { co_return co_await done; }(m_app->catalog().refresh()));
    }

    QmlScene &scene() { return *m_scene; }
    TestAppState &app() { return *m_app; }
    // Can be null as long as nothing was played, so tests check the pointer before they read the
    // calls.
    FakeAudioPlayer *player() const { return m_players.player(); }

    QObject *pages() const { return m_scene->find(u"shell-pages"_s); }
    // 1 is the shell's first page alone, 2 has the search page on top, and 3 a page opened from a
    // result.
    int depth() const { return pages()->property("depth").toInt(); }
    QQuickItem *topPage() const { return pages()->property("currentItem").value<QQuickItem *>(); }
    QQuickItem *focused() const { return m_scene->window().activeFocusItem(); }
    // Looked up anew each time, because the field comes and goes with its page. It is null while
    // no search page is open.
    QQuickItem *field() const { return m_scene->find(u"search-field"_s); }
    QString fieldText() const { return field() ? field()->property("text").toString() : QString(); }
    // A hidden line reads as an empty string, just like one without text, so a test sees what the
    // user sees.
    QString status() const
    {
        QQuickItem *line = m_scene->find(u"search-status"_s);
        return line && line->isVisible() ? line->property("text").toString() : QString();
    }

    void type(const QString &text)
    {
        // Latin-1 keys have the code of their upper case letter ('/' is Qt::Key_Slash).
        for (const QChar c : text) {
            // For "ü" the upper case letter is U+00DC, which is Qt::Key_Udiaeresis. The event
            // carries the letter itself as its text, so the field gets it in the case in which it
            // was written.
            const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, &m_scene->window(), key, QString(c), Qt::NoModifier);
        }
        m_scene->waitForFrames(1);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // For keys that act and do not write. The one frame lets bindings settle, but a page
        // change can take longer, so callers wait for the depth or the focus with a QTRY_ check.
        QTest::keyClick(&m_scene->window(), key, modifiers);
        m_scene->waitForFrames(1);
    }

private:
    // Members are destroyed in reverse order: the scene goes first, then the state it shows, then
    // the site and at last the fake players. The player scope stands first so that it is in place
    // before the app state is made.
    FakePlayerFactoryScope m_players;
    FakeSite m_site { FakeSite::Transport::tls };
    std::unique_ptr<TestAppState> m_app;
    std::unique_ptr<QmlScene> m_scene;
};

bool isOrInside(QQuickItem *item, QQuickItem *ancestor)
{
    // Follows the visual parents, since the focus may be on a part of a card and not on the card
    // itself. A null item, as when nothing has the focus, gives false.
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// The item with this objectName inside `ancestor`.
QQuickItem *inside(QmlScene &scene, QQuickItem *ancestor, const QString &name)
{
    // Cards repeat the names of their parts, such as "title" or "startTime", so a search by name
    // over the scene could return the part of another card. Null means that this card has no such
    // part.
    for (QQuickItem *candidate : scene.findAll(name)) {
        if (isOrInside(candidate, ancestor))
            return candidate;
    }
    return nullptr;
}

} // namespace

// Each test makes a ShellWorld of its own, so pages, query and playback start fresh. Shared
// between them are the asset reader and the temporary folder.
class TestSearchPageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the other slots, so the asset reader is there before the first
    // scene asks for a picture, and the folder is redirected before the first app state is made.
    void initTestCase()
    {
        setAssetReader(buildAssetReader());
        QVERIFY(m_data.isValid());
        qputenv("LOCALAPPDATA", m_data.path().toUtf8());
    }

    // A file put back into the bar after a start leads to its story's album page, built from
    // the catalog, though no page played it in this run.
    void theBarLeadsARestoredFileToItsAlbum()
    {
        ShellWorld world;
        Playback *playback = world.app().state().playback();
        const QVariant story = world.app().state().catalog()->storyWithAudio(QUrl(site(u"/audio/nachtmusik.mp3"_s)));
        QVERIFY(story.isValid());
        const CatalogStory album = story.value<CatalogStory>();
        PlaybackItem item { album.title, std::nullopt, album.audio.first(), album.image, album.audio, {} };
        playback->restore(item, 190'000, std::nullopt);
        QQuickItem *area = nullptr;
        // The assignment is inside the check so that the item is looked up again on each try; the
        // bar shows it some time after the restore.
        QTRY_VERIFY((area = world.scene().find(u"albumArea"_s)) && area->isVisible());
        QVERIFY(world.scene().click(area));
        QTRY_COMPARE(world.depth(), 2);
        QTRY_COMPARE(world.topPage()->property("title").toString(), u"Nachtmusik"_s);
        // Opening the album must not start it. The player is either not made yet or has received
        // no call.
        QVERIFY(!world.player() || world.player()->calls.isEmpty());
        // An address that belongs to no story gives an invalid QVariant, the case for which the
        // QVERIFY above guards value<CatalogStory>().
        QVERIFY(!world.app().state().catalog()->storyWithAudio(QUrl(site(u"/audio/nirgends.mp3"_s))).isValid());
    }

    void opensFromHeaderAndKeys();
    void typeMoveAndOpenTrack();
    void bookOpensStoryPage();
    void nothingFound();
    void refreshKeepsQuery();
    void catalogTextStaysText();

private:
    QTemporaryDir m_data;
};

void TestSearchPageView::opensFromHeaderAndKeys()
{
    ShellWorld world;
    QQuickItem *button = world.scene().find(u"search-button"_s);
    QVERIFY(button);
    // Checks what a screen reader is told, which for a button without visible text is the only
    // name it has.
    QAccessibleInterface *named = QAccessible::queryAccessibleInterface(button);
    QVERIFY(named);
    QCOMPARE(named->text(QAccessible::Name), u"Suchen"_s);
    QCOMPARE(named->role(), QAccessible::Button);

    // The header's button: the page on the shell's stack, the field with the focus.
    QVERIFY(world.scene().click(button));
    QTRY_COMPARE(world.depth(), 2);
    QCOMPARE(world.topPage()->objectName(), u"search-page"_s);
    QTRY_COMPARE(world.focused(), world.field());
    // Escape on an empty field closes the page.
    world.press(Qt::Key_Escape);
    QTRY_COMPARE(world.depth(), 1);

    // Ctrl+F opens it; "/" typed into the field is text and opens nothing more.
    world.press(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(world.depth(), 2);
    QTRY_COMPARE(world.focused(), world.field());
    // The slash is also the shell's shortcut for opening the search. Here it has to arrive as the
    // first character, with the depth still 2.
    world.type(u"/nacht"_s);
    QCOMPARE(world.fieldText(), u"/nacht"_s);
    QCOMPARE(world.depth(), 2);
    // Ctrl+F on the open page keeps it and gives the field the focus again.
    world.press(Qt::Key_Tab);
    // Makes sure that the focus really left the field, or the check after Ctrl+F would prove
    // nothing.
    QVERIFY(world.focused() != world.field());
    world.press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(world.depth(), 2);
    QTRY_COMPARE(world.focused(), world.field());
    // The first Escape clears the field, the second closes the page.
    world.press(Qt::Key_Escape);
    QCOMPARE(world.fieldText(), QString());
    QCOMPARE(world.depth(), 2);
    world.press(Qt::Key_Escape);
    QTRY_COMPARE(world.depth(), 1);

    // "/" anywhere else opens it too.
    world.press(Qt::Key_Slash);
    QTRY_COMPARE(world.depth(), 2);
    QTRY_COMPARE(world.focused(), world.field());
    // The slash that opened the page must not end up in the field as well.
    QCOMPARE(world.fieldText(), QString());
}

void TestSearchPageView::typeMoveAndOpenTrack()
{
    ShellWorld world;
    QVERIFY(world.scene().click(u"search-button"_s));
    QTRY_COMPARE(world.focused(), world.field());
    world.type(u"leucht"_s);
    // The title match before the track match.
    QTRY_COMPARE(world.status(), u"2 Treffer"_s);
    QQuickItem *status = world.scene().find(u"search-status"_s);
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(status);
    QVERIFY(readOut);
    // The alert role lets screen readers announce a new count while the focus stays in the field.
    // The field carries the same text as its description.
    QCOMPARE(readOut->role(), QAccessible::AlertMessage);
    QCOMPARE(readOut->text(QAccessible::Name), u"2 Treffer"_s);
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(world.field());
    QCOMPARE(field->text(QAccessible::Name), u"Suchen"_s);
    QCOMPARE(field->text(QAccessible::Description), u"2 Treffer"_s);

    QQuickItem *titleCard = world.scene().find(u"result-leuchtturm"_s);
    // A track result adds two numbers, counted from 0, to the slug: the audio file and the track.
    // 0-1 is the second track of the first file.
    QQuickItem *trackCard = world.scene().find(u"result-nachtmusik-0-1"_s);
    QVERIFY(titleCard && trackCard);
    QVERIFY(titleCard->y() < trackCard->y());
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(trackCard);
    QCOMPARE(card->text(QAccessible::Name), u"Nachtmusik, Musik › Filmmusik, Track Leuchtfeuer am Deich, 3:01"_s);
    QCOMPARE(inside(world.scene(), trackCard, u"startTime"_s)->property("text").toString(), u"3:01"_s);
    QVERIFY(!inside(world.scene(), titleCard, u"startTime"_s));
    world.scene().screenshot(u"search_results"_s);

    // Down into the results, down to the track, up and up again to the field.
    world.press(Qt::Key_Down);
    QTRY_VERIFY(isOrInside(world.focused(), titleCard));
    world.press(Qt::Key_Down);
    QTRY_VERIFY(isOrInside(world.focused(), trackCard));
    world.press(Qt::Key_Up);
    QTRY_VERIFY(isOrInside(world.focused(), titleCard));
    world.press(Qt::Key_Up);
    QTRY_COMPARE(world.focused(), world.field());
    // Tab leads into the results as well.
    world.press(Qt::Key_Tab);
    QTRY_VERIFY(isOrInside(world.focused(), titleCard));
    world.press(Qt::Key_Down);
    QTRY_VERIFY(isOrInside(world.focused(), trackCard));
    world.scene().screenshot(u"search_keyboard"_s);

    // Enter on the track: the album page, its file started at the track.
    world.press(Qt::Key_Return);
    // The search page stays on the stack below the album page, which is why the query can still be
    // there on the way back.
    QTRY_COMPARE(world.depth(), 3);
    QCOMPARE(world.topPage()->property("story").value<CatalogStory>().slug, u"nachtmusik"_s);
    QTRY_VERIFY(world.player() && !world.player()->calls.isEmpty());
    // The first call has to start at the track directly, not at 0 with a jump afterwards. The 181
    // seconds of the track are 181000 ms, and the player counts in microseconds, so 181000 * 1000.
    QCOMPARE(
        world.player()->calls.constFirst(), FakeAudioPlayer::playCall(site(u"/audio/nachtmusik.mp3"_s), 181'000'000));
    Playback &playback = *world.app().state().playback();
    QTRY_COMPARE(playback.state(), AudioPlayerState::playing);
    QCOMPARE(playback.current()->albumTitle, u"Nachtmusik"_s);
    world.scene().screenshot(u"search_opened_track"_s);

    // Back on the search page the query is still there, the focus on the card it opened.
    world.press(Qt::Key_Escape);
    QTRY_COMPARE(world.depth(), 2);
    QCOMPARE(world.fieldText(), u"leucht"_s);
    // The card is looked up again by name, since the pointer from before need not be valid after
    // the page change.
    QTRY_VERIFY(isOrInside(world.focused(), world.scene().find(u"result-nachtmusik-0-1"_s)));

    // The now-playing bar leads back to the album, built anew from its story.
    QVERIFY(world.scene().click(u"albumArea"_s));
    QTRY_COMPARE(world.depth(), 3);
    QCOMPARE(world.topPage()->property("story").value<CatalogStory>().slug, u"nachtmusik"_s);
}

void TestSearchPageView::bookOpensStoryPage()
{
    ShellWorld world;
    world.press(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(world.focused(), world.field());
    // Typed without the umlaut: "ue" has to find the "ü" of the title.
    world.type(u"bruecke"_s);
    QTRY_COMPARE(world.status(), u"1 Treffer"_s);
    QQuickItem *card = world.scene().find(u"result-"_s + builtInStories().constFirst().slug);
    QVERIFY(card);
    // Pictures load in the background, hence the wait. The post has no picture of its own in this
    // test's data, so what gets ready is the one from the app's book.
    QTRY_COMPARE(inside(world.scene(), card, u"picture"_s)->property("status").toInt(), 1 /* Image.Ready */);
    world.scene().screenshot(u"search_book"_s);
    world.press(Qt::Key_Down);
    // Qt::Key_Enter is the key on the number pad, while the track test uses Qt::Key_Return. Both
    // have to open the card.
    world.press(Qt::Key_Enter);
    QTRY_COMPARE(world.depth(), 3);
    QCOMPARE(world.topPage()->property("backLabel").toString(), u"Suche"_s);
    QVERIFY(world.scene().find(u"readBook"_s));
    QVERIFY(!world.player() || world.player()->calls.isEmpty());
}

void TestSearchPageView::nothingFound()
{
    ShellWorld world;
    world.press(Qt::Key_Slash);
    QTRY_COMPARE(world.focused(), world.field());
    // "leucht" alone has two results, so an empty list shows that the second word is required too.
    world.type(u"leucht xyz"_s);
    QTRY_COMPARE(world.status(), u"Nichts gefunden für „leucht xyz“"_s);
    QCOMPARE(world.scene().find(u"search-results"_s)->property("count").toInt(), 0);
    world.scene().screenshot(u"search_nothing_found"_s);
    // Spaces only: neither results nor a message.
    world.press(Qt::Key_Escape);
    world.type(u"   "_s);
    QCOMPARE(world.status(), QString());
}

void TestSearchPageView::refreshKeepsQuery()
{
    ShellWorld world;
    world.press(Qt::Key_Slash);
    QTRY_COMPARE(world.focused(), world.field());
    world.type(u"Brücke"_s);
    QTRY_COMPARE(world.status(), u"1 Treffer"_s);

    QJsonArray more = firstPosts();
    // "Brücke" is also the beginning of "Brückenlied", so the same query goes from 1 to 2 results
    // when the new catalog arrives.
    more.prepend(post(u"brueckenlied"_s, u"Brückenlied"_s, { 10 }, u"Ein Lied."_s));
    world.serve(more);
    QVERIFY(world.refresh());
    QTRY_COMPARE(world.status(), u"2 Treffer"_s);
    QCOMPARE(world.fieldText(), u"Brücke"_s);
    // The results were replaced under the user's hands; neither the text nor the focus may be lost
    // by it.
    QCOMPARE(world.focused(), world.field());
    QVERIFY(world.scene().find(u"result-brueckenlied"_s));
}

void TestSearchPageView::catalogTextStaysText()
{
    ShellWorld world;
    world.press(Qt::Key_Slash);
    QTRY_COMPARE(world.focused(), world.field());
    world.type(u"fett"_s);
    QTRY_COMPARE(world.status(), u"1 Treffer"_s);
    QQuickItem *card = world.scene().find(u"result-markup"_s);
    QVERIFY(card);
    // The accessible name begins with the title, and the part before the first comma is enough
    // here. It is plain text, so the entities of the post have to be decoded.
    QCOMPARE(QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name).section(u", "_s, 0, 0),
        u"Tag <b>fett</b> & Nacht"_s);
    // The title as styled text with the catalog's characters escaped.
    QQuickItem *title = inside(world.scene(), card, u"title"_s);
    QVERIFY(title);
    const QString markup = title->property("text").toString();
    // The title was decoded once from the post and has to be escaped again for styled text, so
    // that its own bold tags show as characters and just the highlight works as markup. The two
    // checks leave out the colour between them, which this test does not fix.
    QVERIFY2(markup.startsWith(u"Tag &lt;b&gt;<b><font color=\""_s), qPrintable(markup));
    QVERIFY2(markup.endsWith(u"\">fett</font></b>&lt;/b&gt; &amp; Nacht"_s), qPrintable(markup));
}

QTEST_MAIN(TestSearchPageView)
#include "tst_search_page_view.moc"
