/*
 * Drives BookReaderState through opening, chapter changes, scrolling, saving and closing, and
 * checks both what it shows and what ends up in the position file. A scripted loader plays the
 * book source, while positions go through a real store into a temporary folder that init sets up
 * afresh. Tests usually build a state with makeState or openedState, feed it scroll positions with
 * report, and read the file back through the shared store. The state is handed plain pointers to
 * the loader and the progress store, so it has to be gone before cleanup destroys them.
 */
#include "book_reader_state.h"
#include "diagnostic_capture.h"
#include "errors.h"
#include "task_runner.h"
#include "test_files.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcorotimer.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::DiagnosticCapture;
using testsupport::runTask;

namespace {

// The position written to the file before an action; finding it afterwards means the action
// wrote nothing.
const ReadingPosition probe{QStringLiteral("probe"), 99};

// Chapter ids and titles count from 1 while indices count from 0, so bookOf(3) gives ch1 to ch3 at
// indices 0 to 2. With the default of 10 paragraphs the last valid paragraph index is 9, which the
// clamping tests rely on.
QList<Chapter> bookOf(int chapterCount, int paragraphs = 10)
{
    QList<Chapter> book;
    for (int c = 1; c <= chapterCount; ++c) {
        Chapter chapter{QStringLiteral("ch%1").arg(c), {}, QStringLiteral("Kapitel %1").arg(c)};
        for (int p = 0; p < paragraphs; ++p)
            chapter.paragraphs.append(QStringLiteral("<p>%1.%2</p>").arg(c).arg(p));
        book.append(chapter);
    }
    return book;
}

// Stands in for the book cache: delivers chapters (or an error) after the progress it is
// told to report, each step after a pause.
class ScriptedLoader : public BookOpener
{
public:
    QList<Chapter> chapters = bookOf(3);
    std::optional<QString> failure;
    // An empty step plays a report without a known fraction; a number plays the downloaded share,
    // such as 0.25.
    QList<std::optional<double>> progress;
    // At zero the coroutine does not suspend, so reports and result arrive while the caller is
    // still inside open. Tests that want to look at a state in between have to set a pause.
    std::chrono::milliseconds pause{0};
    int opens = 0;
    // Opens that have handed over their chapters or their error; whoever awaited them has
    // taken the result by the time this counts them.
    int delivered = 0;

    QCoro::Task<QList<Chapter>> open(DownloadProgress onProgress) override
    {
        // The script is copied before the first suspension. A test may therefore change the
        // members for a later open, as the retry test does, without altering one that is still
        // waiting.
        ++opens;
        const QList<Chapter> result = chapters;
        const std::optional<QString> error = failure;
        const QList<std::optional<double>> steps = progress;
        const auto wait = pause;
        for (const std::optional<double> &step : steps) {
            if (wait > 0ms)
                co_await QCoro::sleepFor(wait);
            onProgress(step);
        }
        if (wait > 0ms)
            co_await QCoro::sleepFor(wait);
        // Counted after the awaiting side resumed: a queued call runs once this frame is left.
        QMetaObject::invokeMethod(this, [this] { ++delivered; }, Qt::QueuedConnection);
        // The count above is already queued at this point, so an open that fails is counted as
        // delivered just like one that returns its chapters.
        if (error)
            throw FormatError(*error);
        co_return result;
    }
};

} // namespace

// Lets the data-driven tests below use an optional position as a column type.
Q_DECLARE_METATYPE(std::optional<ReadingPosition>)

