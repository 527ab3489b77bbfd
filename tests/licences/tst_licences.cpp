// Every library the bundle ships has its package's licence among the bundle's assets: those
// its programs and libraries link, and those a process loads that plays audio over HTTP, talks
// TLS, reads pictures and shows Qt Quick Controls as the app does.

#include "audio_fixture.h"
#include "audio_player_plugin.h"
#include "bundled_licences.h"
#include "fake_site.h"
#include "licence_coverage.h"
#include "task_runner.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoronetworkreply.h>

#include <map>
#include <set>

using namespace std::chrono_literals;

namespace {

using testsupport::bundleDir;
using testsupport::bundledPackages;
using testsupport::licencesDir;
using testsupport::missingLicenceEntries;

// Stopping the program matters here: if unreadable files came back as empty bytes, two of them
// would compare as equal.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Returns standard output only; standard error goes into the failure message. A program that
// cannot start, runs longer than 60 seconds or exits with a code other than 0 ends the whole test
// program, so callers need not check the result.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Compares the first four bytes with the ELF signature. The literal is split because a hex escape
// takes every hex digit that follows, and the E of ELF is one. A file that cannot be opened or is
// shorter than four bytes counts as not ELF.
bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        && file.read(4)
        == QByteArray("\x7f"
                      "ELF");
}

struct ScriptRun
{
    // Stays -1 when the process crashed, so a check for a status other than 0 covers crashes too.
    int status = -1;
    QString errors;
};

// The build's gathering step, run as the build runs it.
ScriptRun runGathering(const QStringList &definitions)
{
    QStringList arguments;
    for (const QString &definition : definitions)
        arguments.append(QStringLiteral("-D") + definition);
    // CMake handles its arguments in order, so the -D definitions must come before -P for the
    // script to see them.
    arguments << QStringLiteral("-P") << QStringLiteral(QUILLFEN_GATHER_SCRIPT);
    QProcess process;
    process.start(QStringLiteral(QUILLFEN_CMAKE), arguments);
    if (!process.waitForFinished(60'000))
        qFatal("the gathering step did not finish");
    // An exit code means something only after a normal exit. CMake wraps and indents long
    // messages, so runs of white space are reduced to single blanks; without that, a search for a
    // whole sentence could fail at a line break.
    return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAllStandardError()).simplified() };
}

// Replaces what the file held before. The file is closed on return, so a script started afterwards
// reads the complete content.
void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
}

} // namespace

