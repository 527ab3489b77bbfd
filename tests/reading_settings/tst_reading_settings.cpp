/*
 * Covers the reader's page colours and text size, and the store that keeps both in a JSON file.
 * The first tests check free functions: contrast between colours, the page palette, and the steps
 * between text sizes. The others drive a ReadingSettingsStore, where each real change signals and
 * starts a save, and lastSave gives the future to wait for before looking at the file. Loading
 * falls back to the defaults when the file is missing or broken, and a change made before loading
 * takes precedence over the file.
 */
#include "diagnostic_capture.h"
#include "reading_settings.h"
#include "task_runner.h"
#include "test_files.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

#include <memory>

using testsupport::DiagnosticCapture;
using testsupport::fileContent;
using testsupport::runTask;
using testsupport::writeTestFile;

namespace {

// Turns the save's future into a task, the form that runTask is given throughout these tests.
QCoro::Task<> completion(QFuture<void> save)
{
    co_await save;
}

} // namespace

// Needed for the data table that has a ReadingPage column, since QTest::addColumn takes only types
// known to the meta-type system.
Q_DECLARE_METATYPE(ReadingPage)

class TestReadingSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new folder before each test and data row; the previous one is removed from the disk as
        // its owner is replaced. The settings folder inside it does not exist yet, so a save has
        // to create it.
        m_root = std::make_unique<QTemporaryDir>();
        m_file = ReadingSettingsStore::fileIn(m_root->path() + QStringLiteral("/QUILLFEN"));
    }

    void contrastFormula_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is the lighter luminance plus 0.05 over the darker one plus 0.05, so black and
        // white give 1.05 / 0.05 = 21 in either order. Pure red has a luminance of 0.2126, and
        // 1.05 / 0.2626 is 4.0 within the tolerance.
        QTest::addRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::addRow("white on black, either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::addRow("a colour on itself") << QColor(0x83, 0xBB, 0xED) << QColor(0x83, 0xBB, 0xED) << 1.0;
        // Published reference values: #767676 is the lightest grey that passes 4.5:1 on white.
        QTest::addRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::addRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::addRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
        QTest::addRow("pure blue on black") << QColor(Qt::blue) << QColor(Qt::black) << 2.44;
    }
    void contrastFormula()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
    }

    void everyPageIsReadable_data()
    {
        QTest::addColumn<ReadingPage>("page");
        QTest::addColumn<QString>("name");
        QTest::addRow("Dunkel") << ReadingPage::dark << QStringLiteral("Dunkel");
        QTest::addRow("Hell") << ReadingPage::light << QStringLiteral("Hell");
        QTest::addRow("Sepia") << ReadingPage::sepia << QStringLiteral("Sepia");
    }
    void everyPageIsReadable()
    {
        QFETCH(ReadingPage, page);
        QFETCH(QString, name);
        const PageColours colours = pageColours(page);
        QCOMPARE(pageName(page), name);
        // The name must lead back to the same page, because the name is what the settings file
        // holds.
        QCOMPARE(pageNamed(name), page);
        QVERIFY2(contrastRatio(colours.text, colours.background) >= bodyTextContrast,
            qPrintable(QString::number(contrastRatio(colours.text, colours.background))));
        QVERIFY(contrastRatio(colours.link, colours.background) >= linkAndHeadingContrast);
        QVERIFY(contrastRatio(colours.heading, colours.background) >= linkAndHeadingContrast);
        // A found word stays readable on its highlight.
        QVERIFY(contrastRatio(colours.text, colours.highlight) >= bodyTextContrast);
        // Links on a highlight may fall short of the usual limit by 1.0, while body text gets no
        // such allowance.
        QVERIFY(contrastRatio(colours.link, colours.highlight) >= linkAndHeadingContrast - 1.0);
    }

    void darkPageIsTheAppsOwn()
    {
        const PageColours dark = pageColours(ReadingPage::dark);
        QCOMPARE(dark.background, QColor(0x11, 0x15, 0x1C));
        QCOMPARE(dark.text, QColor(0xE5, 0xEA, 0xF0));
        QCOMPARE(dark.link, QColor(0x83, 0xBB, 0xED));
        QVERIFY(relativeLuminance(pageColours(ReadingPage::light).background) > 0.9);
        // Names are matched with their case: "Dunkel" is a page, "dunkel" is not.
        QVERIFY(!pageNamed(QStringLiteral("dunkel")).has_value());
    }

    void sizeSteps_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("larger");
        QTest::addColumn<int>("smaller");
        QTest::addColumn<int>("pixels");
        // The steps are 80, 90, 100, 115, 130, 150 and 175. Pixels are the percentage of 18,
        // rounded to the nearest: 115 gives 20.7 and so 21.
        QTest::addRow("smallest stays smallest") << 80 << 90 << 80 << 14;
        QTest::addRow("90") << 90 << 100 << 80 << 16;
        QTest::addRow("default") << 100 << 115 << 90 << 18;
        QTest::addRow("115") << 115 << 130 << 100 << 21;
        QTest::addRow("130") << 130 << 150 << 115 << 23;
        QTest::addRow("150") << 150 << 175 << 130 << 27;
        QTest::addRow("largest stays largest") << 175 << 175 << 150 << 32;
        QTest::addRow("between steps goes to the neighbours") << 120 << 130 << 115 << 22;
        // A size outside the steps moves to the nearest end in both directions. The pixel size is
        // not limited in that way: 50 per cent gives 9 and 300 gives 54.
        QTest::addRow("below the smallest") << 50 << 80 << 80 << 9;
        QTest::addRow("above the largest") << 300 << 175 << 175 << 54;
    }
    void sizeSteps()
    {
        QFETCH(int, percent);
        QFETCH(int, larger);
        QFETCH(int, smaller);
        QFETCH(int, pixels);
        QCOMPARE(largerTextSize(percent), larger);
        QCOMPARE(smallerTextSize(percent), smaller);
        QCOMPARE(textPixelSize(percent), pixels);
    }

    void keysChangeTheSizeAndSave()
    {
        ReadingSettingsStore store(m_file);
        QSignalSpy sizes(&store, &ReadingSettingsStore::textSizeChanged);
        QSignalSpy pages(&store, &ReadingSettingsStore::pageChanged);
        QVERIFY(store.canEnlarge());
        store.enlarge();
        store.enlarge();
        QCOMPARE(store.textSize(), 130);
        QCOMPARE(store.pixelSize(), 23);
        store.resetTextSize();
        QCOMPARE(store.textSize(), 100);
        store.resetTextSize(); // already there: no signal, no save
        for (int i = 0; i < 5; ++i)
            store.shrink();
        QCOMPARE(store.textSize(), 80);
        QVERIFY(!store.canShrink());
        // Two signals for 115 and 130, one for the reset to 100, and two for 90 and 80. The second
        // reset and the last three shrinks change nothing and stay silent.
        QCOMPARE(sizes.count(), 5);
        QCOMPARE(pages.count(), 0);
        store.setTextSize(120); // not a step
        QCOMPARE(store.textSize(), 80);
        // Saving runs asynchronously, so the file may be compared only after the last save has
        // finished.
        runTask(completion(store.lastSave()));
        QCOMPARE(fileContent(m_file), QByteArray(R"({"seite":"Dunkel","textgroesse":80})"));
    }

    void savesEndWithTheLastChange()
    {
        DiagnosticCapture log;
        {
            ReadingSettingsStore store(m_file);
            // Many changes in a row, each a save of its own; the file must end with the last.
            store.setPageIndex(1);
            store.enlarge();
            store.setPageIndex(2);
            store.enlarge();
            store.enlarge();
            store.setPageIndex(7); // no such page
            QCOMPARE(store.page(), ReadingPage::sepia);
            // Index 2 is sepia, and three enlargements lead from 100 through 115 and 130 to 150.
            // Waiting for the last save is enough, since no earlier one may write after it.
            runTask(completion(store.lastSave()));
        }
        QCOMPARE(fileContent(m_file), QByteArray(R"({"seite":"Sepia","textgroesse":150})"));
        ReadingSettingsStore reopened(m_file);
        QSignalSpy pages(&reopened, &ReadingSettingsStore::pageChanged);
        runTask(reopened.load());
        QCOMPARE(reopened.settings(), (ReadingSettings { 150, ReadingPage::sepia }));
        QCOMPARE(reopened.background(), pageColours(ReadingPage::sepia).background);
        // The new store starts with the dark page, so loading sepia is one change and signals
        // once.
        QCOMPARE(pages.count(), 1);
        QVERIFY(log.lines().isEmpty());
    }

    void brokenFileMeansDefaults_data()
    {
        // One bad member spoils the whole file: "Hell" beside the size 120 does not give a light
        // page, but the defaults for both. An empty file counts as broken too, unlike a missing
        // one.
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("not JSON") << QByteArray("{\"seite\":\"Hell\",");
        QTest::addRow("not an object") << QByteArray("[130]");
        QTest::addRow("size not a step") << QByteArray(R"({"seite":"Hell","textgroesse":120})");
        QTest::addRow("size a text") << QByteArray(R"({"seite":"Hell","textgroesse":"130"})");
        QTest::addRow("unknown page") << QByteArray(R"({"seite":"Nacht","textgroesse":130})");
        QTest::addRow("page missing") << QByteArray(R"({"textgroesse":130})");
        QTest::addRow("not UTF-8") << QByteArray("{\"seite\":\"H\xFF\",\"textgroesse\":130}");
        QTest::addRow("empty") << QByteArray();
    }
    void brokenFileMeansDefaults()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeTestFile(m_file, content));
        DiagnosticCapture log;
        ReadingSettingsStore store(m_file);
        QSignalSpy sizes(&store, &ReadingSettingsStore::textSizeChanged);
        runTask(store.load());
        QCOMPARE(store.settings(), ReadingSettings {});
        // The store already held the defaults, so falling back to them is no change and must not
        // signal.
        QCOMPARE(sizes.count(), 0);
        // The reader sees no error, so this one line in the log is the sign that the file was
        // rejected.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().front().startsWith(QStringLiteral("Leseeinstellungen nicht lesbar: ")),
            qPrintable(log.lines().front()));
        // The broken file is left alone until the reader changes something.
        QCOMPARE(fileContent(m_file), content);
        store.enlarge();
        runTask(completion(store.lastSave()));
        // The change starts from the defaults, 100 to 115 on the dark page, and the save replaces
        // the broken content with a file that decodes again.
        QCOMPARE(ReadingSettings::decode(fileContent(m_file)), (ReadingSettings { 115, ReadingPage::dark }));
    }

    void missingFileMeansDefaultsQuietly()
    {
        DiagnosticCapture log;
        ReadingSettingsStore store(m_file);
        runTask(store.load());
        QCOMPARE(store.settings(), ReadingSettings {});
        QVERIFY(log.lines().isEmpty());
        // Loading alone must not create the file; that is left to the first change.
        QVERIFY(!QFileInfo::exists(m_file));
    }

    void changeBeforeLoadWins()
    {
        QVERIFY(writeTestFile(m_file, R"({"seite":"Sepia","textgroesse":175})"));
        ReadingSettingsStore store(m_file);
        store.setPage(ReadingPage::light);
        runTask(store.load());
        // The early change wins as a whole: the page stays light, and the size 175 in the file is
        // not taken over either but stays at the default 100.
        QCOMPARE(store.settings(), (ReadingSettings { 100, ReadingPage::light }));
        runTask(completion(store.lastSave()));
        QCOMPARE(fileContent(m_file), QByteArray(R"({"seite":"Hell","textgroesse":100})"));
    }

    void failedSaveKeepsTheChange()
    {
        // The settings folder's place is taken by a file, so no save can succeed.
        QVERIFY(writeTestFile(QFileInfo(m_file).path(), "kein Ordner"));
        DiagnosticCapture log;
        ReadingSettingsStore store(m_file);
        store.setPage(ReadingPage::sepia);
        store.enlarge();
        runTask(completion(store.lastSave()));
        QCOMPARE(store.settings(), (ReadingSettings { 115, ReadingPage::sepia }));
        // Two changes mean two saves, and each reports its own failure. Both lines must be there
        // once the last save is done, so the first save cannot still be pending then.
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.lines().front().startsWith(QStringLiteral("Leseeinstellungen nicht gespeichert: ")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_file;
};

QTEST_GUILESS_MAIN(TestReadingSettings)
#include "tst_reading_settings.moc"
