/*
 * Exercises how a reading position is stored per book and turned into a progress figure. Each test
 * gets a fresh temporary folder, writes through a ReadingProgress store or puts raw bytes in its
 * file, then reads back through the store or compares the file byte for byte. Reads are tasks and
 * saves are futures, so both are driven to their end with runTask. The later tests cover the
 * arithmetic: paragraphs before the position, divided by those in the book, shown as a whole
 * percentage. That figure is saved with the position once the store knows the book's outline.
 */
#include "book_progress.h"
#include "errors.h"
#include "reading_progress.h"
#include "task_runner.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

using testsupport::fileContent;
using testsupport::runTask;
using testsupport::runTaskExpecting;
using testsupport::writeTestFile;

namespace {

// Wraps a save's future in a task, because the runTask helpers are given tasks here. An exception
// stored in the future is thrown again by the co_await, which is how runTaskExpecting gets to see
// a failed save.
QCoro::Task<> completion(QFuture<void> write)
{
    co_await write;
}

} // namespace

// QTest::addColumn and QFETCH need column types that are declared to Qt's meta-type system, and
// the macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(std::optional<ReadingPosition>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(ReadingPosition)

class TestReadingProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // a file left by another.
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder from
        // the disk. The folders named in m_file do not exist yet at this point.
        m_root = std::make_unique<QTemporaryDir>();
        m_file = m_root->path() + QStringLiteral("/QUILLFEN/Lesestand/buch.json");
    }

    void fileContentReadsBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<ReadingPosition>>("expected");

        // Content that is valid UTF-8 but holds no usable position reads as none and raises
        // nothing; unreadable files and broken encoding raise instead, as two tests below show.
        const std::optional<ReadingPosition> none;
        const std::optional<ReadingPosition> ch3 { ReadingPosition { QStringLiteral("ch3"), 12 } };
        QTest::addRow("as written") << QByteArray(R"({"chapter":"ch3","paragraph":12})") << ch3;
        QTest::addRow("white space and other members")
            << QByteArray(R"( { "paragraph" : 12, "extra": [1], "chapter" : "ch3" } )") << ch3;
        // An empty chapter name together with paragraph 0 is still a position and must not be
        // mistaken for a missing one.
        QTest::addRow("paragraph zero") << QByteArray(R"({"chapter":"","paragraph":0})")
                                        << std::optional(ReadingPosition { QString(), 0 });
        QTest::addRow("negative paragraph") << QByteArray(R"({"chapter":"ch3","paragraph":-1})") << none;
        QTest::addRow("fractional paragraph") << QByteArray(R"({"chapter":"ch3","paragraph":12.5})") << none;
        // JSON does not tell 12.0 from 12: a number whose value is whole is a whole number.
        QTest::addRow("paragraph 12.0") << QByteArray(R"({"chapter":"ch3","paragraph":12.0})") << ch3;
        QTest::addRow("paragraph as a string") << QByteArray(R"({"chapter":"ch3","paragraph":"12"})") << none;
        QTest::addRow("paragraph null") << QByteArray(R"({"chapter":"ch3","paragraph":null})") << none;
        QTest::addRow("paragraph missing") << QByteArray(R"({"chapter":"ch3"})") << none;
        QTest::addRow("chapter a number") << QByteArray(R"({"chapter":3,"paragraph":12})") << none;
        // 1e30 is a whole number, but the largest signed 64-bit value is about 9.2e18, so a check
        // for a fraction alone would let it through to an overflowing conversion.
        QTest::addRow("paragraph beyond 64 bits") << QByteArray(R"({"chapter":"c","paragraph":1e30})") << none;
        QTest::addRow("array") << QByteArray(R"([{"chapter":"ch3","paragraph":12}])") << none;
        QTest::addRow("empty") << QByteArray() << none;
        QTest::addRow("not JSON") << QByteArray("chapter=ch3") << none;
    }

    void fileContentReadsBack()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<ReadingPosition>, expected);
        QVERIFY(writeTestFile(m_file, json));
        ReadingProgress store(m_file);
        QCOMPARE(runTask(store.read()), expected);
    }

    void positionIsWrittenCompactly()
    {
        ReadingProgress store(m_file);
        runTask(completion(store.save({ QStringLiteral("kapitel-\"1\"-ä"), 7 })));
        QCOMPARE(fileContent(m_file), QByteArray("{\"chapter\":\"kapitel-\\\"1\\\"-ä\",\"paragraph\":7}"));
    }

    void missingFileOrFolderReadsAsNone()
    {
        ReadingProgress store(m_file);
        QCOMPARE(runTask(store.read()), std::nullopt);
        // Reading must leave no trace: asking for the position of a book that was never opened
        // does not create the folder.
        QVERIFY(!QFileInfo::exists(QFileInfo(m_file).absolutePath()));
    }

    void unreadableFileRaises()
    {
        QVERIFY(QDir().mkpath(m_file)); // a folder where the file should be
        ReadingProgress store(m_file);
        // Something that exists but cannot be read is an error, unlike a missing file, which just
        // means that there is no position yet.
        QVERIFY(runTaskExpecting<FileSystemError>(store.read()));
    }

    void fileThatIsNotUtf8Raises()
    {
        // The byte 0xFF occurs nowhere in valid UTF-8. Such a file raises FormatError, while the
        // plain text "chapter=ch3" in the table above reads as none.
        QVERIFY(writeTestFile(m_file, QByteArray("{\"chapter\":\"\xff\",\"paragraph\":1}")));
        ReadingProgress store(m_file);
        QVERIFY(runTaskExpecting<FormatError>(store.read()));
    }

    void savesRunInTheOrderAskedAndReadsWaitForThem()
    {
        ReadingProgress store(m_file);
        QStringList finished;
        QList<std::shared_ptr<QFutureWatcher<void>>> watchers;
        for (const char *chapter : { "eins", "zwei", "drei" }) {
            auto watcher = std::make_shared<QFutureWatcher<void>>();
            // Connected before setFuture, so that a save which finishes at once is still noticed.
            // The chapter is captured by value because the loop variable changes, while the list
            // is shared by all three callbacks.
            connect(watcher.get(), &QFutureWatcherBase::finished, this,
                [&finished, chapter] { finished.append(QString::fromLatin1(chapter)); });
            watcher->setFuture(store.save({ QString::fromLatin1(chapter), 1 }));
            watchers.append(watcher);
        }
        // Issued before any save has been waited for, the read still sees the last one.
        QCOMPARE(runTask(store.read()), std::optional(ReadingPosition { QStringLiteral("drei"), 1 }));
        // The watchers report through the event loop, so their signals may arrive after the read
        // has returned. QTRY_COMPARE keeps processing events until the list is complete or its
        // time runs out.
        QTRY_COMPARE(
            finished, (QStringList { QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei") }));
        QCOMPARE(fileContent(m_file), QByteArray(R"({"chapter":"drei","paragraph":1})"));
    }

    void failedSaveReportsItsErrorAndDoesNotBlockTheNext()
    {
        const QString folder = QFileInfo(m_file).absolutePath();
        // A plain file takes the folder's path, so the store cannot create the folder and the save
        // has to fail.
        QVERIFY(writeTestFile(folder, "a file where the folder belongs"));
        ReadingProgress store(m_file);

        QFuture<void> failing = store.save({ QStringLiteral("eins"), 1 });
        const auto error = runTaskExpecting<FileSystemError>(completion(failing));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Ordner konnte nicht angelegt werden"));

        // With the obstacle gone, the same store must save again: one failed save may not leave
        // later ones stuck behind it.
        QVERIFY(QFile::remove(folder));
        runTask(completion(store.save({ QStringLiteral("zwei"), 2 })));
        QCOMPARE(runTask(store.read()), std::optional(ReadingPosition { QStringLiteral("zwei"), 2 }));
    }

    void storesAreMadeForValidKeysOnlyAndKeptPerKey()
    {
        const QString folder = m_root->filePath(QStringLiteral("Lesestand"));
        const auto store = ReadingProgress::forBook(folder, QStringLiteral("der-weg-2"));
        QCOMPARE(store->file(), folder + QStringLiteral("/der-weg-2.json"));
        // The accepted keys here use lower case letters, digits and hyphens. The key becomes a
        // file name, so "../x" and "a/b" would lead out of the folder. "abc\n" is listed because a
        // pattern that ends in $ also matches just before a final line break.
        for (const QString &key : { QString(), QStringLiteral("../x"), QStringLiteral("A"), QStringLiteral("a/b"),
                 QStringLiteral("a.b"), QStringLiteral("a b"), QStringLiteral("ä"), QStringLiteral("abc\n") }) {
            try {
                (void)ReadingProgress::forBook(folder, key);
                // Reached only if forBook did not throw. QFAIL records the failure and returns
                // from the test.
                QFAIL(qPrintable(QStringLiteral("accepted the key '%1'").arg(key)));
            } catch (const FormatError &error) {
                QCOMPARE(error.message(), QStringLiteral("Ungültiger Buchschlüssel: ") + key);
            }
        }

        ReadingProgressStores stores(folder);
        const auto first = stores.forKey(QStringLiteral("buch-a"));
        // Asking twice for one key must give the same store. The save order tested above is that
        // of a single store, so two stores on one file would not be covered by it.
        QCOMPARE(stores.forKey(QStringLiteral("buch-a")), first);
        QCOMPARE(first->file(), folder + QStringLiteral("/buch-a.json"));
        QVERIFY(stores.forKey(QStringLiteral("buch-b")) != first);
    }

    void percentRule_data()
    {
        QTest::addColumn<std::optional<double>>("fraction");
        QTest::addColumn<QString>("expected");
        QTest::addRow("start") << std::optional(0.0) << QStringLiteral("0 %");
        QTest::addRow("a third") << std::optional(34.0 / 100.0) << QStringLiteral("34 %");
        QTest::addRow("rounded down") << std::optional(0.349) << QStringLiteral("34 %");
        // 0.29 * 100 is 28.999999999999996 in double arithmetic, so plain rounding down would show
        // 28. The rule has to absorb that error and still keep 0.349 at 34 and 0.999 at 99.
        QTest::addRow("0.29 is not 28") << std::optional(0.29) << QStringLiteral("29 %");
        QTest::addRow("almost all is not all") << std::optional(0.999) << QStringLiteral("99 %");
        QTest::addRow("barely begun") << std::optional(0.004) << QStringLiteral("0 %");
        QTest::addRow("all") << std::optional(1.0) << QStringLiteral("100 %");
        QTest::addRow("beyond one") << std::optional(1.5) << QStringLiteral("100 %");
        QTest::addRow("negative") << std::optional(-0.2) << QStringLiteral("0 %");
        // NaN compares false with every number, so limiting the value to 0 and 1 does not catch
        // it; the expected text is empty, as for an unknown fraction.
        QTest::addRow("not a number") << std::optional(std::nan("")) << QString();
        QTest::addRow("unknown") << std::optional<double>() << QString();
    }

    void percentRule()
    {
        QFETCH(std::optional<double>, fraction);
        QFETCH(QString, expected);
        QCOMPARE(progressPercentText(fraction), expected);
    }

    void fractionCountsParagraphsBeforeThePosition_data()
    {
        QTest::addColumn<ReadingPosition>("position");
        QTest::addColumn<std::optional<double>>("expected");
        // 10 + 30 + 60 = 100 paragraphs.
        QTest::addRow("first paragraph") << ReadingPosition { QStringLiteral("a"), 0 } << std::optional(0.0);
        QTest::addRow("inside the first chapter") << ReadingPosition { QStringLiteral("a"), 4 } << std::optional(0.04);
        QTest::addRow("start of the second") << ReadingPosition { QStringLiteral("b"), 0 } << std::optional(0.10);
        // The chapters before it count in full: 10 + 30 + 24 = 64 of 100.
        QTest::addRow("inside the third") << ReadingPosition { QStringLiteral("c"), 24 } << std::optional(0.64);
        // Only the paragraphs before the position count, 10 + 30 + 59 = 99, so even the last
        // paragraph does not reach 1.
        QTest::addRow("last paragraph") << ReadingPosition { QStringLiteral("c"), 59 } << std::optional(0.99);
        // Paragraph 500 of a chapter with 10 is held at the chapter's end, which gives the same
        // 0.10 as the start of the second chapter.
        QTest::addRow("paragraph past the chapter's end")
            << ReadingPosition { QStringLiteral("a"), 500 } << std::optional(0.10);
        QTest::addRow("unknown chapter") << ReadingPosition { QStringLiteral("z"), 0 } << std::optional<double>();
    }

    void fractionCountsParagraphsBeforeThePosition()
    {
        QFETCH(ReadingPosition, position);
        QFETCH(std::optional<double>, expected);
        const QList<ChapterExtent> book { { QStringLiteral("a"), QStringLiteral("Eins"), 10 },
            { QStringLiteral("b"), QStringLiteral("Zwei"), 30 }, { QStringLiteral("c"), QStringLiteral("Drei"), 60 } };
        const std::optional<double> fraction = readingFraction(book, position);
        // Compared first, so that the values are dereferenced only when both are there. The
        // fractions are then compared with a tolerance because decimal values such as 0.64 have no
        // exact double.
        QCOMPARE(fraction.has_value(), expected.has_value());
        if (expected)
            QVERIFY2(qAbs(*fraction - *expected) < 1e-12, qPrintable(QString::number(*fraction)));
        // A book without chapters has no paragraphs to divide by, so the result is none for each
        // position in the table.
        QCOMPARE(readingFraction({}, position), std::nullopt);
    }

    void savesCarryTheProgressCountedAtTheLastOpening()
    {
        ReadingProgress store(m_file);
        runTask(completion(store.save({ QStringLiteral("b"), 5 })));
        // Before an opening told the store the book's size, the file holds the position only.
        QCOMPARE(fileContent(m_file), QByteArray(R"({"chapter":"b","paragraph":5})"));
        QCOMPARE(runTask(store.readSummary())->fraction(), std::nullopt);

        // From here on a save can work out the progress: 10 paragraphs of "a" plus 5 of "b" make
        // 15 of 40. The file written earlier is not changed by this call, only by the next save.
        store.setOutline({ { QStringLiteral("a"), QStringLiteral("Eins"), 10 },
            { QStringLiteral("b"), QStringLiteral("Zwei"), 30 } });
        runTask(completion(store.save({ QStringLiteral("b"), 5 })));
        QCOMPARE(fileContent(m_file),
            QByteArray(
                R"({"chapter":"b","chapterTitle":"Zwei","paragraph":5,"paragraphsBefore":15,"paragraphsInBook":40})"));
        // A new store, as after a restart, reads it back without the book.
        ReadingProgress again(m_file);
        const std::optional<ReadingSummary> summary = runTask(again.readSummary());
        QVERIFY(summary);
        QCOMPARE(summary->position, (ReadingPosition { QStringLiteral("b"), 5 }));
        QCOMPARE(summary->chapterTitle, QStringLiteral("Zwei"));
        QCOMPARE(summary->fraction(), std::optional(15.0 / 40.0));
        QCOMPARE(runTask(again.read()), std::optional(ReadingPosition { QStringLiteral("b"), 5 }));
    }

    void summaryThatDoesNotAddUpKeepsThePosition_data()
    {
        // In each row the position itself is sound and only the counts are not: 50 of 40, 0 of 0,
        // a negative count, and a count given as a string. The counts are dropped and the position
        // survives.
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("more before than in the book")
            << QByteArray(R"({"chapter":"b","paragraph":5,"paragraphsBefore":50,"paragraphsInBook":40})");
        QTest::addRow("empty book") << QByteArray(
            R"({"chapter":"b","paragraph":5,"paragraphsBefore":0,"paragraphsInBook":0})");
        QTest::addRow("negative") << QByteArray(
            R"({"chapter":"b","paragraph":5,"paragraphsBefore":-1,"paragraphsInBook":40})");
        QTest::addRow("as text") << QByteArray(
            R"({"chapter":"b","paragraph":5,"paragraphsBefore":"1","paragraphsInBook":40})");
    }

    void summaryThatDoesNotAddUpKeepsThePosition()
    {
        QFETCH(QByteArray, json);
        const std::optional<ReadingSummary> summary = ReadingProgress::decodeSummary(json);
        QVERIFY(summary);
        QCOMPARE(summary->position, (ReadingPosition { QStringLiteral("b"), 5 }));
        QCOMPARE(summary->fraction(), std::nullopt);
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_file;
};

QTEST_GUILESS_MAIN(TestReadingProgress)
#include "tst_reading_progress.moc"
