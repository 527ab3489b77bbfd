/*
 * Drives the real BookReader page with keys and clicks and checks text size, page colours, the
 * search in the book and the appearance menu. Before each test, init() writes a small two-chapter
 * book into a fresh cache, pushes the page onto a PageStack and waits until paragraphs are on
 * show. The tests then act through m_scene and read the outcome from the settings store, the
 * reader state and the items themselves. Each test has its own temporary folder, so settings and
 * reading positions do not carry over to the next.
 */
#include "book_cache.h"
#include "book_finder.h"
#include "book_opener.h"
#include "book_reader_state.h"
#include "epub_fixture.h"
#include "paragraph_text.h"
#include "qml_scene.h"
#include "reading_progress.h"
#include "reading_settings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::QmlScene;

// Needed for the ReadingPage column of the page colour test.
Q_DECLARE_METATYPE(ReadingPage)

namespace {

// C++ calls pushReader() by name and gets the created page back. StackView.Immediate leaves out
// the transition, so the page is in place at once and no test has to wait for an animation.
const char *stackQml = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

PageStack {
    function pushReader(properties) {
        return push(Qt.createComponent("qrc:/Quillfen/Books/BookReader.qml"), properties, StackView.Immediate)
    }
    initialItem: Item {}
}
)";

// Each chapter is a heading and 79 paragraphs. The heading takes index 0, so `p` equals the
// paragraph's index in the reader. The word searched for stands in paragraph 25 of ch1 and in 10
// and 60 of ch2, and the find test expects exactly these numbers.
QByteArray book()
{
    testsupport::EpubFixture fixture;
    for (int c = 1; c <= 2; ++c) {
        QString body = QStringLiteral("<h1>%1. Kapitel</h1>").arg(c);
        for (int p = 1; p < 80; ++p) {
            body
                += QStringLiteral("<p>Absatz %1: Der Wind strich über die Dünen, und die Möwen riefen über dem Wasser, "
                                  "während am Horizont ein Schiff langsam kleiner wurde, bis nur noch sein Licht zu "
                                  "sehen war. <a href=\"#x\">Ein Verweis</a>.</p>")
                       .arg(p);
            // The closing </p> is four characters long, so inserting at size - 4 puts the sentence
            // inside the paragraph just added.
            if ((c == 1 && p == 25) || (c == 2 && (p == 10 || p == 60)))
                body.insert(body.size() - 4, QStringLiteral(" Dahinter blinkte der Leuchtturm."));
        }
        fixture.chapter(QStringLiteral("ch%1").arg(c), body);
    }
    return fixture.build();
}

} // namespace

