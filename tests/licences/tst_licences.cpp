// Every library the bundle ships has its package's licence among the bundle's assets: those
// its programs and libraries link, and those a process loads that plays audio over HTTP, talks
// TLS, reads pictures and shows Qt Quick Controls as the app does.

#include "audio_fixture.h"
#include "audio_player_plugin.h"
#include "bundled_licences.h"
#include "fake_site.h"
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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qcoronetworkreply.h>

#include <map>
#include <set>

using namespace std::chrono_literals;

namespace {

const QString bundleDir = QStringLiteral(QUILLFEN_BUNDLE_DIR);
const QString licencesDir = bundleDir + QStringLiteral("/data/quillfen_assets/assets/licences");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QList<BundledPackage> bundledPackages()
{
    return parseBundledLicenceIndex(readFile(licencesDir + QStringLiteral("/index.json")));
}

QString run(const QString &program, const QStringList &arguments, bool mustSucceed = true)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || (mustSucceed && process.exitCode() != 0))
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The names under which the package database may know a file: Debian 12 merged /usr, its
// database did not.
QStringList databaseNames(const QString &path)
{
    QStringList names;
    for (const QString &name : {path, QFileInfo(path).canonicalFilePath()}) {
        names.append(name);
        names.append(name.startsWith(QLatin1String("/usr/")) ? name.mid(4) : QStringLiteral("/usr") + name);
    }
    names.removeDuplicates();
    return names;
}

// The package that owns each file; files no package owns are missing from the answer.
std::map<QString, QString> owningPackages(const std::set<QString> &files)
{
    QStringList queries;
    for (const QString &file : files)
        queries.append(databaseNames(file));
    std::map<QString, QString> ownerOfName;
    static const QRegularExpression line(QStringLiteral("^([^:, ]+)(:[^, ]+)?(, [^ ]+)*: (/.*)$"));
    for (const QString &answer : run(QStringLiteral("dpkg-query"), QStringList{QStringLiteral("-S")} + queries, false)
                                     .split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(answer);
        if (match.hasMatch())
            ownerOfName[match.captured(4)] = match.captured(1);
    }
    std::map<QString, QString> owners;
    for (const QString &file : files) {
        for (const QString &name : databaseNames(file)) {
            if (ownerOfName.count(name)) {
                owners[file] = ownerOfName[name];
                break;
            }
        }
    }
    return owners;
}

bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF");
}

// What is wrong with `libraries` (paths) against the index: a library of no package, a package
// without an entry, or an entry that does not name the library's file.
QStringList missingEntries(const std::set<QString> &libraries, const QSet<QString> &testOnlyPackages = {})
{
    std::map<QString, QStringList> shippedFiles;
    for (const BundledPackage &package : bundledPackages())
        shippedFiles[package.package] = package.libraries;
    const std::map<QString, QString> owners = owningPackages(libraries);
    QStringList missing;
    for (const QString &library : libraries) {
        const auto owner = owners.find(library);
        if (owner == owners.end()) {
            missing.append(library + QStringLiteral(" (no package)"));
            continue;
        }
        if (testOnlyPackages.contains(owner->second))
            continue;
        const auto entry = shippedFiles.find(owner->second);
        if (entry == shippedFiles.end())
            missing.append(library + QStringLiteral(" (") + owner->second + QStringLiteral(" has no entry)"));
        else if (!entry->second.contains(QFileInfo(QFileInfo(library).canonicalFilePath()).fileName()))
            missing.append(library + QStringLiteral(" (not among the files of ") + owner->second + QLatin1Char(')'));
    }
    return missing;
}

} // namespace

