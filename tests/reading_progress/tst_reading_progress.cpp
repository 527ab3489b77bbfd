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

using testsupport::runTask;
using testsupport::runTaskExpecting;
using testsupport::fileContent;
using testsupport::writeTestFile;

namespace {

QCoro::Task<> completion(QFuture<void> write)
{
    co_await write;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<ReadingPosition>)

class TestReadingProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        m_file = m_root->path() + QStringLiteral("/QUILLFEN/Lesestand/buch.json");
    }

    void fileContentReadsBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<ReadingPosition>>("expected");

        const std::optional<ReadingPosition> none;
        const std::optional<ReadingPosition> ch3{ReadingPosition{QStringLiteral("ch3"), 12}};
        QTest::addRow("as written") << QByteArray(R"({"chapter":"ch3","paragraph":12})") << ch3;
        QTest::addRow("white space and other members")
            << QByteArray(R"( { "paragraph" : 12, "extra": [1], "chapter" : "ch3" } )") << ch3;
        QTest::addRow("paragraph zero") << QByteArray(R"({"chapter":"","paragraph":0})")
                                        << std::optional(ReadingPosition{QString(), 0});
        QTest::addRow("negative paragraph") << QByteArray(R"({"chapter":"ch3","paragraph":-1})") << none;
        QTest::addRow("fractional paragraph") << QByteArray(R"({"chapter":"ch3","paragraph":12.5})") << none;
        // JSON does not tell 12.0 from 12: a number whose value is whole is a whole number.
        QTest::addRow("paragraph 12.0") << QByteArray(R"({"chapter":"ch3","paragraph":12.0})") << ch3;
        QTest::addRow("paragraph as a string") << QByteArray(R"({"chapter":"ch3","paragraph":"12"})") << none;
        QTest::addRow("paragraph null") << QByteArray(R"({"chapter":"ch3","paragraph":null})") << none;
        QTest::addRow("paragraph missing") << QByteArray(R"({"chapter":"ch3"})") << none;
        QTest::addRow("chapter a number") << QByteArray(R"({"chapter":3,"paragraph":12})") << none;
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
        runTask(completion(store.save({QStringLiteral("kapitel-\"1\"-ä"), 7})));
        QCOMPARE(fileContent(m_file), QByteArray("{\"chapter\":\"kapitel-\\\"1\\\"-ä\",\"paragraph\":7}"));
    }

    void missingFileOrFolderReadsAsNone()
    {
        ReadingProgress store(m_file);
        QCOMPARE(runTask(store.read()), std::nullopt);
        QVERIFY(!QFileInfo::exists(QFileInfo(m_file).absolutePath()));
    }

    void unreadableFileRaises()
    {
        QVERIFY(QDir().mkpath(m_file)); // a folder where the file should be
        ReadingProgress store(m_file);
        QVERIFY(runTaskExpecting<FileSystemError>(store.read()));
    }

    void fileThatIsNotUtf8Raises()
    {
        QVERIFY(writeTestFile(m_file, QByteArray("{\"chapter\":\"\xff\",\"paragraph\":1}")));
        ReadingProgress store(m_file);
        QVERIFY(runTaskExpecting<FormatError>(store.read()));
    }

    void savesRunInTheOrderAskedAndReadsWaitForThem()
    {
        ReadingProgress store(m_file);
        QStringList finished;
        QList<std::shared_ptr<QFutureWatcher<void>>> watchers;
        for (const char *chapter : {"eins", "zwei", "drei"}) {
            auto watcher = std::make_shared<QFutureWatcher<void>>();
            connect(watcher.get(), &QFutureWatcherBase::finished, this,
                    [&finished, chapter] { finished.append(QString::fromLatin1(chapter)); });
            watcher->setFuture(store.save({QString::fromLatin1(chapter), 1}));
            watchers.append(watcher);
        }
        // Issued before any save has been waited for, the read still sees the last one.
        QCOMPARE(runTask(store.read()), std::optional(ReadingPosition{QStringLiteral("drei"), 1}));
        QTRY_COMPARE(finished, (QStringList{QStringLiteral("eins"), QStringLiteral("zwei"), QStringLiteral("drei")}));
        QCOMPARE(fileContent(m_file), QByteArray(R"({"chapter":"drei","paragraph":1})"));
    }

    void failedSaveReportsItsErrorAndDoesNotBlockTheNext()
    {
        const QString folder = QFileInfo(m_file).absolutePath();
        QVERIFY(writeTestFile(folder, "a file where the folder belongs"));
        ReadingProgress store(m_file);

        QFuture<void> failing = store.save({QStringLiteral("eins"), 1});
        const auto error = runTaskExpecting<FileSystemError>(completion(failing));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Ordner konnte nicht angelegt werden"));

        QVERIFY(QFile::remove(folder));
        runTask(completion(store.save({QStringLiteral("zwei"), 2})));
        QCOMPARE(runTask(store.read()), std::optional(ReadingPosition{QStringLiteral("zwei"), 2}));
    }

    void storesAreMadeForValidKeysOnlyAndKeptPerKey()
    {
        const QString folder = m_root->filePath(QStringLiteral("Lesestand"));
        const auto store = ReadingProgress::forBook(folder, QStringLiteral("der-weg-2"));
        QCOMPARE(store->file(), folder + QStringLiteral("/der-weg-2.json"));
        for (const QString &key : {QString(), QStringLiteral("../x"), QStringLiteral("A"), QStringLiteral("a/b"),
                                   QStringLiteral("a.b"), QStringLiteral("a b"), QStringLiteral("ä"),
                                   QStringLiteral("abc\n")}) {
            try {
                (void)ReadingProgress::forBook(folder, key);
                QFAIL(qPrintable(QStringLiteral("accepted the key '%1'").arg(key)));
            } catch (const FormatError &error) {
                QCOMPARE(error.message(), QStringLiteral("Ungültiger Buchschlüssel: ") + key);
            }
        }

        ReadingProgressStores stores(folder);
        const auto first = stores.forKey(QStringLiteral("buch-a"));
        QCOMPARE(stores.forKey(QStringLiteral("buch-a")), first);
        QCOMPARE(first->file(), folder + QStringLiteral("/buch-a.json"));
        QVERIFY(stores.forKey(QStringLiteral("buch-b")) != first);
    }

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_file;
};

QTEST_GUILESS_MAIN(TestReadingProgress)
#include "tst_reading_progress.moc"