class TestReaderComfort : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<BookCache> m_cache;
    std::unique_ptr<BookOpener> m_loader;
    std::unique_ptr<ReadingProgressStore> m_progress;
    std::unique_ptr<ReadingSettingsStore> m_settings;
    // Declared after the loader and the stores its page points to, so that it is also destroyed
    // before them.
    std::unique_ptr<QmlScene> m_scene;
    // Neither this nor m_state is owned here: both are reached through the scene and are valid
    // only between init() and cleanup().
    QQuickItem *m_page = nullptr;
    BookReaderState *m_state = nullptr;

    [[nodiscard]] QQuickItem *list() const { return m_scene->find(QStringLiteral("paragraphList")); }
    // A paragraph index, not a list row. showParagraphAtTop() turns the paragraph into a row to
    // scroll, then compares this value with the paragraph itself.
    [[nodiscard]] int firstShown() const { return list()->property("firstShown").toInt(); }

    // The list moves by rows, hence rowOf(). A check that fails in here returns from this function
    // only: the test counts as failed, but its caller runs on.
    void showParagraphAtTop(int paragraph)
    {
        QMetaObject::invokeMethod(list(), "positionViewAtIndex", Q_ARG(int, m_state->paragraphs()->rowOf(paragraph)),
            Q_ARG(int, 0 /* ListView.Beginning */));
        QVERIFY(m_scene->waitForFrames());
        QTRY_COMPARE(firstShown(), paragraph);
    }

    // The paragraphs the list has made, visible or kept in its cache.
    [[nodiscard]] QList<ParagraphText *> shownParagraphs() const
    {
        // Walks the item tree with a stack of its own instead of recursion. The result is in no
        // reading order, which is enough for callers that check the same property on each
        // paragraph.
        QList<ParagraphText *> found;
        QList<QQuickItem *> pending { list() };
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            if (auto *paragraph = qobject_cast<ParagraphText *>(item))
                found.append(paragraph);
            pending += item->childItems();
        }
        return found;
    }

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_cache = std::make_unique<BookCache>(m_root->path() + QStringLiteral("/E-Books"));
        // The folder has to exist before the book can be written into it.
        QDir().mkpath(m_cache->directory());
        // The cache itself names the file for the key "buch". The opener gets the same key below,
        // and that is how it finds the book without a download.
        QFile file(m_cache->fileFor(QStringLiteral("buch")));
        const QByteArray bytes = book();
        // A short write would leave a damaged book and a confusing failure later on, so the number
        // of bytes is checked as well.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        m_loader = std::make_unique<BookOpener>();
        m_loader->setKey(QStringLiteral("buch"));
        // Never asked: the book is in the cache.
        m_loader->setAddress(QStringLiteral("https://127.0.0.1:9/buch.epub"));
        m_loader->setCache(m_cache.get());
        m_progress = std::make_unique<ReadingProgressStore>(
            std::make_shared<ReadingProgress>(m_root->path() + QStringLiteral("/Lesestand/buch.json")));
        m_settings = std::make_unique<ReadingSettingsStore>(ReadingSettingsStore::fileIn(m_root->path()));
        m_scene = std::make_unique<QmlScene>(QSize(1000, 760));
        QQuickItem *stack = m_scene->loadText(stackQml);
        QVERIFY2(stack, qPrintable(m_scene->errors()));
        QVariant page;
        const QVariantMap properties { { QStringLiteral("title"), QStringLiteral("Am Meer") },
            { QStringLiteral("loader"), QVariant::fromValue(m_loader.get()) },
            { QStringLiteral("startChapter"), QStringLiteral("ch1") },
            { QStringLiteral("progress"), QVariant::fromValue(m_progress.get()) },
            { QStringLiteral("settings"), QVariant::fromValue(m_settings.get()) } };
        // A QML function without type annotations takes and returns QVariant, so the map is
        // wrapped once more and the page is unpacked from the result.
        QMetaObject::invokeMethod(
            stack, "pushReader", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QVariant(properties)));
        m_page = qobject_cast<QQuickItem *>(page.value<QObject *>());
        QVERIFY(m_page);
        m_state = m_page->property("readerState").value<BookReaderState *>();
        QVERIFY(m_state);
        QTRY_VERIFY(m_state->readingShown());
        // The list may not exist yet on the first tries, so it is tested before its children are
        // asked for.
        QTRY_VERIFY(list() && !shownParagraphs().isEmpty());
        QVERIFY(m_scene->waitForFrames(2));
    }

    // The page was given plain pointers to the loader and the stores, and init() replaces these
    // for the next test. The scene has to go first, or a living page would be left pointing at
    // deleted objects.
    void cleanup()
    {
        m_scene.reset();
        m_state = nullptr;
        m_page = nullptr;
    }

    void sizeKeysKeepTheTopParagraph()
    {
        showParagraphAtTop(30);
        // The keys go to the item with focus, so the list gets it before the first one is sent.
        list()->forceActiveFocus();
        m_scene->key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(m_settings->textSize(), 115);
        // Includes the paragraphs kept outside the view: they too must have the new size, or
        // scrolling would bring up old text. At 115 percent, 18 pixels become 20.7, rounded to 21.
        for (ParagraphText *paragraph : shownParagraphs())
            QCOMPARE(paragraph->pixelSize(), 21);
        QVERIFY(m_scene->waitForFrames());
        QCOMPARE(firstShown(), 30);

        // Two more steps lead from 115 over 130 to 150. One step back gives 130, and Ctrl+0
        // returns to 100 from wherever the size stands.
        m_scene->key(Qt::Key_Plus, Qt::ControlModifier);
        m_scene->key(Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(m_settings->textSize(), 150);
        QCOMPARE(firstShown(), 30);
        m_scene->key(Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(m_settings->textSize(), 130);
        QCOMPARE(firstShown(), 30);
        m_scene->key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(m_settings->textSize(), 100);
        QVERIFY(m_scene->waitForFrames());
        QCOMPARE(firstShown(), 30);
        for (ParagraphText *paragraph : shownParagraphs())
            QCOMPARE(paragraph->pixelSize(), 18);
    }

    void pageColoursTheReadingAreaOnly_data()
    {
        QTest::addColumn<ReadingPage>("readingPage");
        QTest::addColumn<QString>("screenshot");
        QTest::addRow("Hell") << ReadingPage::light << QStringLiteral("reader_hell_130");
        QTest::addRow("Sepia") << ReadingPage::sepia << QStringLiteral("reader_sepia_130");
    }
    void pageColoursTheReadingAreaOnly()
    {
        QFETCH(ReadingPage, readingPage);
        QFETCH(QString, screenshot);
        const PageColours colours = pageColours(readingPage);
        m_settings->setPage(readingPage);
        m_settings->setTextSize(130);
        QVERIFY(m_scene->waitForFrames(2));
        for (ParagraphText *paragraph : shownParagraphs()) {
            QCOMPARE(paragraph->color(), colours.text);
            QCOMPARE(paragraph->linkColor(), colours.link);
            // 130 percent of 18 is 23.4, rounded to 23.
            QCOMPARE(paragraph->pixelSize(), 23);
        }
        const QImage frame = m_scene->window().grabWindow();
        // The grabbed image is in device pixels. A window 1000 wide that gives an image 2000 wide
        // has ratio 2, so pixel() multiplies scene positions by it before reading a colour.
        const qreal ratio = frame.width() / qreal(m_scene->window().width());
        const auto pixel = [&](QPointF at) { return QColor(frame.pixel((at * ratio).toPoint())); };
        // The margin beside the column, halfway down the list: the page's own colour.
        const QPointF listMiddle = list()->mapToScene(QPointF(8, list()->height() / 2));
        QCOMPARE(pixel(listMiddle), colours.background);
        // The title bar stays in the app's dark frame.
        QVERIFY(relativeLuminance(pixel(QPointF(m_scene->window().width() / 2.0, 4))) < 0.05);
        // Text is drawn, in the page's text colour: some pixels of the column are that dark.
        bool textDrawn = false;
        const QRectF column = list()->mapRectToScene(QRectF(150, 40, 700, 200));
        // Looks at every second pixel in both directions, and both loops stop at the first one
        // that stands out clearly from the background.
        for (int y = int(column.top()); y < column.bottom() && !textDrawn; y += 2) {
            for (int x = int(column.left()); x < column.right() && !textDrawn; x += 2)
                textDrawn = contrastRatio(pixel(QPointF(x, y)), colours.background) > 5;
        }
        QVERIFY(textDrawn);
        QVERIFY(!m_scene->screenshot(screenshot).isNull());
    }

    void findJumpsBetweenChaptersAndHighlights()
    {
        m_scene->key(Qt::Key_F, Qt::ControlModifier);
        QQuickItem *bar = m_scene->find(QStringLiteral("findBar"));
        QQuickItem *field = m_scene->find(QStringLiteral("findField"));
        QVERIFY(bar && bar->isVisible());
        QTRY_VERIFY(field->hasActiveFocus());
        // Typed in capitals although the book has "Leuchtturm", so the hits below also show that
        // the search ignores case.
        for (const char c : QByteArray("LEUCHTTURM"))
            QTest::keyClick(&m_scene->window(), c);
        auto *finder = m_page->findChild<BookFinder *>();
        QVERIFY(finder);
        // One hit in the first chapter and two in the second. The search runs on after the last
        // key, so both its end and the count are waited for.
        QTRY_VERIFY(!finder->searching() && finder->hitCount() == 3);
        QCOMPARE(m_scene->find(QStringLiteral("findCount"))->property("text").toString(),
            QStringLiteral("3 Treffer in 2 Kapiteln"));

        // Enter: the first hit from where the text stands, marked.
        m_scene->key(Qt::Key_Return);
        QCOMPARE(m_state->chapterIndex(), 0);
        QTRY_COMPARE(firstShown(), 25);
        QList<QQuickItem *> marks = m_scene->findAll(QStringLiteral("hitMark"));
        QCOMPARE(marks.size(), 1);
        // The mark is a child of the paragraph's item, which tells where it sits.
        QCOMPARE(marks.front()->parentItem()->property("paragraphIndex").toInt(), 25);
        // The extra parentheses keep the macro from splitting the argument at the comma between
        // the braces.
        QCOMPARE(m_state->lastSaved(), (ReadingPosition { QStringLiteral("ch1"), 25 }));

        // F3 on into the next chapter, and round the book's end.
        m_scene->key(Qt::Key_F3);
        QCOMPARE(m_state->chapterIndex(), 1);
        QTRY_COMPARE(firstShown(), 10);
        QCOMPARE(m_state->lastSaved(), (ReadingPosition { QStringLiteral("ch2"), 10 }));
        m_scene->key(Qt::Key_F3);
        QTRY_COMPARE(firstShown(), 60);
        // Paragraph 60 of ch2 is the last of the three hits, so the next one is paragraph 25 of
        // ch1 again. Shift+F3 then crosses the same edge backwards.
        m_scene->key(Qt::Key_F3);
        QCOMPARE(m_state->chapterIndex(), 0);
        QTRY_COMPARE(firstShown(), 25);
        m_scene->key(Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(m_state->chapterIndex(), 1);
        QTRY_COMPARE(firstShown(), 60);
        QCOMPARE(m_state->lastSaved(), (ReadingPosition { QStringLiteral("ch2"), 60 }));
        // Five jumps have been made and there is still one mark: it moves with the hit instead of
        // being added to.
        QTRY_COMPARE(m_scene->findAll(QStringLiteral("hitMark")).size(), 1);
        QVERIFY(!m_scene->screenshot(QStringLiteral("reader_find")).isNull());

        // Escape closes the bar; the text stays where the last jump put it.
        m_scene->key(Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(m_state->chapterIndex(), 1);
        QCOMPARE(firstShown(), 60);
        QVERIFY(m_scene->findAll(QStringLiteral("hitMark")).isEmpty());
        QTRY_VERIFY(!field->hasActiveFocus());
    }

    void appearanceMenuOpensFromTheTitleBar()
    {
        QQuickItem *button = m_scene->find(QStringLiteral("appearanceButton"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->property("text").toString(), QStringLiteral("Darstellung"));
        QVERIFY(m_scene->click(button));
        // A menu is a popup and not an item, so it is looked for among the page's QObject children
        // and not in the scene's item tree.
        QObject *menu = m_page->findChild<QObject *>(QStringLiteral("appearanceMenu"));
        QVERIFY(menu);
        // `opened` turns true only when the menu has finished opening, and `visible` stays true
        // until it has finished closing, so both are waited for.
        QTRY_VERIFY(menu->property("opened").toBool());
        m_scene->key(Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }
};

QTEST_MAIN(TestReaderComfort)
#include "tst_reader_comfort.moc"
