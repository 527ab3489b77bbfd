/*
 * Checks how a found update is remembered from one program run to the next. Encoding, decoding and
 * the comparison with the installed version are plain functions, tested mostly through data
 * tables; KeptUpdateStore is tested on real files in temporary folders. Its keep() returns a
 * future, so tests wait with settled() before they look at the file, while recall() answers
 * directly. DiagnosticCapture shows which outcomes leave a line in the log and which pass quietly.
 */
#include "diagnostic_capture.h"
#include "errors.h"
#include "kept_update.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

namespace {

const QUrl manifest(QStringLiteral("https://downloads.quillfen.example/app/windows/latest.json"));
const QUrl linuxManifest(QStringLiteral("https://downloads.quillfen.example/app/linux/latest.json"));
// The download lies in the folder of the Windows manifest and is a zip. Decoding insists on both,
// so changing one of these constants alone breaks the round trips.
const AppUpdate update150 { QUrl(QStringLiteral(
                                "https://downloads.quillfen.example/app/windows/QUILLFEN-1.5.0-win.zip")),
    QStringLiteral("1.5.0") };

// An unreadable file and an empty one look alike here; either way decoding yields no release and
// the comparing test fails.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // On failure QVERIFY records the error but leaves only this helper; the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed when the QFile is destroyed at the end of the function, so callers can
    // read the file straight away.
    file.write(bytes);
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Supplies valid JSON whose top level is not an object.
QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Waits for a write of the store, whatever its outcome.
bool settled(QFuture<void> write)
{
    // Processes events while waiting, so work that needs this thread can proceed. A future holding
    // an exception also counts as finished, and isFinished() does not rethrow it. Returns false
    // after 10 s.
    return QTest::qWaitFor([&write] { return write.isFinished(); }, 10000);
}

} // namespace