// Two tests collect the system libraries the bundle uses, by linking and at run time, and look
// each up among the licences. Three run the gathering script on small inputs in a temporary
// folder, two of them expecting it to fail. The last compares the bundle's stored texts with the
// installed ones.
class TestLicences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests, so both settings are in place before the first TLS request and
    // before a player is created.
    void initTestCase()
    {
        testsupport::useNullAudioOutput();
        FakeSite::trustTestCaOnly();
    }

    void everyLibraryTheBundleLinksHasAnEntry()
    {
        // A set, because many binaries link the same libraries and each needs looking up only
        // once.
        std::set<QString> linked;
        int binaries = 0;
        // Matches the two forms in which ldd names a file: "libm.so.6 => /lib/libm.so.6 (0x...)"
        // fills the first group, and the loader's line "/lib64/ld-linux-x86-64.so.2 (0x...)" the
        // second. The kernel's linux-vdso line has no path, matches neither and is passed over, as
        // no file stands behind it.
        static const QRegularExpression resolved(QStringLiteral("=> (/\\S+) \\(0x|^\\s*(/\\S+) \\(0x"));
        QDirIterator files(bundleDir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!isElf(file))
                continue;
            ++binaries;
            for (const QString &line : run(QStringLiteral("ldd"), { file }).split(QLatin1Char('\n'))) {
                // An unresolved library has no path and would not match the expression below, so
                // without this check it would drop out of the test unnoticed.
                QVERIFY2(!line.contains(QLatin1String("not found")), qPrintable(file + QStringLiteral(": ") + line));
                const QRegularExpressionMatch match = resolved.match(line);
                if (match.hasMatch()) {
                    const QString library = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
                    // Only libraries from outside the bundle are collected. The slash keeps a
                    // neighbouring folder whose name merely starts like the bundle's from being
                    // taken for it.
                    if (!library.startsWith(bundleDir + QLatin1Char('/')))
                        linked.insert(library);
                }
            }
        }
        // The host, the engine, the audio plugin and the app.
        QVERIFY(binaries >= 4);
        // An empty or nearly empty set would have no missing entries and pass, so a minimum shows
        // that the ldd output was really understood.
        QVERIFY(linked.size() > 10);
        const QStringList missing = missingLicenceEntries(linked);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
    }

    // Plugins opened while a program runs do not show up in ldd's output. This test therefore uses
    // the features in its own process and only then asks which system libraries are loaded, so
    // anything added to it has to come before that reading.
    void everyLibraryLoadedAtRunTimeHasAnEntry()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QByteArray mp3;
        // Returns a description of what went wrong, empty on success, and puts the encoded bytes
        // into mp3.
        const QString failure = testsupport::makeMp3(folder.path(), QStringLiteral("tone"), QStringLiteral("1"), &mp3);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        site.serve("/latest.json", FakeResponse::ok(R"({"version": "1.0.0"})", "application/json"));
        FakeSite plain;
        QVERIFY(plain.start());
        plain.serve("/tone.mp3", FakeResponse::ok(mp3, "audio/mpeg"));

        // TLS through Qt's TLS backend.
        {
            QNetworkAccessManager network;
            QNetworkReply *reply = network.get(QNetworkRequest(site.url(QStringLiteral("/latest.json"))));
            // The wait keeps the event loop running, without which the request would make no
            // progress.
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            // The manager is the reply's parent. Deleting the reply first takes it off the
            // manager's list of children, so it is not deleted a second time when the scope ends.
            delete reply;
        }

        // Pictures in every format Qt reads.
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            (void)QImageReader(QStringLiteral("missing.") + QString::fromLatin1(format), format).canRead();
        QImage picture(8, 8, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        picture.fill(Qt::darkCyan);
        // Writes the tile that the window shows below, and fails if Qt has no plugin that can
        // write WebP.
        QVERIFY(picture.save(folder.filePath(QStringLiteral("tile.webp"))));
        QFile svg(folder.filePath(QStringLiteral("icon.svg")));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8'/></svg>");
        // Closing writes out what is still buffered, so the window finds the whole icon.
        svg.close();

        // Qt Quick Controls in the app's style, with pictures.
        const QByteArray qml = R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Controls.Material
            ApplicationWindow {
                property url folder
                visible: true
                Material.theme: Material.Dark
                Column {
                    Label { text: "QUILLFEN" }
                    Button {
                        text: "Update herunterladen"
                        icon.source: folder + "icon.svg"
                    }
                    Image { source: folder + "tile.webp" }
                    ScrollView { TextArea { text: "Text"; readOnly: true } }
                }
            })";
        // The engine is declared before the component and the window, so it is destroyed after
        // both, which still need it.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/licences_probe.qml")));
        // The folder is set as an initial property so that the picture paths are right when the
        // bindings are first evaluated. They append the file name directly, so the URL must end in
        // a slash.
        std::unique_ptr<QObject> window(component.createWithInitialProperties(
            { { QStringLiteral("folder"), QUrl::fromLocalFile(folder.path() + QLatin1Char('/')) } }));
        // If the QML has an error no object is created, and the component's error text says why.
        QVERIFY2(window, qPrintable(component.errorString()));
        // The first frame on show has loaded what drawing the window needs.
        auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
        QVERIFY(quickWindow);
        QSignalSpy frames(quickWindow, &QQuickWindow::frameSwapped);
        // wait only notices signals that arrive after it is called, so a frame already counted has
        // to be accepted first; otherwise a window that draws once could run into the ten-second
        // limit.
        QVERIFY(frames.count() > 0 || frames.wait(10'000));

        // Audio over HTTP through the real player, with the plugins GStreamer picks. (GStreamer
        // trusts only the system's certificates, not the test's.)
        {
            const std::unique_ptr<AudioPlayer> player = createAudioPlayer();
            testsupport::runTask(player->play(plain.url(QStringLiteral("/tone.mp3")).toString(), 0us));
            testsupport::runTask(player->pause());
        }

        const std::set<QString> loaded = testsupport::loadedSystemLibraries();
        // As with the linked libraries, the minimum keeps a reading that found little or nothing
        // from passing.
        QVERIFY(loaded.size() > 50);
        const QStringList missing = missingLicenceEntries(loaded);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
    }

    // Names a file in a temporary folder as the only root. No installed package owns it, so the
    // closure step has to fail and give its path.
    void aFileOfNoPackageStopsTheBuild()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString stray = folder.filePath(QStringLiteral("libstray.so.1"));
        writeLines(stray, { QStringLiteral("not from any package") });
        writeLines(folder.filePath(QStringLiteral("roots.txt")), { stray });
        const ScriptRun run = runGathering({ QStringLiteral("MODE=closure"),
            QStringLiteral("ROOTS_FILE=") + folder.filePath(QStringLiteral("roots.txt")),
            QStringLiteral("OUTPUT=") + folder.filePath(QStringLiteral("out.tsv")) });
        QVERIFY(run.status != 0);
        QVERIFY2(run.errors.contains(QStringLiteral("no installed package owns ") + stray), qPrintable(run.errors));
        // A failed run must not leave an output that a later build step could take for a finished
        // list.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("out.tsv"))));
    }

    void aMissingLicenceFileStopsTheBuild()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        writeLines(folder.filePath(QStringLiteral("a.tsv")),
            { QStringLiteral("/usr/lib/x86_64-linux-gnu/libquillfen-none.so.1\tquillfen-no-such-package") });
        writeLines(folder.filePath(QStringLiteral("inputs.txt")), { folder.filePath(QStringLiteral("a.tsv")) });
        const ScriptRun run = runGathering({ QStringLiteral("MODE=assemble"),
            QStringLiteral("INPUTS_FILE=") + folder.filePath(QStringLiteral("inputs.txt")),
            QStringLiteral("OUTPUT_DIR=") + folder.filePath(QStringLiteral("licences")) });
        QVERIFY(run.status != 0);
        QVERIFY2(run.errors.contains(QStringLiteral("/usr/share/doc/quillfen-no-such-package/copyright is missing")),
            qPrintable(run.errors));
        // The message must also name the library, which tells the reader why the package is needed
        // at all.
        QVERIFY2(run.errors.contains(QStringLiteral("libquillfen-none.so.1")), qPrintable(run.errors));
    }

    // The same inputs in another order give the same bytes; shared texts are stored once.
    void gatheringIsDeterministic()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QStringList lines { QStringLiteral("/lib/x86_64-linux-gnu/libQt6Gui.so.6\tlibqt6gui6"),
            QStringLiteral("/lib/x86_64-linux-gnu/libQt6Core.so.6\tlibqt6core6"),
            QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6\tlibc6") };
        QStringList indexes;
        // The second order is libc6, libqt6gui6, libqt6core6, so the script sees a different first
        // line and a different order of the two Qt packages.
        for (const QStringList &order : { lines, QStringList { lines.at(2), lines.at(0), lines.at(1) } }) {
            writeLines(folder.filePath(QStringLiteral("a.tsv")), order);
            writeLines(folder.filePath(QStringLiteral("inputs.txt")), { folder.filePath(QStringLiteral("a.tsv")) });
            // Gives out0 and then out1, so the second run starts without the files of the first.
            const QString out = folder.filePath(QStringLiteral("out%1").arg(indexes.size()));
            const ScriptRun run = runGathering({ QStringLiteral("MODE=assemble"),
                QStringLiteral("INPUTS_FILE=") + folder.filePath(QStringLiteral("inputs.txt")),
                QStringLiteral("OUTPUT_DIR=") + out });
            QVERIFY2(run.status == 0, qPrintable(run.errors));
            indexes.append(QString::fromUtf8(readFile(out + QStringLiteral("/index.json"))));
            // Three packages but two texts: libqt6gui6 has the same text as libqt6core6 and gets
            // no file of its own. entryList sorts by name, so the comparison does not depend on
            // the order on disk.
            QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList { "index.json", "libc6.txt", "libqt6core6.txt" }));
        }
        QCOMPARE(indexes.at(0), indexes.at(1));
        const QList<BundledPackage> packages = parseBundledLicenceIndex(indexes.at(0).toUtf8());
        QCOMPARE(packages.size(), 3);
        QCOMPARE(packages.at(0).package, QStringLiteral("libc6"));
        QCOMPARE(packages.at(1).package, QStringLiteral("libqt6core6"));
        // The index lists packages by name, which puts libqt6gui6 last although it came first in
        // the input. Its entry points to the text stored under libqt6core6.
        QCOMPARE(packages.at(2).textAsset, QStringLiteral("assets/licences/libqt6core6.txt"));
        // The index records the file behind the symbolic link, whose name carries the full
        // version. The expected name is resolved here in the same way, so the test holds for
        // whichever Qt 6 release is installed.
        QCOMPARE(packages.at(2).libraries,
            QStringList {
                QFileInfo(QFileInfo(QStringLiteral("/lib/x86_64-linux-gnu/libQt6Gui.so.6")).canonicalFilePath())
                    .fileName() });
    }

    // Each text is the package's own licence file as installed, and nothing else is there.
    void textsAreThePackagesOwnLicenceFiles()
    {
        const QList<BundledPackage> packages = bundledPackages();
        QVERIFY(!packages.isEmpty());
        // The index is in the same folder but belongs to no package, so it is entered by hand.
        QSet<QString> named { QStringLiteral("index.json") };
        for (const BundledPackage &package : packages) {
            const QString stored = bundleDir + QStringLiteral("/data/quillfen_assets/") + package.textAsset;
            // Packages that share a stored text are each compared with their own installed file,
            // so sharing is accepted only where the bytes are the same.
            QCOMPARE(readFile(stored),
                readFile(QStringLiteral("/usr/share/doc/") + package.package + QStringLiteral("/copyright")));
            named.insert(QFileInfo(stored).fileName());
        }
        const QSet<QString> present = [] {
            const QStringList list = QDir(licencesDir).entryList(QDir::Files);
            return QSet<QString>(list.begin(), list.end());
        }();
        // Equal sets mean that no named text is absent and no file lies there that the index does
        // not name.
        QCOMPARE(present, named);
    }
};

// The window, the network request and the timed waits need an application object, which this main
// creates before it runs the tests.
QTEST_MAIN(TestLicences)
#include "tst_licences.moc"