class TestLicences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::useNullAudioOutput();
        FakeSite::trustTestCaOnly();
    }

    void everyLibraryTheBundleLinksHasAnEntry()
    {
        std::set<QString> linked;
        int binaries = 0;
        static const QRegularExpression resolved(QStringLiteral("=> (/\\S+) \\(0x|^\\s*(/\\S+) \\(0x"));
        QDirIterator files(bundleDir, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (!isElf(file))
                continue;
            ++binaries;
            for (const QString &line : run(QStringLiteral("ldd"), {file}).split(QLatin1Char('\n'))) {
                QVERIFY2(!line.contains(QLatin1String("not found")), qPrintable(file + QStringLiteral(": ") + line));
                const QRegularExpressionMatch match = resolved.match(line);
                if (match.hasMatch()) {
                    const QString library = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
                    if (!library.startsWith(bundleDir + QLatin1Char('/')))
                        linked.insert(library);
                }
            }
        }
        // The host, the engine, the audio plugin and the app.
        QVERIFY(binaries >= 4);
        QVERIFY(linked.size() > 10);
        const QStringList missing = missingEntries(linked);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
    }

    void everyLibraryLoadedAtRunTimeHasAnEntry()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QByteArray mp3;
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
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            delete reply;
        }

        // Pictures in every format Qt reads.
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            (void)QImageReader(QStringLiteral("missing.") + QString::fromLatin1(format), format).canRead();
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(folder.filePath(QStringLiteral("tile.webp"))));
        QFile svg(folder.filePath(QStringLiteral("icon.svg")));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8'/></svg>");
        svg.close();

        // Qt Quick Controls in the app's style, with pictures.
        const QByteArray qml = R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Controls.Material
            import QtQuick.Layouts
            ApplicationWindow {
                property url folder
                visible: true
                Material.theme: Material.Dark
                ColumnLayout {
                    Label { text: "QUILLFEN" }
                    Button {
                        text: "Update herunterladen"
                        icon.source: folder + "icon.svg"
                    }
                    Image { source: folder + "tile.webp" }
                    ScrollView { TextArea { text: "Text"; readOnly: true } }
                }
            })";
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/licences_probe.qml")));
        std::unique_ptr<QObject> window(component.createWithInitialProperties(
            {{QStringLiteral("folder"), QUrl::fromLocalFile(folder.path() + QLatin1Char('/'))}}));
        QVERIFY2(window, qPrintable(component.errorString()));
        QTest::qWait(200);

        // Audio over HTTP through the real player, with the plugins GStreamer picks. (GStreamer
        // trusts only the system's certificates, not the test's.)
        {
            const std::unique_ptr<AudioPlayer> player = createAudioPlayer();
            testsupport::runTask(player->play(plain.url(QStringLiteral("/tone.mp3")).toString(), 0us));
            testsupport::runTask(player->pause());
        }

        std::set<QString> loaded;
        const QString maps = QString::fromUtf8(readFile(QStringLiteral("/proc/self/maps")));
        static const QRegularExpression mappedLibrary(QStringLiteral("\\s(/\\S+\\.so(\\.[0-9.]+)?)$"),
                                                      QRegularExpression::MultilineOption);
        for (auto match = mappedLibrary.globalMatch(maps); match.hasNext();) {
            const QString library = match.next().captured(1);
            if (!library.startsWith(QStringLiteral(QUILLFEN_BUILD_DIR) + QLatin1Char('/')))
                loaded.insert(library);
        }
        QVERIFY(loaded.size() > 50);
        // Qt Test is this test's own.
        const QStringList missing = missingEntries(loaded, {QStringLiteral("libqt6test6")});
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
    }

    // Each text is the package's own licence file as installed, and nothing else is there.
    void textsAreThePackagesOwnLicenceFiles()
    {
        const QList<BundledPackage> packages = bundledPackages();
        QVERIFY(!packages.isEmpty());
        QSet<QString> named{QStringLiteral("index.json")};
        for (const BundledPackage &package : packages) {
            const QString stored = bundleDir + QStringLiteral("/data/quillfen_assets/") + package.textAsset;
            QCOMPARE(readFile(stored), readFile(QStringLiteral("/usr/share/doc/") + package.package + QStringLiteral("/copyright")));
            named.insert(QFileInfo(stored).fileName());
        }
        const QSet<QString> present = [] {
            const QStringList list = QDir(licencesDir).entryList(QDir::Files);
            return QSet<QString>(list.begin(), list.end());
        }();
        QCOMPARE(present, named);
    }
};

QTEST_MAIN(TestLicences)
#include "tst_licences.moc"