// There is no shared fixture: each test that needs files makes its own QTemporaryDir, so the tests
// do not depend on their order.
class TestKeptUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodedReleasesDecodeToThemselves()
    {
        const KeptRelease kept { manifest, update150 };
        const QByteArray bytes = encodeKeptRelease(kept);
        QCOMPARE(decodeKeptRelease(bytes), std::optional<KeptRelease>(kept));
        // The encoding is compact JSON, and neither the URLs nor the version here contain a space.
        QVERIFY(!bytes.contains(' '));
        // The accepted package type follows the manifest: .tar.gz passes here but is refused below
        // under the Windows manifest.
        const KeptRelease linuxRelease { linuxManifest,
            { QUrl(QStringLiteral("https://downloads.quillfen.example/app/linux/QUILLFEN-2.0.0.tar.gz")),
                QStringLiteral("2.0.0") } };
        QCOMPARE(decodeKeptRelease(encodeKeptRelease(linuxRelease)), std::optional<KeptRelease>(linuxRelease));
    }

    // Whatever the file says, the browser is sent only where the manifest could have sent it.
    void brokenOrForeignContentIsNoRelease_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString m = manifest.toString();
        const QString folder = QStringLiteral("https://downloads.quillfen.example/app/windows/");
        QTest::addRow("empty") << QByteArray();
        // 40 bytes are fewer than the manifest URL alone takes, so the JSON breaks off inside.
        QTest::addRow("cut short") << encodeKeptRelease({ manifest, update150 }).left(40);
        QTest::addRow("not an object") << json(QJsonArray { QStringLiteral("1.5.0") });
        // From here on most rows are valid except for the point in their name, so a rejection can
        // be traced to one rule.
        QTest::addRow("version missing") << json(
            QJsonObject { { "manifest", m }, { "download", folder + "QUILLFEN-1.5.0.zip" } });
        // A JSON number is not converted to text; the version has to be a string.
        QTest::addRow("version a number") << json(
            QJsonObject { { "manifest", m }, { "version", 150 }, { "download", folder + "QUILLFEN-1.5.0.zip" } });
        // The leading "v" alone is enough for a refusal, as the download is one that would
        // otherwise pass.
        QTest::addRow("version not strict") << json(
            QJsonObject { { "manifest", m }, { "version", "v1.5.0" }, { "download", folder + "QUILLFEN-1.5.0.zip" } });
        QTest::addRow("download on another host") << json(QJsonObject { { "manifest", m }, { "version", "1.5.0" },
            { "download", "https://evil.example/app/windows/QUILLFEN-1.5.0.zip" } });
        // The host matches, but the file lies at the root instead of in app/windows/, so comparing
        // hosts would not be enough.
        QTest::addRow("download in another folder") << json(QJsonObject { { "manifest", m }, { "version", "1.5.0" },
            { "download", "https://downloads.quillfen.example/QUILLFEN-1.5.0.zip" } });
        QTest::addRow("download no package")
            << json(QJsonObject { { "manifest", m }, { "version", "1.5.0" }, { "download", folder + "setup.msi" } });
        QTest::addRow("another platform's package") << json(QJsonObject {
            { "manifest", m }, { "version", "1.5.0" }, { "download", folder + "QUILLFEN-1.5.0.tar.gz" } });
        // Manifest and download both use http and agree in host and folder, which leaves the
        // scheme as the only reason to refuse.
        QTest::addRow("manifest over http") << json(QJsonObject {
            { "manifest", "http://downloads.quillfen.example/app/windows/latest.json" }, { "version", "1.5.0" },
            { "download", "http://downloads.quillfen.example/app/windows/QUILLFEN-1.5.0.zip" } });
    }

    void brokenOrForeignContentIsNoRelease()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(decodeKeptRelease(bytes), std::nullopt);
    }

    void whatAKeptReleaseMeansNow_data()
    {
        QTest::addColumn<QUrl>("askedManifest");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("shown");
        // Not simply the opposite of "shown": in the last row both are false.
        QTest::addColumn<bool>("caughtUp");
        QTest::addRow("still newer") << manifest << "1.4.2" << true << false;
        // Parts are compared from the left as numbers: 1 equals 1, then 5 beats 4, and the final
        // 10 no longer matters.
        QTest::addRow("newer by the numbers") << manifest << "1.4.10" << true << false;
        QTest::addRow("installed now") << manifest << "1.5.0" << false << true;
        // Read as numbers, 01.05.0 equals 1.5.0, so the release counts as installed.
        QTest::addRow("installed with leading zeros") << manifest << "01.05.0" << false << true;
        // The row that tells numbers from text: 10 is greater than 5, while as strings "1.10.0"
        // would sort before "1.5.0".
        QTest::addRow("installed beyond it") << manifest << "1.10.0" << false << true;
        QTest::addRow("installed version unknown") << manifest << "" << false << true;
        // 1.5.0 is newer than 1.4.2, but it came from the other manifest. It is not offered, nor
        // is it caught up.
        QTest::addRow("another manifest") << linuxManifest << "1.4.2" << false << false;
    }

    void whatAKeptReleaseMeansNow()
    {
        QFETCH(QUrl, askedManifest);
        QFETCH(QString, installed);
        QFETCH(bool, shown);
        QFETCH(bool, caughtUp);
        const KeptRelease kept { manifest, update150 };
        QCOMPARE(
            keptUpdateFor(kept, askedManifest, installed), shown ? std::optional<AppUpdate>(update150) : std::nullopt);
        // isCaughtUp() takes no manifest, so its answer depends on the versions alone.
        QCOMPARE(isCaughtUp(kept, installed), caughtUp);
    }

    void aKeptUpdateIsRecalledByTheNextRun()
    {
        QTemporaryDir folder;
        // The folder "Update" does not exist yet; the store has to create it when it first writes.
        const QString file = folder.filePath(QStringLiteral("Update/neue-version.json"));
        {
            // The inner scope ends this store, so the one made below can know the update only from
            // the file.
            KeptUpdateStore store(file, QStringLiteral("1.4.2"));
            // A file that is not there yet is an ordinary case and gives no update.
            QCOMPARE(store.recall(manifest), std::nullopt);
            QVERIFY(settled(store.keep(manifest, update150)));
        }
        // Safely saved: the file alone, no temporary folder beside it.
        QCOMPARE(QDir(folder.filePath(QStringLiteral("Update")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("neue-version.json") });
        KeptUpdateStore nextRun(file, QStringLiteral("1.4.2"));
        QCOMPARE(nextRun.recall(manifest), std::optional<AppUpdate>(update150));
        // A check that finds nothing newer drops it.
        QVERIFY(settled(nextRun.keep(manifest, std::nullopt)));
        // Keeping nothing removes the file instead of leaving an empty one, which the next run
        // would have to pass over as broken.
        QVERIFY(!QFile::exists(file));
        QCOMPARE(nextRun.recall(manifest), std::nullopt);
    }

    void aReleaseInstalledMeanwhileIsDropped()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("neue-version.json"));
        writeBytes(file, encodeKeptRelease({ manifest, update150 }));
        // The installed version equals the kept 1.5.0, so the file has served its purpose.
        KeptUpdateStore store(file, QStringLiteral("1.5.0"));
        testsupport::DiagnosticCapture log;
        QCOMPARE(store.recall(manifest), std::nullopt);
        // recall() hands out no future to wait on, so the test polls until the file is gone.
        QTRY_VERIFY(!QFile::exists(file));
        // Catching up is the normal end of a kept release and must not be logged, unlike the
        // broken file in the next test.
        QVERIFY(log.lines().isEmpty());
    }

    void aBrokenFileIsPassedOverWithOneLine()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("neue-version.json"));
        // The text stops in the middle of the manifest URL, so it does not parse as JSON.
        writeBytes(file, "{\"manifest\":\"https://downloads.qu");
        KeptUpdateStore store(file, QStringLiteral("1.4.2"));
        testsupport::DiagnosticCapture log;
        QCOMPARE(store.recall(manifest), std::nullopt);
        // Exactly one line: the damage is reported without repetition, and recall() still returns
        // normally.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(QStringLiteral("Gemerktes Update wird übergangen: ")),
            qPrintable(log.lines().first()));
        // The next check writes over it.
        QVERIFY(settled(store.keep(manifest, update150)));
        // Reads the file directly instead of through the store, so the result cannot come from
        // something the store holds in memory.
        QCOMPARE(decodeKeptRelease(fileBytes(file)), std::optional<KeptRelease>(KeptRelease { manifest, update150 }));
    }

    void writesRunInTheOrderTheyWereAskedFor()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("Update/neue-version.json"));
        KeptUpdateStore store(file, QStringLiteral("1.4.2"));
        const AppUpdate update160 { QUrl(QStringLiteral(
                                        "https://downloads.quillfen.example/app/windows/QUILLFEN-1.6.0.zip")),
            QStringLiteral("1.6.0") };
        (void)store.keep(manifest, update150);
        (void)store.keep(manifest, std::nullopt);
        // The first two futures are dropped, which neither cancels nor awaits their work. Waiting
        // for the third is enough only if writes run in order: were the removal to run last, the
        // file would be missing, and were 1.5.0 last, recall() would return the older update.
        QVERIFY(settled(store.keep(manifest, update160)));
        QCOMPARE(store.recall(manifest), std::optional<AppUpdate>(update160));
    }

    void aFailedWriteIsLoggedAndCarried()
    {
        QTemporaryDir folder;
        // A file where the store's folder should be.
        writeBytes(folder.filePath(QStringLiteral("Update")), "kein Ordner");
        // The path needs "Update" to be a folder, but a file of that name is in the way, so the
        // write cannot succeed.
        KeptUpdateStore store(folder.filePath(QStringLiteral("Update/neue-version.json")), QStringLiteral("1.4.2"));
        testsupport::DiagnosticCapture log;
        QFuture<void> write = store.keep(manifest, update150);
        QVERIFY(settled(write));
        bool failed = false;
        try {
            // Rethrows the exception stored in the future. settled() has only shown that the write
            // ended, not how.
            write.waitForFinished();
        } catch (const AppError &) {
            failed = true;
        }
        QVERIFY(failed);
        // The failure is logged as well as carried, so it leaves a trace even where a caller
        // ignores the future.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("Gemerktes Update konnte nicht gespeichert werden: ")));
    }

    void anEmptyFileNameKeepsNothing()
    {
        KeptUpdateStore store(QString(), QStringLiteral("1.4.2"));
        // The future still finishes without a file to write, so callers need no special case.
        QVERIFY(settled(store.keep(manifest, update150)));
        // Asked of the same store, so this also shows that the update is not held in memory
        // instead.
        QCOMPARE(store.recall(manifest), std::nullopt);
    }
};

// Creates the application object for the event processing that settled() and QTRY_VERIFY rely on.
QTEST_MAIN(TestKeptUpdate)
#include "tst_kept_update.moc"