class TestBookReaderState : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<ScriptedLoader> m_loader;
    // Shared with m_progress: the state saves through that wrapper, while the tests read the same
    // file directly from here.
    std::shared_ptr<ReadingProgress> m_store;
    std::unique_ptr<ReadingProgressStore> m_progress;

    QString positionFile() const { return m_root->path() + QStringLiteral("/Lesestand/buch.json"); }

    // Gives a state that is wired up but not opened, so a test can attach its signal spies or
    // change the loader's script before calling open.
    std::unique_ptr<BookReaderState> makeState(const QString &startChapter = QStringLiteral("ch1"))
    {
        auto state = std::make_unique<BookReaderState>();
        state->setLoader(m_loader.get());
        state->setProgress(m_progress.get());
        state->setStartChapter(startChapter);
        // As its page does once its first frame is on show.
        state->screenShown();
        return state;
    }

    std::unique_ptr<BookReaderState> openedState(const QString &startChapter = QStringLiteral("ch1"))
    {
        auto state = makeState(startChapter);
        state->open();
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in a
        // function returning a pointer, hence the lambda. On a timeout the failure is recorded,
        // but the state is still returned and the calling test goes on.
        [&] { QTRY_VERIFY(state->readingShown()); }();
        return state;
    }

    // A failed QVERIFY in here ends this helper only; the test that called it is marked as failed
    // but continues.
    void writePosition(const ReadingPosition &position)
    {
        QVERIFY(testsupport::writeTestFile(positionFile(), ReadingProgress::encode(position)));
    }

    std::optional<ReadingPosition> storedPosition() { return runTask(m_store->read()); }

    // Splits the items into the three parallel lists that reportPositions takes. The current list
    // generation goes along, so the report counts as coming from the list on show; the test for
    // outdated reports calls reportPositions itself with an older number.
    static void report(BookReaderState &state, const QList<ItemPosition> &items)
    {
        QList<int> indices;
        QList<double> leading;
        QList<double> trailing;
        for (const ItemPosition &item : items) {
            indices.append(item.index);
            leading.append(item.leading);
            trailing.append(item.trailing);
        }
        state.reportPositions(state.listGeneration(), indices, leading, trailing);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and also before each data row, so no row sees
    // the position file or the open count of another.
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_loader = std::make_unique<ScriptedLoader>();
        m_store = std::make_shared<ReadingProgress>(positionFile());
        m_progress = std::make_unique<ReadingProgressStore>(m_store);
    }

    // Tears down in the reverse order of init: the wrapper goes before the store it shares, and
    // the folder holding the file goes last.
    void cleanup()
    {
        m_progress.reset();
        m_store.reset();
        m_loader.reset();
        m_root.reset();
    }

    void opensWhereSaved_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: none
        QTest::addColumn<QString>("startChapter");
        QTest::addColumn<int>("chapterIndex");
        QTest::addColumn<int>("initialParagraph");
        QTest::addColumn<std::optional<ReadingPosition>>("lastSaved");
        QTest::addColumn<bool>("progressError");

        QTest::addRow("never opened: the start chapter") << QByteArray() << "ch2" << 1 << 0
                                                         << std::optional<ReadingPosition>{} << false;
        QTest::addRow("never opened, start chapter not in the book: the first")
            << QByteArray() << "ch9" << 0 << 0 << std::optional<ReadingPosition>{} << false;
        QTest::addRow("saved position") << QByteArray(R"({"chapter":"ch3","paragraph":4})") << "ch1" << 2 << 4
                                        << std::optional<ReadingPosition>({"ch3", 4}) << false;
        // The paragraph shown is cut to the last one, 40 becoming 9, but lastSaved keeps the 40
        // found in the file. That difference is what makes closing write the corrected position
        // later.
        QTest::addRow("saved paragraph beyond the end") << QByteArray(R"({"chapter":"ch2","paragraph":40})") << "ch1"
                                                        << 1 << 9 << std::optional<ReadingPosition>({"ch2", 40})
                                                        << false;
        QTest::addRow("saved chapter no longer in the book") << QByteArray(R"({"chapter":"ch8","paragraph":3})")
                                                             << "ch2" << 1 << 0
                                                             << std::optional<ReadingPosition>({"ch8", 3}) << false;
        QTest::addRow("not JSON: no position, no note") << QByteArray("{kaputt") << "ch1" << 0 << 0
                                                        << std::optional<ReadingPosition>{} << false;
        // These bytes are not valid UTF-8. The row above is readable text that merely fails to
        // parse and counts as no position without a note, whereas here the error is reported too.
        QTest::addRow("unreadable: the start chapter with the note") << QByteArray("\xff\xfe\xfd") << "ch2" << 1 << 0
                                                                     << std::optional<ReadingPosition>{} << true;
    }
    void opensWhereSaved()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, startChapter);
        QFETCH(int, chapterIndex);
        QFETCH(int, initialParagraph);
        QFETCH(std::optional<ReadingPosition>, lastSaved);
        QFETCH(bool, progressError);
        if (!file.isEmpty())
            QVERIFY(testsupport::writeTestFile(positionFile(), file));

        auto state = makeState(startChapter);
        // Both spies are attached before open, so the counts of 1 at the end show that opening
        // announces chapter and view once each instead of first showing the start chapter and then
        // jumping to the saved one.
        QSignalSpy chapterChanges(state.get(), &BookReaderState::chapterChanged);
        QSignalSpy viewChanges(state.get(), &BookReaderState::viewChanged);
        // The loading view is already up before open is called, so the page has something to show
        // from its first frame.
        QVERIFY(state->loadingShown());
        QCOMPARE(state->loadingText(), QStringLiteral("Buch wird geöffnet …"));
        state->open();
        QTRY_VERIFY(state->readingShown());

        QCOMPARE(state->chapterIndex(), chapterIndex);
        QCOMPARE(state->chapterId(), QStringLiteral("ch%1").arg(chapterIndex + 1));
        QCOMPARE(state->initialParagraph(), initialParagraph);
        QCOMPARE(state->lastSaved(), lastSaved);
        QCOMPARE(state->progressError(), progressError);
        QCOMPARE(state->paragraphs()->rowCount(), 10);
        QCOMPARE(state->chapterTitles(), (QStringList{"Kapitel 1", "Kapitel 2", "Kapitel 3"}));
        QCOMPARE(chapterChanges.count(), 1);
        QCOMPARE(viewChanges.count(), 1);
    }

    void chapterButtons_data()
    {
        QTest::addColumn<int>("chapterCount");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");

        QTest::addRow("one chapter") << 1 << 0 << false << false;
        QTest::addRow("two, on the first") << 2 << 0 << false << true;
        QTest::addRow("two, on the last") << 2 << 1 << true << false;
        QTest::addRow("three, on the first") << 3 << 0 << false << true;
        QTest::addRow("three, in the middle") << 3 << 1 << true << true;
        QTest::addRow("three, on the last") << 3 << 2 << true << false;
    }
    void chapterButtons()
    {
        QFETCH(int, chapterCount);
        QFETCH(int, shown);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        m_loader->chapters = bookOf(chapterCount);
        auto state = openedState();
        // For the rows that expect the first chapter this changes nothing, because the book
        // already opens there.
        state->selectChapter(shown);
        QCOMPARE(state->chapterIndex(), shown);
        QCOMPARE(state->hasPreviousChapter(), previous);
        QCOMPARE(state->hasNextChapter(), next);

        // The buttons' actions go no further than the book.
        state->selectPreviousChapter();
        // The expected flags double as the expected movement. On the last of two chapters, going
        // back leads from 1 to 0; after returning to 1, going forward has to stay at 1.
        QCOMPARE(state->chapterIndex(), previous ? shown - 1 : shown);
        state->selectChapter(shown);
        state->selectNextChapter();
        QCOMPARE(state->chapterIndex(), next ? shown + 1 : shown);
    }

    void choosingAChapterSavesItsStart()
    {
        writePosition({QStringLiteral("ch1"), 5});
        auto state = openedState();
        report(*state, {{5, 0, 0.4}, {6, 0.4, 1.2}});
        // Kept from the list of the old chapter, to be replayed below as a report that arrives too
        // late.
        const int generation = state->listGeneration();
        QSignalSpy chapterChanges(state.get(), &BookReaderState::chapterChanged);

        state->selectChapter(2);
        QCOMPARE(chapterChanges.count(), 1);
        QCOMPARE(state->initialParagraph(), 0);
        QVERIFY(state->listGeneration() != generation);
        QVERIFY(state->positions().isEmpty());
        // Compared without waiting: the new chapter's start counts as saved as soon as
        // selectChapter returns, so a later save at the same place has nothing to do.
        QCOMPARE(state->lastSaved(), std::optional<ReadingPosition>({"ch3", 0}));
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({"ch3", 0}));

        // The old list speaks no more for the new one.
        state->reportPositions(generation, {7}, {0}, {0.5});
        QVERIFY(state->positions().isEmpty());

        // Choosing the chapter on show changes nothing, and out-of-range choices are ignored.
        writePosition(probe);
        // Index 2 is the chapter on show; -1 and 3 lie just outside the valid range 0 to 2 of the
        // three-chapter book.
        state->selectChapter(2);
        state->selectChapter(-1);
        state->selectChapter(3);
        QCOMPARE(chapterChanges.count(), 1);
        QCOMPARE(storedPosition(), probe);
    }

    void savesOnlyAChangedPosition()
    {
        writePosition({QStringLiteral("ch2"), 4});
        auto state = openedState();

        // Scrolled away and back to the same place before the scroll ended: nothing to write.
        writePosition(probe);
        // The first report has paragraph 6 on top, the second paragraph 4 again. Paragraph 3 ends
        // at exactly 0, so it touches the top edge without showing and does not count; 4 is the
        // saved paragraph, and the probe stays.
        report(*state, {{6, -0.3, 0.5}, {7, 0.5, 1.1}});
        report(*state, {{3, -0.7, 0}, {4, 0, 0.6}, {5, 0.6, 1.3}});
        state->savePosition();
        QCOMPARE(storedPosition(), probe);

        // The top paragraph counts even when only its lower part shows.
        report(*state, {{6, -0.8, 0.05}, {7, 0.05, 0.9}, {8, 0.9, 1.4}});
        state->savePosition();
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({"ch2", 6}));

        writePosition(probe);
        // Paragraph 6 is still on top, only shifted from -0.8 to -0.5. The paragraph index decides
        // whether there is something to save, not the offset within it.
        report(*state, {{6, -0.5, 0.3}, {7, 0.3, 1.1}});
        state->savePosition();
        QCOMPARE(storedPosition(), probe);
    }

    void closing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::optional<ReadingPosition>>("expected");

        QTest::addRow("opened at the saved position: nothing written")
            << ReadingProgress::encode({QStringLiteral("ch2"), 3}) << std::optional<ReadingPosition>(probe);
        // The file is missing, so nothing counts as saved yet and even an unscrolled chapter is
        // written, as ch2 at paragraph 0.
        QTest::addRow("first opening: the chapter shown from its start")
            << QByteArray() << std::optional<ReadingPosition>({"ch2", 0});
        QTest::addRow("saved paragraph beyond the end: the last one")
            << ReadingProgress::encode({QStringLiteral("ch3"), 50}) << std::optional<ReadingPosition>({"ch3", 9});
    }
    void closing()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::optional<ReadingPosition>, expected);
        if (!file.isEmpty())
            QVERIFY(testsupport::writeTestFile(positionFile(), file));
        auto state = openedState(QStringLiteral("ch2"));
        // Replaces the file behind the state's back. The first row still finds the probe
        // afterwards, which shows that the state compares with the position it remembers and not
        // with the file's present content.
        writePosition(probe);
        // Destroying the state without calling close has to save as well; the following read waits
        // for that save.
        state.reset();
        QCOMPARE(storedPosition(), expected);
    }

    void closeRunsOnce()
    {
        auto state = openedState(QStringLiteral("ch2"));
        state->close();
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({"ch2", 0}));
        writePosition(probe);
        // After close, a new position, an explicit save, a chapter change and the destructor are
        // each given the chance to write, and the probe has to survive them.
        report(*state, {{5, 0, 0.5}});
        state->savePosition();
        state->selectChapter(0);
        state.reset();
        QCOMPARE(storedPosition(), probe);
    }

    void failedSaveShowsTheNoteUntilTheNextGoodOne()
    {
        // A file where the store's folder should be makes every save fail.
        QVERIFY(QDir().mkpath(m_root->path() + QStringLiteral("/blocked")));
        const QString blocker = m_root->path() + QStringLiteral("/blocked/Lesestand");
        QVERIFY(testsupport::writeTestFile(blocker, "kein Ordner"));
        // Both objects from init are replaced before a state exists, because the state receives
        // the pointer to the progress store when it is made.
        m_store = std::make_shared<ReadingProgress>(blocker + QStringLiteral("/buch.json"));
        m_progress = std::make_unique<ReadingProgressStore>(m_store);

        auto state = openedState();
        QSignalSpy noteChanges(state.get(), &BookReaderState::progressErrorChanged);
        state->selectChapter(1);
        QTRY_VERIFY(state->progressError());
        QCOMPARE(noteChanges.count(), 1);
        // The same position is tried again at the next chance.
        QCOMPARE(state->lastSaved(), std::nullopt);

        state->selectChapter(2);
        // Retried, since the outcome of this second save may arrive after selectChapter has
        // returned. The note is already on show, so another failure must not announce it again.
        QTRY_COMPARE(state->lastSaved(), std::nullopt);
        QCOMPARE(noteChanges.count(), 1);

        QVERIFY(QFile::remove(blocker));
        // The position has not moved since the failed save. It is written now because lastSaved is
        // empty and ch3 at paragraph 0 therefore still counts as unsaved.
        state->savePosition();
        QTRY_VERIFY(!state->progressError());
        QCOMPARE(noteChanges.count(), 2);
        QCOMPARE(storedPosition(), std::optional<ReadingPosition>({"ch3", 0}));
        QCOMPARE(state->lastSaved(), std::optional<ReadingPosition>({"ch3", 0}));
    }

    void failedOpeningLogsAndRetries()
    {
        DiagnosticCapture log;
        m_loader->failure = QStringLiteral("Leeres EPUB");
        auto state = makeState();
        state->open();
        QTRY_VERIFY(state->failureShown());
        QVERIFY(state->failed());
        // One captured entry holds both message and stack, separated by a line break, so a size of
        // 1 means one report and not one line of text.
        QCOMPARE(log.lines().size(), 1);
        const QString line = log.lines().constFirst();
        QVERIFY2(line.startsWith(QStringLiteral("EPUB konnte nicht geöffnet werden: Leeres EPUB\n#0 ")), qPrintable(line));
        // The stack is the one where the error was raised.
        QVERIFY2(line.contains(QStringLiteral("ScriptedLoader")) || line.contains(QStringLiteral("tst_book_reader_state")),
                 qPrintable(line));

        m_loader->failure.reset();
        // Without a pause the second opening could finish inside retry, and the loading view
        // checked below would already be gone.
        m_loader->pause = 20ms;
        QSignalSpy viewChanges(state.get(), &BookReaderState::viewChanged);
        state->retry();
        QVERIFY(state->loadingShown());
        QCOMPARE(state->loadingText(), QStringLiteral("Buch wird geöffnet …"));
        QTRY_VERIFY(state->readingShown());
        QCOMPARE(m_loader->opens, 2);
        // The two changes are from failure to loading and from loading to reading.
        QCOMPARE(viewChanges.count(), 2);
        QCOMPARE(log.lines().size(), 1);
    }

    void missingPartsFailTheOpening()
    {
        DiagnosticCapture log;
        // Gets no loader, which has to end in the failure view with a logged message instead of an
        // endless loading view.
        BookReaderState state;
        state.setProgress(m_progress.get());
        state.open();
        QTRY_VERIFY(state.failureShown());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().constFirst().startsWith(QStringLiteral("EPUB konnte nicht geöffnet werden: Kein Buch angegeben")));
    }

    void downloadProgressShows()
    {
        m_loader->progress = {std::nullopt, 0.25, 1.0};
        m_loader->pause = 30ms;
        auto state = makeState();
        QList<std::tuple<QString, bool, double>> seen;
        const auto record = [&] {
            seen.append({state->loadingText(), state->downloadIndeterminate(), state->downloadProgress()});
        };
        connect(state.get(), &BookReaderState::downloadProgressChanged, this, record);
        connect(state.get(), &BookReaderState::loadingTextChanged, this, record);
        // The initial values are recorded by hand, because no signal announces them.
        record();
        state->open();
        QTRY_VERIFY(state->readingShown());
        const QString opening = QStringLiteral("Buch wird geöffnet …");
        const QString downloading = QStringLiteral("E-Book wird heruntergeladen …");
        // Four entries mean that each report raised one signal. The empty report changes the text
        // alone, as the bar is already indeterminate at 0.0; the two numbers then change the
        // progress alone.
        QCOMPARE(seen, (QList<std::tuple<QString, bool, double>>{
                           {opening, true, 0.0},
                           {downloading, true, 0.0},
                           {downloading, false, 0.25},
                           {downloading, false, 1.0},
                       }));
    }

    void progressWaitsForTheFirstFrame()
    {
        // Both reports come at once, before the screen has shown anything.
        m_loader->progress = {std::nullopt, 0.4};
        // Built by hand because makeState calls screenShown, the very call whose absence is tested
        // here.
        auto state = std::make_unique<BookReaderState>();
        state->setLoader(m_loader.get());
        state->setProgress(m_progress.get());
        QSignalSpy progressChanges(state.get(), &BookReaderState::downloadProgressChanged);
        state->open();
        QTRY_VERIFY(state->readingShown());
        QVERIFY(!state->downloading());
        QCOMPARE(progressChanges.count(), 0);

        // Shown later: the last report held back comes into view then.
        state->screenShown();
        // Of the two reports held back, the later one with 0.4 is applied, in a single change. A
        // second screenShown finds nothing left to apply.
        QVERIFY(state->downloading());
        QCOMPARE(state->downloadProgress(), 0.4);
        QCOMPARE(progressChanges.count(), 1);
        state->screenShown();
        QCOMPARE(progressChanges.count(), 1);
    }

    void nothingAppliedAfterClosing()
    {
        m_loader->progress = {std::nullopt, 0.5};
        m_loader->pause = 40ms;
        auto state = makeState();
        state->open();
        // Waits for the first report, so that close falls in the middle of the opening: the report
        // of 0.5 and the chapters are still to come.
        QTRY_VERIFY(state->downloading());
        state->close();
        // The spies start after close and thus count late signals only.
        QSignalSpy anyView(state.get(), &BookReaderState::viewChanged);
        QSignalSpy anyProgress(state.get(), &BookReaderState::downloadProgressChanged);
        QSignalSpy anyChapter(state.get(), &BookReaderState::chapterChanged);
        QTRY_COMPARE(m_loader->delivered, 1);
        QVERIFY(state->loadingShown());
        QVERIFY(state->chapters().isEmpty());
        QCOMPARE(anyView.count() + anyProgress.count() + anyChapter.count(), 0);
        // A read sees every save asked for before it.
        QVERIFY(!storedPosition());
        QVERIFY(!QFile::exists(positionFile()));

        // A screen that is gone before its book arrives takes nothing with it.
        auto gone = makeState();
        gone->open();
        // Destroyed while the loader is still in its first pause. The loader outlives the state
        // and runs to its end, which the count of 2 confirms.
        gone.reset();
        QTRY_COMPARE(m_loader->delivered, 2);
        QVERIFY(!storedPosition());
        QVERIFY(!QFile::exists(positionFile()));
    }

    void keysScrollTheList()
    {
        // A plain object with dynamic properties is enough, because the scrolling reads and sets
        // the list's values by property name.
        QObject list;
        list.setProperty("contentY", 100.0);
        list.setProperty("originY", 0.0);
        list.setProperty("contentHeight", 5000.0);
        list.setProperty("height", 600.0);
        BookReaderState state;
        QVERIFY(state.scrollForKey(&list, Qt::Key_PageDown, Qt::NoModifier));
        // A page moves by 552 of the 600 visible, so a strip of the old page stays in view; the
        // arrow key then goes back by 48, from 652 to 604.
        QCOMPARE(list.property("contentY").toDouble(), 652.0);
        QVERIFY(state.scrollForKey(&list, Qt::Key_Up, Qt::NoModifier));
        QCOMPARE(list.property("contentY").toDouble(), 604.0);
        // False tells the caller that the key was not used. A key without a scrolling meaning and
        // a missing list both give false, and contentY stays at 604.
        QVERIFY(!state.scrollForKey(&list, Qt::Key_Tab, Qt::NoModifier));
        QVERIFY(!state.scrollForKey(nullptr, Qt::Key_Up, Qt::NoModifier));
        QCOMPARE(list.property("contentY").toDouble(), 604.0);
    }
};

QTEST_MAIN(TestBookReaderState)
#include "tst_book_reader_state.moc"
