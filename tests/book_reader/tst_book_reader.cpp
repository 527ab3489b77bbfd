/*
 * Drives the book reader page as a user would: a real QML window gets clicks, keys and wheel
 * events, and the tests look at the page's items, its BookReaderState, the position file and the
 * accessibility tree. Before each test, init() builds a temporary folder, a local web site, the
 * book cache, the opener and the position store, and cleanup() takes them down in an order that
 * respects who points to whom. A test first puts a generated EPUB into the cache or on the site,
 * writes a saved position if it needs one, and only then pushes the page. Rows of the list and
 * paragraphs of the book are counted apart, because one long paragraph can be shown as several
 * rows.
 */
#include "accessible_paragraph.h"
#include "book_cache.h"
#include "book_opener.h"
#include "book_reader_state.h"
#include "diagnostic_capture.h"
#include "epub_fixture.h"
#include "fake_site.h"
#include "paragraph_text.h"
#include "qml_scene.h"
#include "story.h"
#include "task_runner.h"
#include "test_app_state.h"
#include "test_files.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;
using testsupport::EpubFixture;
using testsupport::runTask;

namespace {

const QByteArray bookPath("/buch.epub");
// A position that the books here never produce: there is no chapter "probe". Written over the
// position file, it shows whether the reader saves afterwards, because any save replaces it.
const ReadingPosition probe { QStringLiteral("probe"), 99 };
constexpr HttpLimits testLimits { 2s, 2s, 2s, 2s };

// The reader is pushed onto a page stack, as the story page does.
const char *stackQml = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

PageStack {
    function pushReader(properties) {
        const component = Qt.createComponent("qrc:/Quillfen/Books/BookReader.qml")
        if (component.status !== Component.Ready)
            console.warn(component.errorString())
        return push(component, properties, StackView.Immediate)
    }
    function closeReader() {
        pop(StackView.Immediate)
    }

    initialItem: Item {}
}
)";

// The numbers make each paragraph's text unique within a book. The accessibility tests rely on the
// exact sentences, so a change of wording has to be made there too.
QString paragraphText(int chapter, int paragraph)
{
    return QStringLiteral("<p>Kapitel %1, Absatz %2. Der Wind strich über die Dünen, und die Möwen riefen über dem "
                          "Wasser, während am Horizont ein Schiff langsam kleiner wurde. Niemand an Bord ahnte, "
                          "was die Nacht bringen würde.</p>")
        .arg(chapter)
        .arg(paragraph);
}

QByteArray pictureBytes(int width, int height)
{
    // A new QImage holds undefined pixels, so the gradient has to fill the whole picture before
    // anything else is drawn.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(0x1d, 0x35, 0x57));
    sky.setColorAt(0.6, QColor(0xe0, 0x8e, 0x5a));
    sky.setColorAt(1, QColor(0x25, 0x4e, 0x70));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xf2, 0xe8, 0xd5));
    painter.setPen(Qt::NoPen);
    // Sizes are fractions of the picture. At 1000 by 460 the tower stands on y = 391, is 100 wide
    // at its foot, and ends at y = 138 below its lamp.
    QPainterPath tower;
    tower.moveTo(width * 0.46, height * 0.85);
    tower.lineTo(width * 0.49, height * 0.3);
    tower.lineTo(width * 0.53, height * 0.3);
    tower.lineTo(width * 0.56, height * 0.85);
    painter.drawPath(tower);
    painter.setBrush(QColor(0xff, 0xd8, 0x6b));
    painter.drawEllipse(QPointF(width * 0.51, height * 0.26), width * 0.025, width * 0.025);
    painter.setBrush(QColor(0x16, 0x2a, 0x3d));
    painter.drawRect(QRectF(0, height * 0.85, width, height * 0.15));
    // Painting has to end before the image is encoded.
    painter.end();
    return testsupport::encodedImage(image);
}

// A book of `chapters` chapters with `paragraphs` paragraphs each; the first chapter opens
// with a heading and holds a picture wider than the column.
QByteArray bookOf(int chapters, int paragraphs)
{
    EpubFixture fixture;
    fixture.resource(QStringLiteral("pic"), QStringLiteral("images/leuchtturm.png"), QStringLiteral("image/png"),
        pictureBytes(1000, 460));
    for (int c = 1; c <= chapters; ++c) {
        QString body = QStringLiteral("<h1>%1. Kapitel</h1>").arg(c);
        for (int p = 1; p < paragraphs; ++p) {
            body += paragraphText(c, p);
            // The picture comes after the heading and two texts, which makes it paragraph 3 of the
            // first chapter. A book of fewer than three paragraphs gets none.
            if (c == 1 && p == 2)
                body += QStringLiteral(
                    "<p><img src=\"../images/leuchtturm.png\" alt=\"Ein Leuchtturm in der Dämmerung\"/></p>");
        }
        fixture.chapter(QStringLiteral("ch%1").arg(c), body);
    }
    return fixture.build();
}

} // namespace

