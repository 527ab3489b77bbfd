// What the app keeps when the data folder refuses a write (read-only, or the device full),
// and what it does with a server that no trusted CA vouches for.

#include "app_updates.h"
#include "assets.h"
#include "book_cache.h"
#include "diagnostic_capture.h"
#include "epub_fixture.h"
#include "errors.h"
#include "fake_site.h"
#include "reading_progress.h"
#include "task_runner.h"
#include "test_files.h"
#include "wordpress_catalog.h"
#include "wordpress_fixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

using namespace std::chrono_literals;
using testsupport::fileContent;
using testsupport::runTask;
using testsupport::runTaskExpecting;
using testsupport::writeTestFile;

namespace {

// Wide enough that a site on the loopback should not run into them, so a failure in these tests
// comes from the fault that was set.
constexpr HttpLimits generous { 5s, 5s, 5s, 5s };

// Root passes every permission check; without these capabilities the folder's mode counts
// for this process as it does for the app's users.
bool dropFileOverrides()
{
    // The 0 is the process id and stands for the calling thread.
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    // Version 3 splits the 64-bit capability sets into two elements of 32 bits.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The present sets are read first, so that the write back below changes nothing but the three
    // bits.
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Clears the effective bits only, which needs no privilege. CAP_DAC_OVERRIDE is number 1, for
    // example, so it is bit mask 2 in element 0.
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER })
        data[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
    // Linux keeps capabilities per thread and a new thread inherits them from its creator, so this
    // has to run before threads that write files are started.
    return syscall(SYS_capset, &header, data) == 0;
}

// The two faults strike at different moments: a read-only folder refuses the new entry itself,
// while a full device lets the file be created and fails during the write.
enum class Fault { readOnlyFolder, fullDevice };

// Puts the fault on the folder while it lives. A full device is a file size limit of a few
// bytes: writes beyond it fail as they do on a full disk, part of the data written.
class FaultScope
{
public:
    // The folder has to exist already, because the mode of a missing one cannot be changed. The
    // tests write a file into it first.
    FaultScope(Fault fault, QString folder)
        : m_fault(fault)
        , m_folder(std::move(folder))
    {
        if (m_fault == Fault::readOnlyFolder) {
            // Without the write bit no entry can be created, renamed or removed in the folder,
            // while the files in it can still be opened and read.
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
        } else {
            getrlimit(RLIMIT_FSIZE, &m_limit);
            // Lowers only the soft limit. With the hard limit kept, the destructor may raise it
            // again without privileges. A write of 20 bytes to a new file stops after 8.
            const rlimit tiny { 8, m_limit.rlim_max };
            // The limit holds for the whole process, so any other file written during the scope is
            // cut as well.
            setrlimit(RLIMIT_FSIZE, &tiny);
        }
    }
    ~FaultScope()
    {
        if (m_fault == Fault::readOnlyFolder)
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else
            setrlimit(RLIMIT_FSIZE, &m_limit);
    }
    // A copy would lift the fault a second time, when its own life ends.
    FaultScope(const FaultScope &) = delete;
    FaultScope &operator=(const FaultScope &) = delete;

private:
    Fault m_fault;
    QString m_folder;
    rlimit m_limit {};
};

// Temporary folders of the safe save that were left behind.
QStringList leftovers(const QString &folder)
{
    // The names start with a dot, so they are listed only with the Hidden filter.
    return QDir(folder).entryList({ QStringLiteral(".quillfen-tmp-*") }, QDir::AllEntries | QDir::Hidden);
}

// Wraps the future in a task, the form that runTask and runTaskExpecting work with. A failed write
// is rethrown at co_await and so reaches the caller.
QCoro::Task<> completion(QFuture<void> write)
{
    co_await write;
}

} // namespace

