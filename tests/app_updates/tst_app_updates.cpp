#include "app_updates.h"
#include "assets.h"
#include "errors.h"
#include "task_runner.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using testsupport::runTask;
using testsupport::runTaskExpecting;

namespace {

QString describe(const std::optional<AppRelease> &release)
{
    if (!release)
        return QStringLiteral("none");
    return release->version + QStringLiteral(" / ") + release->dateLabel.value_or(QStringLiteral("no date"));
}

// Serves the given texts by asset key; any other key is missing, as with the engine's bundle.
AssetReader assetsOf(QMap<QString, QByteArray> assets)
{
    return [assets = std::move(assets)](const QString &key) {
        if (!assets.contains(key))
            throw FileSystemError(QStringLiteral("Asset nicht gefunden"), key);
        return assets.value(key);
    };
}

AssetReader appManifest(QByteArray text)
{
    return assetsOf({{QStringLiteral("assets/app_manifest.yaml"), std::move(text)}});
}

} // namespace

class TestAppUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setAssetReader({}); }

    void installedReleaseFromAppManifest_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("expected");

        QTest::addRow("version with build suffix and date")
            << QByteArray("name: quillfen\nversion: 1.0.3+16\nquillfen_release_date: 2025-03-07\n")
            << "1.0.3 / 07.03.2025";
        QTest::addRow("build suffix, no date line") << QByteArray("version: 1.4.2+7\n") << "1.4.2 / no date";
        QTest::addRow("fourth number ignored") << QByteArray("version: 1.4.2.9\n") << "1.4.2 / no date";
        QTest::addRow("pre-release tag ignored") << QByteArray("version: 2.0.0-beta.1\n") << "2.0.0 / no date";
        QTest::addRow("no blank after the key") << QByteArray("version:1.2.3") << "1.2.3 / no date";
        QTest::addRow("tab after the key") << QByteArray("version:\t 10.20.30\n") << "10.20.30 / no date";
        QTest::addRow("first of two version lines") << QByteArray("version: 1.1.1\nversion: 2.2.2\n")
                                                    << "1.1.1 / no date";
        QTest::addRow("version after an indented one") << QByteArray("  version: 9.9.9\nversion: 1.2.3\n")
                                                       << "1.2.3 / no date";
        QTest::addRow("date line before the version line")
            << QByteArray("quillfen_release_date: 2024-11-02\nversion: 1.2.3\n") << "1.2.3 / 02.11.2024";
        QTest::addRow("CRLF lines, blanks and tabs after the date")
            << QByteArray("version: 1.4.2\r\nquillfen_release_date: 2025-03-07 \t \r\nother: x\r\n")
            << "1.4.2 / 07.03.2025";
        QTest::addRow("date at the very end") << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-03-07")
                                              << "1.4.2 / 07.03.2025";
        QTest::addRow("date not checked as a calendar date")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-13-45\n") << "1.4.2 / 45.13.2025";
        QTest::addRow("date with a trailing comment")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-03-07 # Frühjahr\n") << "1.4.2 / no date";
        QTest::addRow("date quoted") << QByteArray("version: 1.4.2\nquillfen_release_date: '2025-03-07'\n")
                                     << "1.4.2 / no date";
        QTest::addRow("date indented") << QByteArray("version: 1.4.2\n quillfen_release_date: 2025-03-07\n")
                                       << "1.4.2 / no date";
        QTest::addRow("date with two carriage returns")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-03-07\r\r\n") << "1.4.2 / no date";
        QTest::addRow("date with a two-digit year") << QByteArray("version: 1.4.2\nquillfen_release_date: 25-03-07\n")
                                                    << "1.4.2 / no date";
        QTest::addRow("date with non-ASCII digits")
            << QString::fromUtf8("version: 1.4.2\nquillfen_release_date: \u0662\u0660\u0662\u0665-03-07\n").toUtf8()
            << "1.4.2 / no date";

        QTest::addRow("version indented by two blanks") << QByteArray("  version: 1.4.2\n") << "none";
        QTest::addRow("version in single quotes") << QByteArray("version: '1.4.2'\n") << "none";
        QTest::addRow("version in double quotes") << QByteArray("version: \"1.4.2\"\n") << "none";
        QTest::addRow("version with two numbers") << QByteArray("version: 1.4\n") << "none";
        QTest::addRow("key in capitals") << QByteArray("Version: 1.4.2\n") << "none";
        QTest::addRow("key inside a longer key") << QByteArray("app_version: 1.4.2\n") << "none";
        QTest::addRow("date without a version") << QByteArray("quillfen_release_date: 2025-03-07\n") << "none";
        QTest::addRow("empty asset") << QByteArray() << "none";
    }

    void installedReleaseFromAppManifest()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(QString, expected);
        setAssetReader(appManifest(manifest));
        QCOMPARE(describe(runTask(loadAppRelease())), expected);
    }

    void unreadableAppManifestReachesTheCaller()
    {
        setAssetReader(assetsOf({}));
        const auto missing = runTaskExpecting<FileSystemError>(loadAppRelease());
        QVERIFY(missing);
        QCOMPARE(missing->path(), QStringLiteral("assets/app_manifest.yaml"));

        setAssetReader(appManifest("version: 1.4.2\nnote: \xC3\x28\n"));
        QVERIFY(runTaskExpecting<FormatError>(loadAppRelease()));
    }

    // The manifest that the build copies into its assets names the project's version.
    void shippedAppManifestNamesTheProjectVersion()
    {
        setAssetReader([](const QString &key) {
            QFile file(QStringLiteral(QUILLFEN_BUILD_DIR "/") + key);
            if (!file.open(QIODevice::ReadOnly))
                throw FileSystemError(QStringLiteral("Asset nicht gefunden"), file.fileName());
            return file.readAll();
        });
        const std::optional<AppRelease> release = runTask(loadAppRelease());
        QVERIFY(release);
        QCOMPARE(release->version, QStringLiteral(QUILLFEN_PROJECT_VERSION));
        QVERIFY(release->dateLabel);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d\.\d{4}$)")).match(*release->dateLabel).hasMatch(),
                 qPrintable(*release->dateLabel));
    }
};

QTEST_GUILESS_MAIN(TestAppUpdates)
#include "tst_app_updates.moc"
