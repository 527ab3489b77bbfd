// Every library the bundle ships has its package's licence among the bundle's assets: those
// its programs and libraries link, and those a process loads that plays audio over HTTP, talks
// TLS, reads pictures and shows Qt Quick Controls as the app does.

#include "audio_fixture.h"
#include "licence_coverage.h"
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

using testsupport::bundleDir;
using testsupport::bundledPackages;
using testsupport::licencesDir;
using testsupport::missingLicenceEntries;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool isElf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF");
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
        const QStringList missing = missingLicenceEntries(linked);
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

        const std::set<QString> loaded = testsupport::loadedSystemLibraries();
        QVERIFY(loaded.size() > 50);
        const QStringList missing = missingLicenceEntries(loaded);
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