// Members are rebuilt for each test, and for each row of a data-driven one, so no saved position,
// cached book or request count passes from one to the next. The helpers above the slots find items
// by object name, so renaming one in QML breaks the tests that look for it.
class TestBookReader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<BookCache> m_cache;
    std::unique_ptr<BookOpener> m_loader;
    // Shared with the store object handed to the page. The tests read positions through the same
    // object the page saves with.
    std::shared_ptr<ReadingProgress> m_store;
    std::unique_ptr<ReadingProgressStore> m_progress;
    std::unique_ptr<testsupport::QmlScene> m_scene;
    // Points into the scene, as does the window below, and owns nothing; both are cleared when the
    // scene goes.
    QQuickItem *m_stack = nullptr;
    QQuickWindow *m_window = nullptr;

    // The file name is the book's key, "buch", the same path that the stores of the app derive
    // from a story's slug.
    QString positionFile() const { return m_root->path() + QStringLiteral("/Lesestand/buch.json"); }

    // Has to be called before a page is pushed: the page gets a plain pointer to m_progress, and a
    // second call here destroys the object behind it.
    void useStore(const QString &file)
    {
        m_store = std::make_shared<ReadingProgress>(file);
        m_progress = std::make_unique<ReadingProgressStore>(m_store);
    }

    void serveBook(const QByteArray &book) { m_site->serve(bookPath, FakeResponse::ok(book, "application/epub+zip")); }

    // Puts the book where the cache finds it, so that it opens without a request.
    void cacheBook(const QByteArray &book) { QVERIFY(testsupport::writeTestFile(m_cache->fileFor("buch"), book)); }

    // Writes the file directly, past the store, so an open page learns nothing of it. That is how
    // a test plants a saved position, or the probe after opening.
    void writePosition(const ReadingPosition &position)
    {
        QVERIFY(testsupport::writeTestFile(positionFile(), ReadingProgress::encode(position)));
    }

    // Goes through the store rather than the file, so saves that are already queued come before
    // this read.
    std::optional<ReadingPosition> storedPosition() { return runTask(m_store->read()); }

    QQuickItem *pushReader(const QString &startChapter = QStringLiteral("ch1"))
    {
        // Loader and progress go in as plain pointers and stay with the test, so pages have to be
        // gone before these objects are. The start chapter counts only as long as no position is
        // saved.
        const QVariantMap properties {
            { QStringLiteral("title"), QStringLiteral("Der Leuchtturm") },
            { QStringLiteral("loader"), QVariant::fromValue(m_loader.get()) },
            { QStringLiteral("startChapter"), startChapter },
            { QStringLiteral("progress"), QVariant::fromValue(m_progress.get()) },
        };
        QVariant page;
        // The QML function hands back the page it pushed. The cast gives null if there was none,
        // and stateOf() and child() accept that.
        QMetaObject::invokeMethod(
            m_stack, "pushReader", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QVariant(properties)));
        return qobject_cast<QQuickItem *>(page.value<QObject *>());
    }

    void closeReader() { QMetaObject::invokeMethod(m_stack, "closeReader"); }

    // A null page gives a null state, so a test can check one pointer after opening.
    static BookReaderState *stateOf(QQuickItem *page)
    {
        return page ? page->property("readerState").value<BookReaderState *>() : nullptr;
    }

    // Searches the page's object tree at any depth by object name, and gives null for a null page
    // as well as for an unknown name.
    static QQuickItem *child(QQuickItem *page, const char *name)
    {
        return page ? page->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }

    // The page once its reading view shows.
    QQuickItem *openedReader(const QString &startChapter = QStringLiteral("ch1"))
    {
        QQuickItem *page = pushReader(startChapter);
        BookReaderState *state = stateOf(page);
        if (!state)
            return nullptr;
        // Both are awaited, since list() gives null as long as the item doesn't exist. When the
        // ten seconds run out the caller gets null, which is why tests check the page right after
        // opening.
        if (!QTest::qWaitFor([&] { return state->readingShown() && list(page); }, 10000))
            return nullptr;
        settle();
        return page;
    }

    // The first visible item below `root` in the visual tree that `matches`.
    template <typename Matches> static QQuickItem *findItem(QQuickItem *root, Matches matches)
    {
        // Depth first, with each item tested before its children. The root itself is never tested.
        for (QQuickItem *item : root->childItems()) {
            // An item inside a hidden one is hidden too, so the whole branch can be skipped. A
            // closed popup or a tooltip that is gone is therefore not found.
            if (!item->isVisible())
                continue;
            if (matches(item))
                return item;
            if (QQuickItem *found = findItem(item, matches))
                return found;
        }
        return nullptr;
    }

    static QQuickItem *list(QQuickItem *page) { return child(page, "paragraphList"); }

    // The delegates the list has made, by paragraph index.
    static QMap<int, QQuickItem *> delegates(QQuickItem *listView)
    {
        // Rows that belong to the same paragraph share one key, and the one inserted last stays.
        // Use rows() where the pieces of a long paragraph matter.
        QMap<int, QQuickItem *> items;
        auto *content = listView->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *item : content->childItems()) {
            const QVariant index = item->property("paragraphIndex");
            // The content item can have children that are no delegates; those have no
            // paragraphIndex and are passed over.
            if (index.isValid() && item->isVisible())
                items.insert(index.toInt(), item);
        }
        return items;
    }

    // Every row the list has made and shows, from the top.
    static QList<QQuickItem *> rows(QQuickItem *listView)
    {
        QList<QQuickItem *> items;
        auto *content = listView->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *item : content->childItems()) {
            if (item->property("paragraphIndex").isValid() && item->isVisible())
                items.append(item);
        }
        // Child items come in no order that says where they stand, so they are sorted by their
        // place in the list.
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        return items;
    }

    // What reads out the book below `node` in the accessibility tree, in tree order.
    static void collectReadOut(QAccessibleInterface *node, QList<QAccessibleInterface *> &found)
    {
        if (!node)
            return;
        // Nodes of other roles are not collected but still descended into, so the text is found
        // however deeply it is wrapped.
        const QAccessible::Role role = node->role();
        if (role == QAccessible::Paragraph || role == QAccessible::Heading || role == QAccessible::Graphic)
            found.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            collectReadOut(node->child(i), found);
    }

    // The paragraphs, headings and pictures of the page's text that a screen reader finds.
    static QList<QAccessibleInterface *> readOutNodes(QQuickItem *page)
    {
        QList<QAccessibleInterface *> found;
        // Starts at the list's host, so the title bar and the buttons of the page stay out of the
        // result.
        collectReadOut(QAccessible::queryAccessibleInterface(child(page, "paragraphListHost")), found);
        return found;
    }

    static QStringList namesOf(const QList<QAccessibleInterface *> &nodes)
    {
        QStringList names;
        for (QAccessibleInterface *node : nodes)
            names.append(node->text(QAccessible::Name));
        return names;
    }

    // The model's text of each row the list has made and shows, from the top.
    static QStringList shownRowTexts(QQuickItem *listView)
    {
        QStringList texts;
        for (QQuickItem *row : rows(listView)) {
            // A row without text is left out, so that the result can be compared with the names
            // read out by a screen reader.
            const QString text = row->property("plainText").toString();
            if (!text.isEmpty())
                texts.append(text);
        }
        return texts;
    }

    // The paragraph at the top of the viewport: the first item any part of which is in view.
    static int topParagraph(QQuickItem *listView)
    {
        // An item is in view when its bottom lies below the view's top and its top above the
        // view's bottom. A paragraph scrolled 70 % out at the top still counts, and that is the
        // one whose index is saved. Without any item in view the result is -1.
        const double top = listView->property("contentY").toDouble();
        int first = -1;
        for (auto [index, item] : delegates(listView).asKeyValueRange()) {
            if (item->y() + item->height() > top && item->y() < top + listView->height()
                && (first < 0 || index < first))
                first = index;
        }
        return first;
    }

    void settle()
    {
        // Gives the event loop 50 ms for bindings, layout and queued calls before a test looks at
        // the result.
        QTest::qWait(50);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Saved when the test run names a screenshot folder.
    void saveScreenshot(const QString &name)
    {
        // The picture is taken in any case, but an empty path counts as a failure only when a
        // folder was asked for.
        const QString path = m_scene->screenshot(name);
        if (qEnvironmentVariableIsSet("QUILLFEN_SCREENSHOT_DIR"))
            QVERIFY(!path.isEmpty());
    }

    // Gives window coordinates, as the mouse functions of Qt Test take them. The item has to be
    // inside the window for a click there to reach it.
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    void sendWheel(QQuickItem *target, int steps)
    {
        const QPoint at = centreOf(target);
        for (int i = 0; i < steps; ++i) {
            // One step is a notch of an ordinary wheel: 120 units of an eighth of a degree. A
            // negative value moves the view down the text.
            QWheelEvent wheel(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            // Sent straight to the window and handled before the call returns. The wait after it
            // lets the list move between two notches.
            QGuiApplication::sendEvent(m_window, &wheel);
            QTest::qWait(10);
        }
    }

private Q_SLOTS:
    void initTestCase() { }

    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_site = std::make_unique<FakeSite>();
        // The site has to listen before its address is asked for below.
        QVERIFY(m_site->start());
        m_cache = std::make_unique<BookCache>(m_root->path() + QStringLiteral("/E-Books"), testLimits);
        m_loader = std::make_unique<BookOpener>();
        m_loader->setCache(m_cache.get());
        // The key decides which cache file belongs to the book, so it has to match the one
        // cacheBook() writes to.
        m_loader->setKey(QStringLiteral("buch"));
        m_loader->setAddress(m_site->url(QString::fromLatin1(bookPath)).toString());
        useStore(positionFile());

        // The pixel and width checks further down are made for this window size, in which the
        // column of text is 700 wide.
        m_scene = std::make_unique<testsupport::QmlScene>(QSize(900, 700));
        m_stack = m_scene->loadText(stackQml);
        QVERIFY2(m_stack, qPrintable(m_scene->errors()));
        m_window = &m_scene->window();
        // Keys go to the active window only, so no test starts before it is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup()
    {
        // The scene goes first, because its pages hold plain pointers to the loader and the
        // progress store.
        m_scene.reset();
        m_stack = nullptr;
        m_window = nullptr;
        // Saves that the closed screens queued end before their folder goes.
        if (m_store)
            (void)runTask(m_store->read());
        // From here on users go before what they use: the opener before the cache it was given,
        // and the folder that holds the files last.
        m_progress.reset();
        m_store.reset();
        m_loader.reset();
        m_cache.reset();
        m_site.reset();
        m_root.reset();
    }

    void firstOpeningShowsItsProgress_data()
    {
        QTest::addColumn<bool>("lengthKnown");
        QTest::addRow("content length known: the ring fills") << true;
        QTest::addRow("no content length: it keeps spinning") << false;
    }
    void firstOpeningShowsItsProgress()
    {
        QFETCH(bool, lengthKnown);
        const QByteArray book = bookOf(2, 8);
        FakeResponse response;
        response.headers = { { "Content-Type", "application/epub+zip" } };
        // For this long there is no answer at all, which leaves time for frames that show the
        // download text with the spinner.
        response.headDelay = 400ms;
        // Rounded up so that there are never more than four pieces: 10 bytes give pieces of 3, 3,
        // 3 and 1, while rounding down would need five. The pause before each lets frames catch
        // the ring half full.
        const qsizetype quarter = (book.size() + 3) / 4;
        for (qsizetype offset = 0; offset < book.size(); offset += quarter)
            response.chunks.append({ book.mid(offset, quarter), 150ms });
        // Without a content length, the end of the connection is what tells the client that the
        // body is complete.
        if (!lengthKnown) {
            response.length = FakeResponse::Length::absent;
            response.ending = FakeResponse::Ending::close;
        }
        m_site->serve(bookPath, response);

        // What each frame showed: the loading text, the spinner, the ring, the reading view.
        struct Frame
        {
            QString text;
            bool spinning;
            bool filling;
            double fraction;
            bool reading;
        };
        QList<Frame> frames;
        QQuickItem *page = nullptr;
        // Connected before the page is pushed, because the very first frames are part of what is
        // checked. Frames without a page are passed over.
        connect(m_window, &QQuickWindow::frameSwapped, this, [&] {
            if (!page)
                return;
            BookReaderState *state = stateOf(page);
            QQuickItem *spinner = child(page, "spinner");
            QQuickItem *fraction = child(page, "fraction");
            // The spinner counts only if it is both visible and running; a stopped one would look
            // the same in its visibility alone.
            frames.append({ child(page, "loadingLabel")->property("text").toString(),
                spinner->isVisible() && spinner->property("running").toBool(), fraction->isVisible(),
                child(page, "progressRing")->property("value").toDouble(), state->readingShown() });
        });
        page = pushReader();
        BookReaderState *state = stateOf(page);
        QVERIFY(state);
        if (lengthKnown) {
            // The ring as it fills, for people to look at.
            QTRY_VERIFY_WITH_TIMEOUT(!state->downloadIndeterminate() || state->readingShown(), 10000);
            if (!state->readingShown())
                saveScreenshot(QStringLiteral("book_reader_loading"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(state->readingShown(), 10000);
        settle();
        // The handler refers to local variables of this test, so it must not run after they are
        // gone.
        disconnect(m_window, &QQuickWindow::frameSwapped, this, nullptr);

        // The order is checked rather than the timing: first the opening text, then the download
        // text, at last the reading view.
        QVERIFY(frames.size() >= 3);
        QCOMPARE(frames.constFirst().text, QStringLiteral("Buch wird geöffnet …"));
        QVERIFY(frames.constFirst().spinning);
        // How many frames show the opening text depends on the machine, so they are skipped up to
        // the first that shows something else.
        qsizetype i = 1;
        while (i < frames.size() && frames[i].text == QStringLiteral("Buch wird geöffnet …"))
            ++i;
        QVERIFY(i < frames.size());
        QCOMPARE(frames[i].text, QStringLiteral("E-Book wird heruntergeladen …"));
        QVERIFY(frames[i].spinning);
        QVERIFY(!frames[i].filling);

        // One frame with a value strictly between 0 and 1 proves that the ring filled gradually.
        // Without a known length no frame may look like that.
        const bool filled = std::any_of(frames.cbegin(), frames.cend(), [](const Frame &frame) {
            return !frame.reading && frame.filling && !frame.spinning && frame.fraction > 0 && frame.fraction < 1;
        });
        QCOMPARE(filled, lengthKnown);
        QVERIFY(frames.constLast().reading);
        // Opening and downloading took one request, with none beforehand to ask for the size.
        QCOMPARE(m_site->requestCount(bookPath), 1);

        // The reading view: the start chapter from its first paragraph, its top at the top.
        QCOMPARE(state->chapterId(), QStringLiteral("ch1"));
        QQuickItem *listView = list(page);
        QCOMPARE(topParagraph(listView), 0);
        // The first paragraph's top has to be exactly at the view's top, not merely in view.
        QCOMPARE(delegates(listView).value(0)->y(), listView->property("contentY").toDouble());
    }

    void reopeningLandsWhereTheLastScrollEnded()
    {
        // Served rather than put into the cache, so that the request count at the end shows
        // whether the second opening used the copy left by the first.
        serveBook(bookOf(3, 30));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        stateOf(page)->selectChapter(1);
        settle();
        QQuickItem *listView = list(page);
        QVERIFY(listView);

        // Only the lower part of paragraph 7 stays in view.
        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, 7), Q_ARG(int, 0 /* ListView.Beginning */));
        settle();
        QQuickItem *seventh = delegates(listView).value(7);
        QVERIFY(seventh);
        // Puts the view's top 70 % into the paragraph. Only the paragraph is saved and not the
        // place inside it.
        listView->setProperty("contentY", seventh->y() + seventh->height() * 0.7);
        settle();
        QCOMPARE(topParagraph(listView), 7);
        // Setting contentY is no gesture, so the end of the scroll is announced by hand.
        QMetaObject::invokeMethod(listView, "scrollEnded");
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({ "ch2", 7 }));

        closeReader();
        settle();
        // Closing must not replace the position with another one.
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({ "ch2", 7 }));

        page = openedReader();
        QVERIFY(page);
        // The page was pushed with "ch1" as its start chapter, so "ch2" can only come from the
        // saved position.
        QCOMPARE(stateOf(page)->chapterId(), QStringLiteral("ch2"));
        QCOMPARE(stateOf(page)->initialParagraph(), 7);
        listView = list(page);
        QCOMPARE(topParagraph(listView), 7);
        // The paragraph comes back with its top at the view's top, although it was left 70 %
        // further down.
        QCOMPARE(delegates(listView).value(7)->y(), listView->property("contentY").toDouble());
        QCOMPARE(child(page, "chapterBox")->property("currentIndex").toInt(), 1);
        // The second opening read the local copy.
        QCOMPARE(m_site->requestCount(bookPath), 1);
    }

    void everyScrollEndSaves_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("wheel") << "wheel";
        QTest::addRow("drag") << "drag";
        QTest::addRow("flick") << "flick";
        QTest::addRow("scroll bar") << "bar";
        QTest::addRow("page down") << "pagedown";
        QTest::addRow("down") << "down";
        QTest::addRow("space") << "space";
        QTest::addRow("end, then home") << "home";
    }
    void everyScrollEndSaves()
    {
        QFETCH(QString, how);
        cacheBook(bookOf(1, 60));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *listView = list(page);
        // The text has the focus from the start, so the keys below work without a click first.
        QCOMPARE(m_window->activeFocusItem(), child(page, "paragraphListHost"));
        // Home at the very start would move nothing, so this row goes to the end first.
        if (how == u"home") {
            QTest::keyClick(m_window, Qt::Key_End);
            settle();
            QVERIFY(topParagraph(listView) > 50);
        }
        // Planted after the End key, whose own save would otherwise be taken for the one under
        // test.
        writePosition(probe);
        QCOMPARE(storedPosition(), probe);

        const QPoint middle = centreOf(listView);
        if (how == u"wheel") {
            sendWheel(listView, 3);
        } else if (how == u"drag" || how == u"flick") {
            // The pointer covers twice the step in six moves: 80 pixels at 40 ms each for the
            // drag, 240 at 5 ms for the flick. The quick release leaves the list with speed, so it
            // goes on moving by itself.
            const int step = how == u"drag" ? 40 : 120;
            const int pause = how == u"drag" ? 40 : 5;
            QTest::mousePress(m_window, Qt::LeftButton, {}, middle);
            for (int i = 1; i <= 6; ++i)
                QTest::mouseMove(m_window, middle - QPoint(0, i * step / 3), pause);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, middle - QPoint(0, 2 * step), pause);
        } else if (how == u"bar") {
            QQuickItem *bar = child(page, "scrollBar");
            QVERIFY(bar);
            // Ten pixels below the bar's upper end, where the handle is while the list stands at
            // its start.
            const QPoint top = bar->mapToScene(QPointF(bar->width() / 2, 10)).toPoint();
            QTest::mouseMove(m_window, top);
            QTest::mousePress(m_window, Qt::LeftButton, {}, top);
            for (int i = 1; i <= 5; ++i)
                QTest::mouseMove(m_window, top + QPoint(0, i * 30), 20);
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, top + QPoint(0, 150), 20);
        } else if (how == u"pagedown") {
            QTest::keyClick(m_window, Qt::Key_PageDown);
        } else if (how == u"down") {
            QTest::keyClick(m_window, Qt::Key_Down);
        } else if (how == u"space") {
            QTest::keyClick(m_window, Qt::Key_Space);
        } else if (how == u"home") {
            QTest::keyClick(m_window, Qt::Key_Home);
        }
        // The scroll ends once the list has come to rest.
        QTRY_VERIFY_WITH_TIMEOUT(!listView->property("moving").toBool(), 5000);
        settle();
        const std::optional<ReadingPosition> stored = storedPosition();
        QVERIFY2(stored != probe, "the end of the scroll wrote nothing");
        // The expected paragraph is read from the view, since how far a gesture scrolls depends on
        // fonts and timing.
        QCOMPARE(stored, std::optional<ReadingPosition>({ "ch1", topParagraph(listView) }));
        // Home has to arrive at paragraph 0 and the others have to leave it. A single press of
        // Down may stay within the first paragraph, so it is held to neither.
        if (how == u"home")
            QCOMPARE(stored->paragraph, 0);
        else if (how != u"down")
            QVERIFY(stored->paragraph > 0);
    }

    void chapterButtons_data()
    {
        QTest::addColumn<int>("chapters");
        QTest::addRow("one chapter") << 1;
        QTest::addRow("two chapters") << 2;
        QTest::addRow("three chapters") << 3;
    }
    void chapterButtons()
    {
        QFETCH(int, chapters);
        cacheBook(bookOf(chapters, 4));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *previous = child(page, "previousButton");
        QQuickItem *next = child(page, "nextButton");
        // Screen readers hear a chevron that leads nowhere as unavailable.
        const auto readsDisabled
            = [](QQuickItem *button) { return QAccessible::queryAccessibleInterface(button)->state().disabled; };
        // Walks to the last chapter and checks both ends on the way. With two chapters, the first
        // has only "next" enabled and the second only "previous"; with one chapter both are
        // disabled and nothing is clicked.
        for (int shown = 0; shown < chapters; ++shown) {
            QCOMPARE(stateOf(page)->chapterIndex(), shown);
            QCOMPARE(previous->isEnabled(), shown > 0);
            QCOMPARE(next->isEnabled(), shown < chapters - 1);
            QCOMPARE(readsDisabled(previous), shown == 0);
            QCOMPARE(readsDisabled(next), shown == chapters - 1);
            if (shown < chapters - 1) {
                QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(next));
                settle();
                // The click leaves the keys with the new chapter's text.
                QCOMPARE(m_window->activeFocusItem(), child(page, "paragraphListHost"));
            }
        }
        // And back again with the other chevron.
        for (int shown = chapters - 1; shown > 0; --shown) {
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(previous));
            settle();
            QCOMPARE(stateOf(page)->chapterIndex(), shown - 1);
        }
        // The buttons show a sign, not words, so their accessible names have to say where they
        // lead.
        QCOMPARE(QAccessible::queryAccessibleInterface(previous)->text(QAccessible::Name),
            QStringLiteral("Vorheriges Kapitel"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(next)->text(QAccessible::Name), QStringLiteral("Nächstes Kapitel"));
    }

    void tooltipsNameTheChevrons()
    {
        cacheBook(bookOf(3, 4));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        // In the middle chapter both chevrons lead somewhere, so both tooltips can be tried.
        stateOf(page)->selectChapter(1);
        settle();
        const auto shownTip = [this](const QString &text) {
            // The search starts at the window's content, because popups are shown in the window's
            // overlay and not inside the page.
            return findItem(m_window->contentItem(), [&text](QQuickItem *item) {
                return item->inherits("QQuickText") && item->property("text").toString() == text;
            }) != nullptr;
        };
        QTest::mouseMove(m_window, centreOf(child(page, "nextButton")));
        QTRY_VERIFY(shownTip(QStringLiteral("Nächstes Kapitel")));
        QTest::mouseMove(m_window, centreOf(child(page, "previousButton")));
        QTRY_VERIFY(shownTip(QStringLiteral("Vorheriges Kapitel")));
        // Moving to the other button has to take the first tooltip away; two at once would be
        // confusing.
        QVERIFY(!shownTip(QStringLiteral("Nächstes Kapitel")));
    }

    void choosingAChapterSavesItsStartAtOnce()
    {
        cacheBook(bookOf(3, 20));
        // A position in another chapter, so that the save checked below differs from what was
        // there before.
        writePosition({ QStringLiteral("ch1"), 6 });
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *box = child(page, "chapterBox");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(box));
        QObject *popup = box->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *popupList = popup->property("contentItem").value<QQuickItem *>();
        QVERIFY(popupList);
        QQuickItem *third = nullptr;
        // The assignment is part of the condition on purpose: the entries are made while the popup
        // opens, so each try searches again until the third one exists.
        QTRY_VERIFY((third = findItem(popupList, [](QQuickItem *item) {
            return item->inherits("QQuickItemDelegate") && item->property("text").toString() == u"3. Kapitel";
        })) != nullptr);
        saveScreenshot(QStringLiteral("reader_chapter_list"));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(third));
        QTRY_COMPARE(stateOf(page)->chapterIndex(), 2);
        // Checked before any scrolling, so it is the choice itself that saved the chapter's start.
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({ "ch3", 0 }));
        settle();
        QCOMPARE(topParagraph(list(page)), 0);
        QCOMPARE(box->property("displayText").toString(), QStringLiteral("3. Kapitel"));
    }

    // After the mouse used the drop-down or a chevron, the reading keys reach the text again.
    void readingKeysReachTheTextAfterTheMouse()
    {
        cacheBook(bookOf(3, 40));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *box = child(page, "chapterBox");
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(box));
        QObject *popup = box->property("popup").value<QObject *>();
        QTRY_VERIFY(popup->property("opened").toBool());
        auto *popupList = popup->property("contentItem").value<QQuickItem *>();
        QQuickItem *second = nullptr;
        QTRY_VERIFY((second = findItem(popupList, [](QQuickItem *item) {
            return item->inherits("QQuickItemDelegate") && item->property("text").toString() == u"2. Kapitel";
        })) != nullptr);
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(second));
        QTRY_COMPARE(stateOf(page)->chapterIndex(), 1);
        // Closing can take a moment, and the focus goes back to the text only with it, so the keys
        // wait until the popup is gone.
        QTRY_VERIFY(!popup->property("visible").toBool());
        settle();
        QTRY_VERIFY(list(page)->property("activeFocus").toBool() || child(page, "paragraphListHost")->hasActiveFocus());

        // Down scrolls, it does not change the chapter; Space does not open the list.
        const double before = list(page)->property("contentY").toDouble();
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_PageDown);
        QTRY_VERIFY(list(page)->property("contentY").toDouble() > before);
        // A combo box that kept the focus would take the Down key as a choice of the next chapter.
        QCOMPARE(stateOf(page)->chapterIndex(), 1);
        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(!popup->property("opened").toBool());

        // A chevron pressed with the mouse leaves the keys with the new chapter's text.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(child(page, "nextButton")));
        QTRY_COMPARE(stateOf(page)->chapterIndex(), 2);
        settle();
        // Measured again, because the new chapter starts at its own place in the list.
        const double top = list(page)->property("contentY").toDouble();
        QTest::keyClick(m_window, Qt::Key_PageDown);
        QTRY_VERIFY(list(page)->property("contentY").toDouble() > top);
        QCOMPARE(stateOf(page)->chapterIndex(), 2);
    }

    void scrollingBackToTheSavedPlaceWritesNothing()
    {
        cacheBook(bookOf(1, 40));
        writePosition({ QStringLiteral("ch1"), 12 });
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *listView = list(page);
        QCOMPARE(topParagraph(listView), 12);
        // Replaces the file after the page has read it. The reader still takes paragraph 12 as
        // saved, so if it compares correctly the probe stays untouched.
        writePosition(probe);

        // Goes away to paragraph 20 and back. The end of the scroll is announced only after the
        // return, so paragraph 20 is never a resting place to be saved.
        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, 20), Q_ARG(int, 0 /* ListView.Beginning */));
        settle();
        QCOMPARE(topParagraph(listView), 20);
        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, 12), Q_ARG(int, 0 /* ListView.Beginning */));
        settle();
        QMetaObject::invokeMethod(listView, "scrollEnded");
        QCOMPARE(storedPosition(), probe);
    }

    void closingRightAfterOpening_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addRow("at the saved position: nothing written") << true;
        QTest::addRow("first opening: the chapter shown from its start") << false;
    }
    void closingRightAfterOpening()
    {
        QFETCH(bool, saved);
        cacheBook(bookOf(3, 20));
        // This chapter differs from the start chapter passed below, and the saved one wins.
        if (saved)
            writePosition({ QStringLiteral("ch3"), 5 });
        QQuickItem *page = openedReader(QStringLiteral("ch2"));
        QVERIFY(page);
        if (saved)
            writePosition(probe);
        // For a first opening the file must not exist yet, since opening alone saves nothing. The
        // check says nothing where a position was written beforehand.
        QVERIFY(!QFile::exists(positionFile()) || saved);
        closeReader();
        // Without a saved position, closing records the chapter on show from its start. With one,
        // nothing has changed since opening, so the probe survives.
        QCOMPARE(storedPosition(),
            saved ? std::optional<ReadingPosition>(probe) : std::optional<ReadingPosition>({ "ch2", 0 }));
    }

    void failedSaveShowsTheNoteUntilAGoodOne()
    {
        cacheBook(bookOf(2, 20));
        // A plain file stands where the store needs a folder, so nothing can be created below it
        // and each save fails.
        const QString blocker = m_root->path() + QStringLiteral("/blocked");
        QVERIFY(testsupport::writeTestFile(blocker, "kein Ordner"));
        useStore(blocker + QStringLiteral("/buch.json"));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *note = child(page, "progressNote");
        QVERIFY(!note->isVisible());

        // Any scroll that ends on another paragraph will do: it starts the save that has to fail.
        QTest::keyClick(m_window, Qt::Key_PageDown);
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->property("text").toString(),
            QStringLiteral("Der Lesestand konnte nicht gespeichert oder gelesen werden."));

        // With the file out of the way the folder can be created, and the next save succeeds
        // without a restart of the page.
        QVERIFY(QFile::remove(blocker));
        QTest::keyClick(m_window, Qt::Key_PageDown);
        QTRY_VERIFY(!note->isVisible());
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({ "ch1", topParagraph(list(page)) }));
    }

    void failedOpeningOffersARetry()
    {
        // Set up before the page is pushed, so that the message of the failed opening is caught.
        testsupport::DiagnosticCapture log;
        m_site->serve(bookPath, FakeResponse::withStatus(404));
        QQuickItem *page = pushReader();
        BookReaderState *state = stateOf(page);
        QTRY_VERIFY_WITH_TIMEOUT(state->failureShown(), 10000);
        settle();
        QQuickItem *failure = child(page, "failureView");
        QVERIFY(failure->isVisible());
        QVERIFY(!child(page, "loadingView")->isVisible());
        // One failure gives one message. The stack trace belongs to the same entry, as the check
        // for "#0" after a line break shows.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().constFirst().startsWith(
                     QStringLiteral("EPUB konnte nicht geöffnet werden: EPUB-Download: HTTP 404")),
            qPrintable(log.lines().constFirst()));
        QVERIFY(log.lines().constFirst().contains(QStringLiteral("\n#0 ")));
        saveScreenshot(QStringLiteral("book_reader_failure"));
        QQuickItem *retry = child(page, "retryButton");
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Erneut versuchen"));

        // Takes the place of the 404 answer, so the retry finds a good book at the same address.
        serveBook(bookOf(1, 5));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(retry));
        QTRY_VERIFY_WITH_TIMEOUT(state->readingShown(), 10000);
        // The failed try and the retry: one request each, none repeated in between.
        QCOMPARE(m_site->requestCount(bookPath), 2);
    }

    void chapterResourcesAreNeverFetched()
    {
        const QString remote = m_site->url(QStringLiteral("/")).toString();
        // Each way of naming an outside picture gets its own file name: an image element, inline
        // styles and the background attributes of a table and its cell. Every %1 is replaced by
        // the address of the test site, where a request would be counted.
        const QString chapter = QStringLiteral(
            "<h1>Fremde Bilder</h1>"
            "<p>Ein Bild aus dem Netz: <img src=\"%1remote.png\" alt=\"fern\"/></p>"
            "<p style=\"background-image: url(%1style.png)\">Hintergrund aus einer Angabe.</p>"
            "<table background=\"%1table.png\"><tr><td background=\"%1cell.png\">Zelle</td></tr></table>"
            "<div style=\"background: url('%1div.png')\"><p>Noch einer, mit <a href=\"%1link\">Verweis</a>.</p></div>")
                                    .arg(remote);
        EpubFixture fixture;
        // The style element is added for the book alone; the comparison below uses the chapter
        // without it.
        fixture.chapter(QStringLiteral("ch1"),
            chapter + QStringLiteral("<style>p { background: url(%1css.png) }</style>").arg(remote));
        cacheBook(fixture.build());
        QQuickItem *page = openedReader();
        QVERIFY(page);
        // A tap on the link does nothing either.
        QQuickItem *listView = list(page);
        for (QQuickItem *item : delegates(listView))
            QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item));
        // Waiting for something that must not happen has no end condition, so a fixed time has to
        // do before the requests are counted.
        QTest::qWait(300);
        QCOMPARE(m_site->requests().size(), 0);
        QCOMPARE(stateOf(page)->chapterIndex(), 0);

        // The probe would see it: Qt's own rich text fetches the same markup's pictures (in an
        // engine without the app's network policy, which refuses these addresses as well).
        QQmlEngine unguarded;
        auto *plain = qobject_cast<QQuickItem *>([&] {
            QQmlComponent component(&unguarded);
            component.setData("import QtQuick\nText { textFormat: Text.RichText; width: 400 }", QUrl());
            return component.create();
        }());
        QVERIFY(plain);
        plain->setParentItem(m_window->contentItem());
        plain->setProperty("text", chapter);
        // A request has to arrive here, or the count of zero above would prove nothing: the markup
        // would simply not ask for its pictures.
        QTRY_VERIFY_WITH_TIMEOUT(!m_site->requests().isEmpty(), 5000);
        // Nothing else owns the item, and it has to go before the engine that made it leaves its
        // scope.
        delete plain;
    }

    void tabReachesEveryControlWithARing()
    {
        cacheBook(bookOf(3, 8));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        // A disabled chevron takes no focus; in the middle chapter both can be reached.
        stateOf(page)->selectChapter(1);
        settle();
        QStringList reached;
        // Eight presses are more than the controls named below, so the focus gets round even if it
        // starts between them.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(m_window, Qt::Key_Tab);
            settle();
            QQuickItem *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            // The focus may be on an unnamed inner part of a control. The nearest named ancestor
            // stands for the control.
            while (focused && focused->objectName().isEmpty())
                focused = focused->parentItem();
            QVERIFY(focused);
            // Going round meets a control twice, and one entry is enough.
            if (!reached.contains(focused->objectName()))
                reached.append(focused->objectName());
            // The ring shows on whatever the keyboard reached.
            const QQuickItem *ring = findItem(focused, [](QQuickItem *item) {
                // A type defined in QML gets a class name made of its own name and a generated
                // ending, so only the beginning is compared.
                return QString::fromLatin1(item->metaObject()->className()).startsWith(u"FocusRing");
            });
            QVERIFY2(ring, qPrintable(focused->objectName()));
        }
        for (const char *name : { "pageHeaderBack", "previousButton", "chapterBox", "nextButton", "paragraphListHost" })
            QVERIFY2(reached.contains(QString::fromLatin1(name)), qPrintable(reached.join(u' ')));

        // Space and Enter on a focused chevron turn the page and leave the focus where it was.
        QQuickItem *previous = child(page, "previousButton");
        // Given as a tab focus so that the button behaves as if the keyboard had reached it.
        previous->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Return);
        settle();
        QCOMPARE(stateOf(page)->chapterIndex(), 0);
        QQuickItem *next = child(page, "nextButton");
        next->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window, Qt::Key_Space);
        settle();
        QCOMPARE(stateOf(page)->chapterIndex(), 1);
        // With the keyboard the focus stays on the chevron, so the next key turns another page.
        // After a mouse click it goes to the text instead.
        QCOMPARE(m_window->activeFocusItem(), next);
        QTest::keyClick(m_window, Qt::Key_Enter);
        settle();
        QCOMPARE(stateOf(page)->chapterIndex(), 2);
        // The last chapter is reached, so the button that was just pressed is now unavailable.
        QVERIFY(!next->isEnabled());
    }

    void aTallBlockShowsWhereverItIsScrolled()
    {
        // One wrapping div, as many books have it: one paragraph far taller than the view,
        // laid out in pieces, each painted where it is in view.
        QString block = QStringLiteral("<div><h1>Ein Block</h1>");
        for (int p = 1; p <= 150; ++p)
            block += paragraphText(1, p);
        block += QStringLiteral("</div>");
        EpubFixture fixture;
        fixture.chapter(QStringLiteral("ch1"), block);
        cacheBook(fixture.build());
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *listView = list(page);
        // All pieces carry the index of the one paragraph, so delegates() has a single entry while
        // the model has several rows.
        QCOMPARE(delegates(listView).size(), 1);
        QVERIFY(stateOf(page)->paragraphs()->rowCount() > 2);

        // Into the middle of the first piece, of one in the middle, and near the end of the last.
        const int pieces = stateOf(page)->paragraphs()->rowCount();
        for (const auto &[piece, at] :
            { std::pair { 0, 0.5 }, std::pair { pieces / 2, 0.5 }, std::pair { pieces - 1, 0.9 } }) {
            QMetaObject::invokeMethod(
                listView, "positionViewAtIndex", Q_ARG(int, piece), Q_ARG(int, 0 /* ListView.Beginning */));
            // Two frames give the list time to place its rows and paint them before they are
            // measured.
            QVERIFY(m_scene->waitForFrames(2));
            QQuickItem *shown = nullptr;
            for (QQuickItem *row : rows(listView)) {
                // The row that was asked for is the one whose top is at the view's top, up to a
                // rounding of less than a pixel.
                if (qAbs(row->y() - listView->property("contentY").toDouble()) < 1)
                    shown = row;
            }
            QVERIFY(shown);
            // A row below this height could be painted whole, and then the checks on the painted
            // range would prove nothing.
            QVERIFY(shown->height() > wholePaintLimit);
            // The fraction runs over the way the view can travel inside the row. With a row 4000
            // high, a view of 600 and 0.5, the view starts 1700 below the row's top.
            listView->setProperty("contentY", shown->y() + (shown->height() - listView->height()) * at);
            QVERIFY(m_scene->waitForFrames(2));
            int inView = 0;
            for (QQuickItem *row : rows(listView)) {
                auto *text = row->findChild<ParagraphText *>();
                QVERIFY(text);
                // Rows are made beyond the edges of the view as well. What lies outside needs no
                // painted range.
                if (text->visibleBottom() <= 0 || text->visibleTop() >= text->height())
                    continue;
                ++inView;
                const PaintedRange painted = text->painted();
                // The visible edges are limited to the item, since a row that fills the view
                // reaches beyond it on either side.
                const double top = std::max(0.0, text->visibleTop());
                const double bottom = std::min(text->height(), text->visibleBottom());
                // Whatever is in view has to lie within the painted range, or the reader would see
                // an empty stretch.
                QVERIFY2(painted.top <= top && bottom <= painted.bottom,
                    qPrintable(QStringLiteral("%1..%2 painted for %3..%4")
                                   .arg(painted.top)
                                   .arg(painted.bottom)
                                   .arg(top)
                                   .arg(bottom)));
                // The upper bound: painting the whole tall row would pass the check above but give
                // up the point of painting in parts.
                QVERIFY(painted.bottom - painted.top < 3 * wholePaintLimit);
            }
            QVERIFY(inView > 0);
            // Text is drawn in the view: light pixels in the column.
            const QImage shot = m_window->grabWindow();
            const QPoint corner = listView->mapToScene(QPointF(0, 0)).toPoint();
            int light = 0;
            // Looks at every third pixel in both directions and stays ten pixels off the upper and
            // lower edge. The text is light on dark, so enough light samples mean that letters are
            // there.
            for (int y = corner.y() + 10; y < corner.y() + int(listView->height()) - 10; y += 3) {
                for (int x = 120; x < 780; x += 3)
                    light += qGray(shot.pixel(x, y)) > 160;
            }
            QVERIFY2(light > 500, qPrintable(QStringLiteral("%1 in piece %2").arg(light).arg(piece)));
        }
    }

    void aLongWordWrapsAndStaysOneParagraph()
    {
        // One word of 63,000 letters between a heading and paragraphs: it wraps inside the
        // column, laid out in pieces, and stays one paragraph for the reading position and
        // for screen readers.
        const QString word = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitän").repeated(1500);
        EpubFixture fixture;
        fixture.chapter(QStringLiteral("ch1"),
            QStringLiteral("<h1>Ein langes Wort</h1><p>") + word + QStringLiteral("</p>") + paragraphText(1, 2)
                + paragraphText(1, 3));
        cacheBook(fixture.build());
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *listView = list(page);
        const ParagraphModel *model = stateOf(page)->paragraphs();
        // The heading and the two paragraphs after the word take one row each; the remaining rows
        // are the word's.
        const int pieces = model->rowCount() - 3;
        QVERIFY2(pieces > 3, qPrintable(QString::number(pieces)));

        // Every line of what is shown keeps to the column.
        const QList<QQuickItem *> shown = rows(listView);
        QVERIFY(shown.size() > 1);
        for (QQuickItem *row : shown) {
            auto *text = row->findChild<ParagraphText *>();
            QVERIFY(text->width() <= 700);
            // The ideal width is that of the longest line. If it is above the item's width, a line
            // sticks out of the column.
            QVERIFY2(text->document().idealWidth() <= text->width(),
                qPrintable(QStringLiteral("%1 in %2").arg(text->document().idealWidth()).arg(text->width())));
        }
        // The piece at the bottom is higher than the view, so the word's text goes on to the lower
        // edge.
        QVERIFY(shown.last()->height() > listView->height());
        saveScreenshot(QStringLiteral("book_reader_long_word"));

        // Screen readers meet the heading, then each piece of the word that the list has made
        // with its own part of it; all the pieces together hold the word, each letter once.
        const QStringList read = namesOf(readOutNodes(page));
        QCOMPARE(read, shownRowTexts(listView));
        QCOMPARE(read.first(), QStringLiteral("Ein langes Wort"));
        QVERIFY(read.size() > 1);
        // Without the heading in front, the pieces joined together have to be the word's
        // beginning: none missing, none doubled, none out of order.
        QVERIFY(word.startsWith(read.mid(1).join(QString())));
        QString pieceTexts;
        // The rows of paragraph 1 go from its first row up to the first row of paragraph 2.
        for (int row = model->rowOf(1); row < model->rowOf(2); ++row)
            pieceTexts += model->data(model->index(row), ParagraphModel::plainTextRole).toString();
        QCOMPARE(pieceTexts, word);

        // The paragraph after the word is paragraph 2, whichever row shows it.
        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, model->rowOf(2)), Q_ARG(int, 0 /* ListView.Beginning */));
        settle();
        // The row's number is far higher than 2, so this fails if rows are taken for paragraphs.
        QCOMPARE(topParagraph(listView), 2);
        QMetaObject::invokeMethod(listView, "scrollEnded");
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({ "ch1", 2 }));
        // Back inside the word, at its third piece: the word's paragraph.
        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, model->rowOf(1) + 2), Q_ARG(int, 0 /* ListView.Beginning */));
        settle();
        QCOMPARE(topParagraph(listView), 1);
        QMetaObject::invokeMethod(listView, "scrollEnded");
        // A place inside the word is saved as paragraph 1. Which of its pieces was on top is not
        // kept.
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({ "ch1", 1 }));
        // Returns to the paragraph after the word, so that reopening has to turn paragraph 2 into
        // its row.
        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, model->rowOf(2)), Q_ARG(int, 0 /* ListView.Beginning */));
        settle();
        QMetaObject::invokeMethod(listView, "scrollEnded");
        closeReader();
        settle();

        // Reopened, the list starts at paragraph 2's row.
        page = openedReader();
        QVERIFY(page);
        QCOMPARE(stateOf(page)->initialParagraph(), 2);
        listView = list(page);
        QCOMPARE(topParagraph(listView), 2);
        // If the saved number were used as a row, the list would start inside the word, at its
        // second piece.
        QCOMPARE(delegates(listView).value(2)->y(), listView->property("contentY").toDouble());
    }

    void aLongParagraphReadsOnAcrossItsPieces()
    {
        // One paragraph of 60,000 characters: its pieces follow each other at the paragraph's
        // own line pitch, with no space where one ends and the next begins.
        QString sentences;
        // Each sentence has its own number, so no two pieces of the paragraph have the same text.
        // The comparison for duplicates at the end needs that.
        for (int i = 0; sentences.size() < 60000; ++i)
            sentences += QStringLiteral("Satz %1: Der Wind strich über die Dünen, und die Möwen riefen. ").arg(i);
        EpubFixture fixture;
        fixture.chapter(
            QStringLiteral("ch1"), QStringLiteral("<p>") + sentences + QStringLiteral("</p>") + paragraphText(1, 2));
        cacheBook(fixture.build());
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *listView = list(page);
        QVERIFY(stateOf(page)->paragraphs()->rowCount() > 4);

        QMetaObject::invokeMethod(
            listView, "positionViewAtIndex", Q_ARG(int, 2), Q_ARG(int, 0 /* ListView.Beginning */));
        QVERIFY(m_scene->waitForFrames(2));
        // The third piece was at the view's top. Half a view back, its upper edge is in the
        // middle, with the end of the second piece above it.
        listView->setProperty("contentY", listView->property("contentY").toDouble() - listView->height() / 2);
        QVERIFY(m_scene->waitForFrames(2));
        QQuickItem *above = nullptr;
        QQuickItem *below = nullptr;
        for (QQuickItem *row : rows(listView)) {
            // The upper piece is the one whose bottom is at the middle of the view, up to a
            // rounding below one pixel. The next row in order is the lower piece.
            if (qAbs(row->y() + row->height() - (listView->property("contentY").toDouble() + listView->height() / 2))
                < 1)
                above = row;
            else if (above && !below)
                below = row;
        }
        QVERIFY(above && below);
        // The rows touch: the list must put no spacing between two pieces of one paragraph.
        QCOMPARE(below->y(), above->y() + above->height());
        const auto lineTops = [](QQuickItem *row) {
            const QTextDocument &document = row->findChild<ParagraphText *>()->document();
            QList<double> tops;
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                // Adds up the row's place in the list, the block's place in the document and the
                // line's place in its block, so that lines of different rows can be compared.
                const double blockTop = document.documentLayout()->blockBoundingRect(block).top();
                for (int i = 0; i < block.layout()->lineCount(); ++i)
                    tops.append(row->y() + blockTop + block.layout()->lineAt(i).y());
            }
            return tops;
        };
        const QList<double> before = lineTops(above);
        const QList<double> after = lineTops(below);
        QVERIFY(before.size() > 10 && after.size() > 10);
        // The distance of the last two lines above the border is the measure for the lines below
        // it and for the step across it.
        const double pitch = before[before.size() - 1] - before[before.size() - 2];
        QCOMPARE(after[1] - after[0], pitch);
        // Across the border a difference of up to one pixel is allowed, while inside a piece the
        // distances have to agree.
        QVERIFY2(qAbs(after[0] - before.last() - pitch) <= 1,
            qPrintable(
                QStringLiteral("%1 between the pieces, %2 between lines").arg(after[0] - before.last()).arg(pitch)));
        saveScreenshot(QStringLiteral("book_reader_long_paragraph"));

        // With the paragraph's first piece long gone from the list, screen readers still find
        // what is shown: the rows the list has made, each reading out its own part, once.
        QVERIFY(!delegates(listView).isEmpty());
        // The first row the list still has goes on from an earlier piece, so the paragraph's
        // beginning is not among the rows.
        QVERIFY(rows(listView).first()->property("continuesBefore").toBool());
        const QList<QAccessibleInterface *> nodes = readOutNodes(page);
        QCOMPARE(namesOf(nodes), shownRowTexts(listView));
        // If removing duplicates shortens the list, some part would be read out twice.
        QStringList parts = namesOf(nodes);
        parts.removeDuplicates();
        QCOMPARE(parts.size(), nodes.size());
        for (QAccessibleInterface *node : nodes)
            QVERIFY(sentences.contains(node->textInterface()->text(0, node->textInterface()->characterCount())));
    }

    void openedFromTheStoryPagesSlot()
    {
        // The slot hands over one object with the story and the app-wide objects.
        ReadingProgressStores stores(m_root->filePath(QStringLiteral("Lesestand")));
        cacheBook(bookOf(3, 10));
        // Stands in for the object that the story page fills: a plain QML object with properties
        // of these names.
        QQmlComponent component(&m_scene->engine());
        component.setData("import QtQml\nQtObject { property string title; property string slug; "
                          "property string startChapter; property var story; property var bookCache; "
                          "property var readingProgress }",
            QUrl());
        // The slug is "buch", the key under which the book was cached above, so the reader finds
        // the local copy and needs no request.
        std::unique_ptr<QObject> book(component.createWithInitialProperties({
            { QStringLiteral("title"), QStringLiteral("Der Leuchtturm") },
            { QStringLiteral("slug"), QStringLiteral("buch") },
            { QStringLiteral("startChapter"), QStringLiteral("ch2") },
            { QStringLiteral("story"), QVariantMap { { QStringLiteral("epub"), m_loader->address() } } },
            { QStringLiteral("bookCache"), QVariant::fromValue(m_cache.get()) },
            { QStringLiteral("readingProgress"), QVariant::fromValue(&stores) },
        }));
        QVERIFY2(book, qPrintable(component.errorString()));

        // Gives the page only once the book is open, and null otherwise, so a single check covers
        // both steps.
        const auto pushBook = [&]() -> QQuickItem * {
            QVariant page;
            QMetaObject::invokeMethod(m_stack, "pushReader", Q_RETURN_ARG(QVariant, page),
                Q_ARG(QVariant, QVariant(QVariantMap { { QStringLiteral("book"), QVariant::fromValue(book.get()) } })));
            auto *item = qobject_cast<QQuickItem *>(page.value<QObject *>());
            BookReaderState *state = stateOf(item);
            return state && QTest::qWaitFor([state] { return state->readingShown(); }, 10000) ? item : nullptr;
        };
        QQuickItem *page = pushBook();
        QVERIFY(page);
        QCOMPARE(page->property("title").toString(), QStringLiteral("Der Leuchtturm"));
        // No position is saved yet, so the start chapter from the story applies.
        QCOMPARE(stateOf(page)->chapterId(), QStringLiteral("ch2"));
        stateOf(page)->selectChapter(2);
        // The stores are asked by slug. Reading through the store the page was given sees the save
        // that choosing the chapter started.
        const std::shared_ptr<ReadingProgress> store = stores.forKey(QStringLiteral("buch"));
        QCOMPARE(store->file(), m_root->path() + QStringLiteral("/Lesestand/buch.json"));
        QCOMPARE(runTask(store->read()), std::optional<ReadingPosition>({ "ch3", 0 }));
        closeReader();

        page = pushBook();
        QVERIFY(page);
        // The same book object is pushed again, still with "ch2" as its start chapter; the saved
        // position goes first.
        QCOMPARE(stateOf(page)->chapterId(), QStringLiteral("ch3"));
        // Closing may queue a save, and the read after it waits for that, since the stores are
        // local to this test.
        closeReader();
        (void)runTask(store->read());
        QCOMPARE(m_site->requests().size(), 0);
    }

    void storyPageReadsTheBookInTheReader()
    {
        // In the library shell, the story page's "Buch lesen" pushes the reader with the app
        // state's cache and stores: the first opening downloads, the second reads the local
        // copy and lands where the first one ended; the reader's back button closes it.
        testsupport::TestAppState app;
        // The asset reader is global, so the one in place before is kept and put back when the
        // test ends, also when a check returns early.
        const AssetReader previous = setAssetReader(testsupport::buildAssetReader());
        const auto restore = qScopeGuard([&previous] { setAssetReader(previous); });
        serveBook(bookOf(3, 10));
        Story story;
        story.title = QStringLiteral("Der Leuchtturm");
        story.slug = QStringLiteral("leuchtturm");
        story.epub = m_site->url(QString::fromLatin1(bookPath)).toString();
        story.startChapter = QStringLiteral("ch2");

        QQuickItem *shell = m_scene->load(QUrl(QStringLiteral("qrc:/Quillfen/Screens/LibraryShell.qml")));
        QVERIFY2(shell, qPrintable(m_scene->errors()));
        // From here on the shell's own page stack is used, and the helpers that work on m_stack
        // are not.
        m_stack = nullptr;
        auto *pages = shell->property("pageStack").value<QQuickItem *>();
        QVERIFY(pages);
        QVariant storyPage;
        QMetaObject::invokeMethod(pages, "pushRoute", Q_RETURN_ARG(QVariant, storyPage), Q_ARG(QVariant, QString()),
            Q_ARG(QVariant, QStringLiteral("qrc:/Quillfen/Screens/StoryPage.qml")),
            Q_ARG(QVariant,
                QVariant(QVariantMap { { QStringLiteral("story"), QVariant::fromValue(story) },
                    { QStringLiteral("backLabel"), QStringLiteral("Abenteuer") } })));
        QVERIFY(storyPage.value<QObject *>());
        // The stack is busy while a page slides in. Clicking before it rests could hit an item
        // that is still moving.
        QTRY_VERIFY(!pages->property("busy").toBool());

        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(m_scene->click(QStringLiteral("readBook")));
            QQuickItem *reader = nullptr;
            // The page has to be found before its state can be asked, so both stand in one
            // condition that is tried again until the book is shown.
            QTRY_VERIFY_WITH_TIMEOUT(
                (reader = m_scene->find(QStringLiteral("bookReader"))) && stateOf(reader)->readingShown(), 10000);
            QCOMPARE(reader->property("title").toString(), QStringLiteral("Der Leuchtturm"));
            // The first opening follows the story's start chapter, the second the place where the
            // first one was left.
            QCOMPARE(stateOf(reader)->chapterId(), opening == 0 ? QStringLiteral("ch2") : QStringLiteral("ch3"));
            if (opening == 0) {
                // In the shell, Ctrl+F finds in the book rather than in the catalog.
                QTRY_VERIFY(!pages->property("busy").toBool());
                m_scene->key(Qt::Key_F, Qt::ControlModifier);
                QTRY_VERIFY(m_scene->find(QStringLiteral("findBar"))->property("open").toBool());
                // The shell has a search of its own on this key. While the reader is on top, it
                // must not open as well.
                QVERIFY(!m_scene->find(QStringLiteral("search-page")));
                m_scene->key(Qt::Key_Escape);
                QTRY_VERIFY(!m_scene->find(QStringLiteral("findBar"))->property("open").toBool());
                // Choosing the third chapter saves its start, and this is what the second round
                // looks for.
                stateOf(reader)->selectChapter(2);
            }
            QTRY_VERIFY(!pages->property("busy").toBool());
            QVERIFY(m_scene->click(QStringLiteral("pageHeaderBack")));
            // Waits until the page is really gone, so that the next round can't find the old
            // reader and take it for the new one.
            QTRY_VERIFY(!m_scene->find(QStringLiteral("bookReader")));
            QTRY_VERIFY(!pages->property("busy").toBool());
        }
        // Two openings, one request: the second read the local copy.
        QCOMPARE(m_site->requestCount(bookPath), 1);
        const auto store = app.state().readingProgress()->forKey(QStringLiteral("leuchtturm"));
        QCOMPARE(store->file(), app.state().readingProgress()->folder() + QStringLiteral("/leuchtturm.json"));
        QCOMPARE(runTask(store->read()), std::optional<ReadingPosition>({ "ch3", 0 }));
    }

    // A screen reader meets each part of a chapter as what it is: headings with their level,
    // paragraphs, pictures named by their alternative text; a picture that the book marks as
    // decoration is left out.
    void partsOfTheBookReadAsWhatTheyAre_data()
    {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<int>("role"); // NoRole: left out
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("description");
        // Left open on purpose: each row adds its own alternative text, or none, and closes the
        // element.
        const QString picture = QStringLiteral("<img src=\"../images/leuchtturm.png\"");
        const int heading = QAccessible::Heading;
        QTest::addRow("heading of level 1")
            << QStringLiteral("<h1>1. Kapitel</h1>") << heading << "1. Kapitel" << 1 << "Überschrift, Ebene 1";
        QTest::addRow("heading of level 3")
            << QStringLiteral("<h3>Am <em>Deich</em></h3>") << heading << "Am Deich" << 3 << "Überschrift, Ebene 3";
        QTest::addRow("heading in a header") << QStringLiteral("<header><h2>Zweiter Teil</h2></header>") << heading
                                             << "Zweiter Teil" << 2 << "Überschrift, Ebene 2";
        QTest::addRow("paragraph") << QStringLiteral("<p>Der Wind strich über die <b>Dünen</b>.</p>")
                                   << int(QAccessible::Paragraph) << "Der Wind strich über die Dünen." << 0 << "";
        // A block that holds more than a heading is read as one paragraph, with a line break
        // between its parts, and gets no heading level.
        QTest::addRow("paragraph holding a heading and text")
            << QStringLiteral("<div><h2>Nachts</h2><p>Es war still.</p></div>") << int(QAccessible::Paragraph)
            << "Nachts\nEs war still." << 0 << "";
        QTest::addRow("picture") << QStringLiteral("<p>%1 alt=\"Ein Leuchtturm\"/></p>").arg(picture)
                                 << int(QAccessible::Graphic) << "Ein Leuchtturm" << 0 << "";
        // Missing alternative text is not the same as an empty one. Here a general name stands in,
        // while the empty text of the last row marks decoration.
        QTest::addRow("picture without alternative text")
            << picture + QStringLiteral("/>") << int(QAccessible::Graphic) << "Buchillustration" << 0 << "";
        // With a caption the block holds text as well, so it is read as a paragraph and not as a
        // picture, the alternative text first.
        QTest::addRow("picture with a caption")
            << QStringLiteral("<figure>%1 alt=\"Karte\"/><figcaption>Die Insel</figcaption></figure>").arg(picture)
            << int(QAccessible::Paragraph) << "Karte\nDie Insel" << 0 << "";
        QTest::addRow("picture marked as decoration")
            << QStringLiteral("<p>%1 alt=\"\"/></p>").arg(picture) << int(QAccessible::NoRole) << "" << 0 << "";
    }

    void partsOfTheBookReadAsWhatTheyAre()
    {
        QFETCH(QString, markup);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(int, level);
        QFETCH(QString, description);
        EpubFixture fixture;
        fixture.resource(QStringLiteral("pic"), QStringLiteral("images/leuchtturm.png"), QStringLiteral("image/png"),
            pictureBytes(1000, 460));
        // The part under test stands between two plain paragraphs. They show that leaving
        // something out doesn't disturb its neighbours, and they fix its place in the list at 1.
        fixture.chapter(
            QStringLiteral("ch1"), QStringLiteral("<p>Davor.</p>") + markup + QStringLiteral("<p>Danach.</p>"));
        cacheBook(fixture.build());
        QQuickItem *page = openedReader();
        QVERIFY(page);

        const QList<QAccessibleInterface *> nodes = readOutNodes(page);
        QStringList expected { QStringLiteral("Davor.") };
        if (role != QAccessible::NoRole)
            expected.append(name);
        expected.append(QStringLiteral("Danach."));
        QCOMPARE(namesOf(nodes), expected);
        QCOMPARE(nodes.first()->role(), QAccessible::Paragraph);
        // For a part that is left out, entry 1 is the paragraph after it, so the checks below
        // would look at the wrong node.
        if (role == QAccessible::NoRole)
            return;
        QAccessibleInterface *node = nodes[1];
        QCOMPARE(int(node->role()), role);
        QCOMPARE(node->text(QAccessible::Description), description);
        // The heading's level is no part of Qt's general interface and has to be asked from the
        // class itself.
        auto *paragraph = dynamic_cast<AccessibleParagraph *>(node);
        QVERIFY(paragraph);
        QCOMPARE(paragraph->headingLevel(), level);
        // A picture is an image; everything else is text to read through.
        QCOMPARE(node->textInterface() != nullptr, role != QAccessible::Graphic);
        QCOMPARE(node->imageInterface() != nullptr, role == QAccessible::Graphic);
        if (QAccessibleTextInterface *text = node->textInterface()) {
            QCOMPARE(text->text(0, text->characterCount()), name);
            // A screen reader offers reading by parts for text that is read-only and selectable,
            // but must not present it as an input field.
            QVERIFY(node->state().readOnly && node->state().selectableText && node->state().multiLine);
            QVERIFY(!node->state().editable);
        }
        // The picture is 1000 by 460 and the column 700 wide, so the height comes down in
        // proportion: 460 * 700 / 1000 = 322.
        if (QAccessibleImageInterface *image = node->imageInterface()) {
            QCOMPARE(image->imageDescription(), name);
            // Shown at the column's width.
            QCOMPARE(image->imageSize(), QSize(700, 322));
            QVERIFY(node->rect().contains(QRect(image->imagePosition(), image->imageSize())));
        }
    }

    // A paragraph's text reads by character, word, sentence, line and paragraph, and each
    // character is found where it is drawn.
    void aParagraphReadsByItsParts_data()
    {
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("at"); // the offset: where this first stands in the text
        QTest::addColumn<int>("which"); // -1 before, 0 at, 1 after
        QTest::addColumn<QString>("expected");
        const int character = QAccessible::CharBoundary;
        const int word = QAccessible::WordBoundary;
        const int sentence = QAccessible::SentenceBoundary;
        const QString first = QStringLiteral("Kapitel 1, Absatz 1. ");
        const QString second = QStringLiteral("Der Wind strich über die Dünen, und die Möwen riefen über dem Wasser, "
                                              "während am Horizont ein Schiff langsam kleiner wurde. ");
        // The offset is that of the first "über": the letter there is "ü", the one before it a
        // space and the one after it "b".
        QTest::addRow("character") << character << "über" << 0 << "ü";
        QTest::addRow("character before") << character << "über" << -1 << " ";
        QTest::addRow("character after") << character << "über" << 1 << "b";
        // The offset falls inside the word, on its second letter, and the whole word has to come
        // back.
        QTest::addRow("word") << word << "öwen" << 0 << "Möwen";
        // Here the offset is the space between two words, so "before" gives the word that ends
        // there and "after" the one that begins behind it.
        QTest::addRow("word after") << word << " riefen" << 1 << "riefen";
        QTest::addRow("word before") << word << " riefen" << -1 << "Möwen";
        // A sentence includes the space that follows it, so sentences read one after another leave
        // no gap. The last one has no space, because the paragraph ends with it.
        QTest::addRow("sentence") << sentence << "Wind" << 0 << second;
        QTest::addRow("sentence before") << sentence << "Wind" << -1 << first;
        QTest::addRow("sentence after") << sentence << "Wind" << 1
                                        << "Niemand an Bord ahnte, was die Nacht bringen würde.";
        QTest::addRow("paragraph") << int(QAccessible::ParagraphBoundary) << "Wind" << 0
                                   << first + second + "Niemand an Bord ahnte, was die Nacht bringen würde.";
    }

    void aParagraphReadsByItsParts()
    {
        QFETCH(int, boundary);
        QFETCH(QString, at);
        QFETCH(int, which);
        QFETCH(QString, expected);
        cacheBook(bookOf(1, 6));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        // Node 0 is the heading, so this is the paragraph with number 1.
        QAccessibleInterface *node = readOutNodes(page).value(1);
        QVERIFY(node && node->textInterface());
        QAccessibleTextInterface *text = node->textInterface();
        const QString whole = text->text(0, text->characterCount());
        QCOMPARE(whole, node->text(QAccessible::Name));
        const int offset = int(whole.indexOf(at));
        QVERIFY(offset >= 0);
        int start = -1;
        int end = -1;
        const auto type = QAccessible::TextBoundaryType(boundary);
        const QString read = which < 0 ? text->textBeforeOffset(offset, type, &start, &end)
            : which > 0                ? text->textAfterOffset(offset, type, &start, &end)
                                       : text->textAtOffset(offset, type, &start, &end);
        QCOMPARE(read, expected);
        // The offsets handed back have to describe the very text that was returned, since a screen
        // reader goes on from them.
        QCOMPARE(whole.mid(start, end - start), read);
        // The range has to lie on the right side of the offset: ending at or before it, starting
        // behind it, or containing it.
        QVERIFY(which < 0 ? end <= offset : which > 0 ? start > offset : start <= offset && offset < end);
    }

    // Lines are the lines the paragraph is drawn in; characters are where they are drawn.
    void aParagraphReadsByTheLinesItShows()
    {
        cacheBook(bookOf(1, 6));
        QQuickItem *page = openedReader();
        QVERIFY(page);
        auto *paragraph = delegates(list(page)).value(1)->findChild<ParagraphText *>();
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(paragraph);
        // Asking for the item directly and walking the tree have to lead to the same interface
        // object.
        QCOMPARE(node, readOutNodes(page).value(1));
        QAccessibleTextInterface *text = node->textInterface();
        const int count = text->characterCount();
        const QString whole = text->text(0, count);

        QStringList shownLines;
        const QTextBlock block = paragraph->document().begin();
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            // A wrapped line includes the space at its end. Both sides are trimmed, so the words
            // of the lines are compared.
            shownLines.append(block.text().mid(line.textStart(), line.textLength()).trimmed());
        }
        QVERIFY(shownLines.size() > 1);
        QStringList readLines;
        int start = -1;
        int end = -1;
        // Each line is asked for where the one before it ended, so the loop also proves that the
        // lines leave no gap. The check that end lies behind start keeps it from running forever.
        for (int offset = 0; offset < count; offset = end) {
            readLines.append(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end).trimmed());
            QCOMPARE(start, offset);
            QVERIFY(end > start);
        }
        QCOMPARE(readLines, shownLines);
        QCOMPARE(text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end).trimmed(), shownLines[1]);
        // start still holds the beginning of the second line from the call above, so the line
        // before it is the first.
        QCOMPARE(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end).trimmed(), shownLines[0]);
        // Before the first character there is no line, and the answer is empty rather than the
        // first line again.
        QCOMPARE(text->textBeforeOffset(0, QAccessible::LineBoundary, &start, &end), QString());

        // Each character lies inside the paragraph, after the one before it on its line, and
        // the point in its middle names it again.
        QRect previous;
        for (int offset = 0; offset < count; ++offset) {
            const QRect box = text->characterRect(offset);
            QVERIFY2(node->rect().contains(box), qPrintable(QString::number(offset)));
            if (!whole[offset].isSpace())
                QCOMPARE(text->offsetAtPoint(box.center()), offset);
            // Two boxes with the same top are on one line, and there the text has to run from left
            // to right. At the start of a new line the check doesn't apply.
            if (offset > 0 && box.top() == previous.top())
                QVERIFY(box.left() >= previous.left());
            previous = box;
        }
        // A point outside the paragraph belongs to no character; the nearest one must not be given
        // instead.
        QCOMPARE(text->offsetAtPoint(node->rect().topLeft() - QPoint(4, 4)), -1);

        // Read-only text: no selection, a caret that only a screen reader puts.
        QCOMPARE(text->selectionCount(), 0);
        QCOMPARE(text->cursorPosition(), 0);
        text->setCursorPosition(12);
        QCOMPARE(text->cursorPosition(), 12);
        // A caret behind the end is brought back to the end, which is one past the last character.
        text->setCursorPosition(count + 50);
        QCOMPARE(text->cursorPosition(), count);

        // The heading, the paragraph and the picture as they are read out.
        saveScreenshot(QStringLiteral("book_reader_heading_paragraph_picture"));
    }

    void screenshot()
    {
        cacheBook(bookOf(3, 12));
        // The second chapter's fifth paragraph: 17 of 37 blocks lie before it (the first chapter
        // holds the picture too).
        writePosition({ QStringLiteral("ch2"), 4 });
        QQuickItem *page = openedReader();
        QVERIFY(page);
        QQuickItem *listView = list(page);
        // The picture comes down to the column's width.
        QQuickItem *picture = delegates(listView).value(3);
        QVERIFY(picture);
        QVERIFY(picture->height() < 460);
        QTest::qWait(200);
        // The title bar: the title in the brand's display font, and the legal menu.
        QQuickItem *title = child(page, "pageHeaderTitle");
        QCOMPARE(title->property("text").toString(), QStringLiteral("Der Leuchtturm"));
        // Asks for the family that was set on the item.
        QCOMPARE(title->property("font").value<QFont>().family(), QStringLiteral("Bricolage Grotesque"));
        QVERIFY(child(page, "legalMenuButton"));
        QCOMPARE(child(page, "pageHeaderBack")->property("text").toString(), QStringLiteral("←"));
        // How far it is read, quietly beside the menu.
        QQuickItem *percent = child(page, "readPercent");
        QVERIFY(percent && percent->isVisible());
        // The first chapter has 13 blocks with its picture and the other two have 12 each, 37
        // together. Four blocks of the second chapter are read, so 17 / 37 = 45.9 %, and the shown
        // number is rounded down.
        QCOMPARE(percent->property("text").toString(), QStringLiteral("45 %"));
        // Compared in scene coordinates, because the two items need not have the same parent.
        QVERIFY(percent->mapToScene({ 0, 0 }).x() < child(page, "legalMenuButton")->mapToScene({ 0, 0 }).x());
        saveScreenshot(QStringLiteral("book_reader"));
    }
};

// Unlike a test of plain functions, this one opens windows and sends input, so it needs a full GUI
// application. The moc file below belongs to the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestBookReader)
#include "tst_book_reader.moc"