// Lets the enum be stored in a QVariant, which the test table needs for its column.
Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dropFileOverrides());
        // The size limit makes the kernel send SIGXFSZ before the write fails.
        std::signal(SIGXFSZ, SIG_IGN);
        m_book = testsupport::minimalReadableBook(QStringLiteral("Der Weg"));
    }

    void init()
    {
        // Set anew for each test, because cleanup() goes back to the system's trust.
        FakeSite::trustTestCaOnly();
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
    }

    void cleanup()
    {
        m_site.reset();
        m_data.reset();
        // Runs after a failed test too, so a changed trust does not reach the next one.
        QSslConfiguration::setDefaultConfiguration(m_systemTrust);
    }

    void catalogSaveRefused_data() { faults(); }
    void catalogSaveRefused()
    {
        QFETCH(Fault, fault);
        const QString folder = m_data->filePath(QStringLiteral("Katalog"));
        const QString file = folder + QStringLiteral("/wordpress.json");
        const QByteArray previous = fixture::cacheContent(fixture::sectionCategories(), {});
        // Puts both the folder and the old copy in place before the fault is set.
        QVERIFY(writeTestFile(file, previous));
        fixture::serveCatalog(*m_site, { fixture::post(QStringLiteral("neu"), { 3 }) });
        const WordPressCatalog site(m_site->url(QStringLiteral("/wp-json/wp/v2/")), file, generous);

        testsupport::DiagnosticCapture diagnostics;
        CatalogRef catalog;
        {
            // The fault covers the refresh alone. It is lifted before the checks, which therefore
            // look at an ordinary folder.
            FaultScope scope(fault, folder);
            catalog = runTask(site.refresh());
        }
        // The refresh still shows the site's catalog; only the offline copy stays the old one.
        QVERIFY(catalog);
        QCOMPARE(catalog->stories(CatalogSection::literature).size(), 1);
        // Exactly one line: the refused save is reported, and reported once.
        QCOMPARE(diagnostics.lines().size(), 1);
        QVERIFY2(diagnostics.lines().first().startsWith(QStringLiteral("Katalog konnte nicht gespeichert werden: ")),
            qPrintable(diagnostics.lines().first()));
        QCOMPARE(fileContent(file), previous);
        // The save also has to clear away what it had begun, even though the disk refused its
        // data.
        QCOMPARE(leftovers(folder), QStringList());
    }

    void bookSaveRefused_data() { faults(); }
    void bookSaveRefused()
    {
        QFETCH(Fault, fault);
        const QString folder = m_data->filePath(QStringLiteral("E-Books"));
        BookCache cache(folder, generous);
        // A copy that no longer opens, so the book is fetched again and saved over it.
        const QByteArray previous("kein EPUB");
        QVERIFY(writeTestFile(cache.fileFor(QStringLiteral("der-weg")), previous));
        m_site->serve("/buch.epub", FakeResponse::ok(m_book, "application/epub+zip"));

        std::optional<FileSystemError> error;
        {
            FaultScope scope(fault, folder);
            error = runTaskExpecting<FileSystemError>(
                cache.open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {}));
        }
        QVERIFY(error);
        // The old bytes are intact, so the new book was not written straight into the existing
        // file.
        QCOMPARE(fileContent(cache.fileFor(QStringLiteral("der-weg"))), previous);
        QCOMPARE(leftovers(folder), QStringList());
        // The failed opening is no longer held as running, so the next call starts a new download.
        QVERIFY(!cache.isPending(QStringLiteral("der-weg")));

        // With the folder writable again the next opening saves the book.
        QCOMPARE(
            runTask(cache.open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {})).size(), 1);
        QCOMPARE(fileContent(cache.fileFor(QStringLiteral("der-weg"))), m_book);
    }

    void positionSaveRefused_data() { faults(); }
    void positionSaveRefused()
    {
        QFETCH(Fault, fault);
        const QString folder = m_data->filePath(QStringLiteral("Lesestand"));
        const QString file = folder + QStringLiteral("/der-weg.json");
        const QByteArray previous = ReadingProgress::encode({ QStringLiteral("c1"), 3 });
        QVERIFY(writeTestFile(file, previous));
        ReadingProgress store(file);

        std::optional<FileSystemError> error;
        {
            FaultScope scope(fault, folder);
            error = runTaskExpecting<FileSystemError>(completion(store.save({ QStringLiteral("c2"), 5 })));
        }
        QVERIFY(error);
        QCOMPARE(fileContent(file), previous);
        QCOMPARE(leftovers(folder), QStringList());
        // The refused position 5 must not show up in a later read either: the store still answers
        // with what is on disk.
        QCOMPARE(runTask(store.read()), std::optional(ReadingPosition { QStringLiteral("c1"), 3 }));

        // Saves 6 and not 5, so that the read below cannot be satisfied by the refused save.
        runTask(completion(store.save({ QStringLiteral("c2"), 6 })));
        QCOMPARE(runTask(store.read()), std::optional(ReadingPosition { QStringLiteral("c2"), 6 }));
    }

    // The clients keep verification on: without the test CA among the trusted ones, the
    // loopback site's certificate is signed by nobody the app trusts.
    void untrustedCertificateFailsRefresh()
    {
        // init() has just trusted the test CA, so this has to come before the catalog makes its
        // connection.
        distrustTestCa();
        fixture::serveCatalog(*m_site, { fixture::post(QStringLiteral("neu"), { 3 }) });
        const QString file = m_data->filePath(QStringLiteral("Katalog/wordpress.json"));
        const WordPressCatalog site(m_site->url(QStringLiteral("/wp-json/wp/v2/")), file, generous);
        QVERIFY(runTaskExpecting<NetworkError>(site.refresh()));
        // A failed refresh leaves no file behind, not even an empty one that a later start might
        // read.
        QVERIFY(!QFile::exists(file));
        // The site has no request in its log because the connection fails in the handshake, before
        // HTTP begins.
        QCOMPARE(m_site->requests().size(), 0);
    }

    void untrustedCertificateFailsDownload()
    {
        distrustTestCa();
        m_site->serve("/buch.epub", FakeResponse::ok(m_book, "application/epub+zip"));
        BookCache cache(m_data->filePath(QStringLiteral("E-Books")), generous);
        QVERIFY(runTaskExpecting<NetworkError>(
            cache.open(QStringLiteral("der-weg"), m_site->url(QStringLiteral("/buch.epub")), {})));
        QVERIFY(!QFile::exists(cache.fileFor(QStringLiteral("der-weg"))));
        QCOMPARE(m_site->requests().size(), 0);
    }

    void untrustedCertificateMakesUpdateCheckSilent()
    {
        distrustTestCa();
        // Version 9.0.0 is far above the 1.0.3 of the manifest below, so a missing update comes
        // from the refused connection and not from the comparison.
        m_site->serve("/app/windows/latest.json",
            FakeResponse::ok(R"({"version":"9.0.0","download":"QUILLFEN-9.0.0-win.zip"})", "application/json"));
        // Serves the one asset that gives the app's version and throws for other keys, so an
        // unexpected read is noticed.
        const AssetReader previousReader = setAssetReader([](const QString &key) {
            if (key != QStringLiteral("assets/app_manifest.yaml"))
                throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
            return QByteArray("version: 1.0.3+16\n");
        });
        // The reader is global. The guard puts the old one back even when a failing check returns
        // early.
        const auto restoreReader = qScopeGuard([&] { setAssetReader(previousReader); });
        testsupport::DiagnosticCapture diagnostics;
        const std::optional<AppUpdate> update
            = runTask(checkWindowsRelease(m_site->url(QStringLiteral("/app/windows/latest.json")), generous));
        QVERIFY(!update);
        // Unlike a refused catalog save, a failed update check leaves no diagnostic line.
        QCOMPARE(diagnostics.lines(), QStringList());
        QCOMPARE(m_site->requests().size(), 0);
    }

private:
    // The table shared by the save tests, each of which runs once for each fault.
    static void faults()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addRow("read-only folder") << Fault::readOnlyFolder;
        QTest::addRow("full device") << Fault::fullDevice;
    }

    void distrustTestCa() { QSslConfiguration::setDefaultConfiguration(m_systemTrust); }

    // Taken when the test object is constructed, before init() first replaces the default, so it
    // holds the trust the process started with.
    const QSslConfiguration m_systemTrust = QSslConfiguration::defaultConfiguration();
    QByteArray m_book;
    std::unique_ptr<FakeSite> m_site;
    std::unique_ptr<QTemporaryDir> m_data;
};

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
