/*
 * Checks which data folder the environment variables lead to, and that saving a file either
 * replaces the target completely or leaves its old content in place. The environment is
 * process-wide, so init() takes a snapshot and cleanup() puts it back around each test run, which
 * lets the tests change variables freely. The save tests work in a temporary folder of their own
 * and look at two things afterwards: the content of the target and the list of entries, which
 * exposes leftovers. Two of them fork a child and let it die while saving, then inspect the folder
 * from the parent.
 */
#include "app_data.h"
#include "errors.h"
#include "task_runner.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::fileContent;
using testsupport::runTask;
using testsupport::runTaskExpecting;

namespace {

// An environment entry to set or remove. An empty value and an absent one select different
// folders, so the two must stay distinguishable.
struct Variable
{
    const char *name;
    std::optional<QByteArray> value; // none: absent from the environment
};

// Hidden entries are listed too, so a leftover with a dot name cannot go unnoticed. Sorting by
// name keeps comparisons independent of the file system's order.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `work` in a forked child and returns how the child ended (waitpid status).
template <typename F> int inChild(F work)
{
    const pid_t pid = fork();
    if (pid == 0) {
        work();
        // Without _exit the child would return into the calling test, run its remaining checks and
        // remove the temporary folder the parent still uses.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

// Qt Test passes the data columns through the meta-type system, which has to know this list type.
Q_DECLARE_METATYPE(QList<Variable>)

class TestAppData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_saved.clear();
        // The lower-case names are separate variables on a case-sensitive platform, so they need
        // their own snapshot.
        for (const char *name : { "LOCALAPPDATA", "HOME", "USERPROFILE", "localappdata", "home" })
            m_saved.append({ name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
    }

    // Qt Test calls this even after a failed check has left the test early. A variable that was
    // absent is unset again, not set to an empty string.
    void cleanup()
    {
        for (const Variable &variable : std::as_const(m_saved)) {
            if (variable.value)
                qputenv(variable.name, *variable.value);
            else
                qunsetenv(variable.name);
        }
    }

    void directoryFromEnvironment_data()
    {
        QTest::addColumn<QList<Variable>>("environment");
        QTest::addColumn<QString>("expected");

        const QByteArray windowsLocal = "C:\\Users\\A\\AppData\\Local";
        QTest::addRow("LOCALAPPDATA wins over HOME and USERPROFILE") << QList<Variable> {
            { "LOCALAPPDATA", windowsLocal }, { "HOME", "/home/a" }, { "USERPROFILE", "C:\\Users\\B" }
        } << QStringLiteral("C:\\Users\\A\\AppData\\Local/QUILLFEN");
        // An empty pair of braces makes an empty optional, meaning absent, whereas QByteArray("")
        // is a value that happens to be empty.
        QTest::addRow("USERPROFILE when HOME is absent") << QList<Variable> { { "LOCALAPPDATA", {} }, { "HOME", {} },
            { "USERPROFILE", "C:\\Users\\A" } } << QStringLiteral("C:\\Users\\A/AppData/Local/QUILLFEN");
        QTest::addRow("HOME wins over USERPROFILE") << QList<Variable> { { "LOCALAPPDATA", {} }, { "HOME", "/home/a" },
            { "USERPROFILE", "C:\\Users\\B" } } << QStringLiteral("/home/a/AppData/Local/QUILLFEN");
        // The empty value is used as the base, so "" + "/QUILLFEN" gives "/QUILLFEN" and HOME is
        // not consulted.
        QTest::addRow("empty LOCALAPPDATA counts as set") << QList<Variable> { { "LOCALAPPDATA", QByteArray("") },
            { "HOME", "/home/a" } } << QStringLiteral("/QUILLFEN");
        QTest::addRow("empty HOME counts as set")
            << QList<Variable> { { "LOCALAPPDATA", {} }, { "HOME", QByteArray("") }, { "USERPROFILE", "C:\\Users\\B" } }
            << QStringLiteral("/AppData/Local/QUILLFEN");
        // The suffix is appended without normalising: "/data/" + "/QUILLFEN" keeps both slashes.
        QTest::addRow("trailing separator is kept")
            << QList<Variable> { { "LOCALAPPDATA", QByteArray("/data/") } } << QStringLiteral("/data//QUILLFEN");
        QTest::addRow("names without regard to case") << QList<Variable> { { "LOCALAPPDATA", {} }, { "HOME", {} },
            { "localappdata", "/lower" } } << QStringLiteral("/lower/QUILLFEN");
    }

    void directoryFromEnvironment()
    {
        QFETCH(QList<Variable>, environment);
        QFETCH(QString, expected);
        // Rows list only the variables they care about. Clearing all five first keeps the real
        // HOME of the machine from deciding the result.
        for (const char *name : { "LOCALAPPDATA", "HOME", "USERPROFILE", "localappdata", "home" })
            qunsetenv(name);
        for (const Variable &variable : environment) {
            if (variable.value)
                qputenv(variable.name, *variable.value);
            else
                qunsetenv(variable.name);
        }
        QCOMPARE(appDataDirectory(), expected);
        QCOMPARE(appPictureFolder(), std::optional<QString>(expected + QStringLiteral("/Bilder")));
    }

    // Guards against caching the folder: the second call must follow the changed variable within
    // the same process.
    void directoryReadsTheEnvironmentOnEveryCall()
    {
        qputenv("LOCALAPPDATA", "/first");
        QCOMPARE(appDataDirectory(), QStringLiteral("/first/QUILLFEN"));
        qputenv("LOCALAPPDATA", "/second");
        QCOMPARE(appDataDirectory(), QStringLiteral("/second/QUILLFEN"));
    }

    void directoryWithoutAnyVariableFails()
    {
        for (const char *name : { "LOCALAPPDATA", "HOME", "USERPROFILE", "localappdata", "home" })
            qunsetenv(name);
        try {
            (void)appDataDirectory();
            QFAIL("no error for an empty environment");
        } catch (const FileSystemError &error) {
            QCOMPARE(error.message(), QStringLiteral("Benutzerordner nicht verfügbar"));
            QCOMPARE(error.path(), QString());
        }
        // Without a data folder there is no picture cache, and no error either.
        QCOMPARE(appPictureFolder(), std::nullopt);
    }

    // Only the root exists beforehand, so the save has to create two folder levels.
    void saveCreatesFoldersAndLeavesOnlyTheTarget()
    {
        QTemporaryDir root;
        const QString target = root.path() + QStringLiteral("/QUILLFEN/Katalog/wordpress.json");
        runTask(saveAppFile(target, "{\"categories\":[]}"));
        QCOMPARE(fileContent(target), QByteArray("{\"categories\":[]}"));
        QCOMPARE(folderEntries(root.path() + QStringLiteral("/QUILLFEN/Katalog")),
            QStringList { QStringLiteral("wordpress.json") });
    }

    // Chained QString::arg calls would replace the %1 and %2 inside an already inserted folder
    // name, and the file would end up elsewhere.
    void saveIntoAFolderWhoseNameLooksLikeAFormat()
    {
        QTemporaryDir root;
        const QString target = root.path() + QStringLiteral("/a%1b%2/x.json");
        runTask(saveAppFile(target, "{}"));
        QCOMPARE(fileContent(target), QByteArray("{}"));
        QCOMPARE(folderEntries(root.path() + QStringLiteral("/a%1b%2")), QStringList { QStringLiteral("x.json") });
    }

    // The content shrinks from 5000 bytes to 5 and then to 0, so any tail left from a longer
    // version would show.
    void saveReplacesTheTarget()
    {
        QTemporaryDir root;
        const QString target = root.path() + QStringLiteral("/book.epub");
        runTask(saveAppFile(target, QByteArray(5000, 'x')));
        runTask(saveAppFile(target, "short"));
        QCOMPARE(fileContent(target), QByteArray("short"));
        runTask(saveAppFile(target, QByteArray()));
        QCOMPARE(fileContent(target), QByteArray());
        QCOMPARE(folderEntries(root.path()), QStringList { QStringLiteral("book.epub") });
    }

    void saveFailsWhenTheFolderCannotBeCreated()
    {
        QTemporaryDir root;
        const QString blocker = root.path() + QStringLiteral("/Lesestand");
        // A regular file occupies the place where the folder is needed, which blocks its creation
        // whatever the user's permissions are.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        const auto error = runTaskExpecting<FileSystemError>(saveAppFile(blocker + QStringLiteral("/a.json"), "{}"));
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Ordner konnte nicht angelegt werden"));
        // The error names the folder that could not be created, not the file to be saved.
        QCOMPARE(error->path(), blocker);
        QCOMPARE(folderEntries(root.path()), QStringList { QStringLiteral("Lesestand") });
    }

    void failedWriteKeepsTheOldContentAndCleansUp()
    {
        QTemporaryDir root;
        const QString target = root.path() + QStringLiteral("/wordpress.json");
        runTask(saveAppFile(target, "old"));

        // A file-size limit makes the write itself fail, as a full disk would.
        struct rlimit previous
        {
        };
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // By default SIGXFSZ ends the process. When it is ignored, the write past the limit
        // returns an error instead, which the save can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        // Only the soft limit is lowered, since an unprivileged process could not raise the hard
        // limit again.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const auto error = runTaskExpecting<FileSystemError>(saveAppFile(target, QByteArray(64 * 1024, 'n')));
        // Limit and handler are restored before the first check, because a failing QVERIFY returns
        // at once and would leave both in force for later tests.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("Datei konnte nicht geschrieben werden"));
        // The failing path is not the target: the content is first written to a separate file, so
        // "old" survives.
        QVERIFY(error->path().endsWith(QStringLiteral("/datei")));
        QCOMPARE(fileContent(target), QByteArray("old"));
        QCOMPARE(folderEntries(root.path()), QStringList { QStringLiteral("wordpress.json") });
    }

    void processKilledDuringTheWriteLosesNothing()
    {
        QTemporaryDir root;
        const QString target = root.path() + QStringLiteral("/wordpress.json");
        runTask(saveAppFile(target, "old"));

        // With the default action of SIGXFSZ the kernel kills the child in the middle of
        // its write, before any rename.
        const int status = inChild([&] {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small
            {
            };
            getrlimit(RLIMIT_FSIZE, &small);
            // The 256 KiB of content cross this 4096-byte limit, so the signal arrives before the
            // data is complete.
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
            runTask(saveAppFile(target, QByteArray(256 * 1024, 'n')));
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGXFSZ);
        QCOMPARE(fileContent(target), QByteArray("old"));
        QCOMPARE(folderEntries(root.path()).size(), 2); // the dead child's temporary folder

        // The next successful save also removes what the dead child left behind.
        runTask(saveAppFile(target, "new"));
        QCOMPARE(fileContent(target), QByteArray("new"));
        QCOMPARE(folderEntries(root.path()), QStringList { QStringLiteral("wordpress.json") });
    }

    void processKilledAtAnyMomentLeavesOldOrNewContent()
    {
        QTemporaryDir root;
        const QString target = root.path() + QStringLiteral("/book.epub");
        // The two contents differ in both letter and length, so a truncated or mixed file equals
        // neither.
        const QByteArray first(512 * 1024, 'a');
        const QByteArray second(768 * 1024, 'b');
        runTask(saveAppFile(target, first));

        for (int round = 0; round < 12; ++round) {
            const pid_t pid = fork();
            if (pid == 0) {
                // The loop has no exit, so the child never reaches the parent's code below. It
                // starts with `second`, which differs from the content saved before the first
                // round.
                for (int i = 0;; ++i)
                    runTask(saveAppFile(target, i % 2 ? first : second));
            }
            // The delay grows from 5 ms to 38 ms over the rounds, so the kill hits different
            // stages of a save.
            QTest::qSleep(5 + 3 * round);
            kill(pid, SIGKILL);
            // Waiting for the child's end ensures that nothing is still writing when the target is
            // read.
            waitpid(pid, nullptr, 0);
            const QByteArray content = fileContent(target);
            QVERIFY2(content == first || content == second, qPrintable(QStringLiteral("round %1").arg(round)));
        }
        runTask(saveAppFile(target, "done"));
        QCOMPARE(folderEntries(root.path()), QStringList { QStringLiteral("book.epub") });
    }

private:
    // Values found by init(), valid until the matching cleanup().
    QList<Variable> m_saved;
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAppData)
#include "tst_app_data.moc"
