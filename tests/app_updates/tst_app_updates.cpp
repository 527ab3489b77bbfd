/*
 * Follows the update check from the installed release to the announced one. loadAppRelease() reads
 * the app manifest through the asset reader, updateFromManifest() judges a release manifest's text
 * against an installed version, fetchAppUpdate() gets that text over the network, and
 * checkWindowsRelease() joins them. Results are flattened to text by describe(), where "none" is
 * an empty optional. Trouble with the server or with the fetched body ends as none without a
 * diagnostic, while an unreadable app manifest, or text that is not JSON handed straight to
 * updateFromManifest(), throws.
 */
#include "app_updates.h"
#include "assets.h"
#include "build_settings.h"
#include "diagnostic_capture.h"
#include "errors.h"
#include "fake_site.h"
#include "refusing_port.h"
#include "silent_server.h"
#include "task_runner.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::runTaskExpecting;

namespace {

// Gives "1.0.3 / 07.03.2025", or "1.4.2 / no date" when the date is empty, so that data rows can
// state results as plain text and a failed comparison prints both sides.
QString describe(const std::optional<AppRelease> &release)
{
    if (!release)
        return QStringLiteral("none");
    return release->version + QStringLiteral(" / ") + release->dateLabel.value_or(QStringLiteral("no date"));
}

// Serves the given texts by asset key; any other key is missing, as with the engine's bundle.
AssetReader assetsOf(QMap<QString, QByteArray> assets)
{
    // The map is moved into the function object, which keeps working after this call has returned.
    return [assets = std::move(assets)](const QString &key) {
        // Asked first because value() would return an empty array for an unknown key, and an empty
        // asset is a case of its own: it gives no release, not an exception.
        if (!assets.contains(key))
            throw FileSystemError(QStringLiteral("Asset nicht gefunden"), key);
        return assets.value(key);
    };
}

// The key has to be the one loadAppRelease() asks for; any other would make the reader throw.
AssetReader appManifest(QByteArray text)
{
    return assetsOf({ { QStringLiteral("assets/app_manifest.yaml"), std::move(text) } });
}

QString describe(const std::optional<AppUpdate> &update)
{
    return update ? update->version + QStringLiteral(" ") + update->download.toString() : QStringLiteral("none");
}

QString describe(const std::optional<std::array<int, 3>> &parts)
{
    return parts ? QStringLiteral("%1 %2 %3").arg((*parts)[0]).arg((*parts)[1]).arg((*parts)[2])
                 : QStringLiteral("none");
}

// Download names are resolved against this URL, so they replace latest.json and stay in its
// folder.
const QUrl downloadsManifest(QStringLiteral("https://downloads.quillfen.example/app/windows/latest.json"));
const QByteArray manifestPath = "/app/windows/latest.json";
// Announces more than 1.4.2, the installed version that most of the tests pass, so a none is
// caused by the condition under test.
const QByteArray validManifest = R"({"version": "1.5.0", "download": "QUILLFEN-1.5.0-win.zip"})";

QString manifestOf(const QString &version, const QString &download)
{
    // The texts go in without JSON escaping, so a row can place an escape sequence such as \n into
    // the manifest.
    return QStringLiteral(R"({"version": "%1", "download": "%2"})").arg(version, download);
}

// A valid manifest that announces 1.5.0, padded with blanks to exactly `size` bytes.
QByteArray validManifestOfSize(qsizetype size)
{
    QByteArray body = validManifest;
    // The blanks go right after the opening brace, where JSON allows white space, so the content
    // stays the same. size must not be below the length of the unpadded manifest.
    body.insert(1, QByteArray(size - body.size(), ' '));
    return body;
}

QList<FakeChunk> piecesOf(const QByteArray &body, qsizetype pieceSize)
{
    QList<FakeChunk> chunks;
    // The last piece is shorter when the size does not divide evenly: 10000 bytes in pieces of
    // 4000 become 4000, 4000 and 2000. An empty body gives no pieces.
    for (qsizetype at = 0; at < body.size(); at += pieceSize)
        chunks.append({ body.mid(at, pieceSize), 1ms });
    return chunks;
}

} // namespace

// Lets these types be used as columns of the data tables. The macro has to stand outside any
// namespace, hence after the anonymous one and before the first addColumn().
Q_DECLARE_METATYPE(HttpLimits)
Q_DECLARE_METATYPE(std::optional<AppRelease>)
Q_DECLARE_METATYPE(FakeResponse)

class TestAppUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Applies to the whole process and comes before the first test; without it the client would
    // not accept the FakeSite's certificate.
    void initTestCase() { FakeSite::trustTestCaOnly(); }

    void init()
    {
        // A new site for each test and each data row, so counts of requests and connections start
        // at zero.
        m_site = std::make_unique<FakeSite>(FakeSite::Transport::tls);
        QVERIFY(m_site->start());
    }

    void cleanup()
    {
        m_site.reset();
        // The reader is set for the process, so one left in place would answer for the next test.
        setAssetReader({});
    }

    void releaseLineUnderTheBrandName_data()
    {
        QTest::addColumn<std::optional<AppRelease>>("release");
        QTest::addColumn<QString>("line");
        QTest::addRow("version and date")
            << std::optional(AppRelease { QStringLiteral("07.03.2025"), QStringLiteral("1.4.2") })
            << QStringLiteral("Version 1.4.2 · Release 07.03.2025");
        QTest::addRow("version only") << std::optional(AppRelease { std::nullopt, QStringLiteral("1.4.2") })
                                      << QStringLiteral("Version 1.4.2");
        // An unknown release gives an empty line, not a placeholder.
        QTest::addRow("release not known") << std::optional<AppRelease>() << QString();
    }

    void releaseLineUnderTheBrandName()
    {
        QFETCH(std::optional<AppRelease>, release);
        QFETCH(QString, line);
        QCOMPARE(releaseLine(release), line);
    }

    void installedReleaseFromAppManifest_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("expected");

        // The suffix +16 is cut off, and 2025-03-07 is turned round to 07.03.2025.
        QTest::addRow("version with build suffix and date")
            << QByteArray("name: quillfen\nversion: 1.0.3+16\nquillfen_release_date: 2025-03-07\n")
            << "1.0.3 / 07.03.2025";
        QTest::addRow("build suffix, no date line") << QByteArray("version: 1.4.2+7\n") << "1.4.2 / no date";
        // Reading stops after the third number. versionParts() is stricter and refuses a text with
        // four components.
        QTest::addRow("fourth number ignored") << QByteArray("version: 1.4.2.9\n") << "1.4.2 / no date";
        QTest::addRow("pre-release tag ignored") << QByteArray("version: 2.0.0-beta.1\n") << "2.0.0 / no date";
        QTest::addRow("no blank after the key") << QByteArray("version:1.2.3") << "1.2.3 / no date";
        QTest::addRow("tab after the key") << QByteArray("version:\t 10.20.30\n") << "10.20.30 / no date";
        // The first matching line decides; later ones are not looked at.
        QTest::addRow("first of two version lines")
            << QByteArray("version: 1.1.1\nversion: 2.2.2\n") << "1.1.1 / no date";
        // Only a line that begins with the key counts, so the indented one is passed over rather
        // than ending the search.
        QTest::addRow("version after an indented one")
            << QByteArray("  version: 9.9.9\nversion: 1.2.3\n") << "1.2.3 / no date";
        // The two lines are found independently of their order.
        QTest::addRow("date line before the version line")
            << QByteArray("quillfen_release_date: 2024-11-02\nversion: 1.2.3\n") << "1.2.3 / 02.11.2024";
        // Blanks, tabs and one carriage return may follow the date. Two carriage returns, in a row
        // further down, already cost the date.
        QTest::addRow("CRLF lines, blanks and tabs after the date")
            << QByteArray("version: 1.4.2\r\nquillfen_release_date: 2025-03-07 \t \r\nother: x\r\n")
            << "1.4.2 / 07.03.2025";
        QTest::addRow("date at the very end")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-03-07") << "1.4.2 / 07.03.2025";
        // Only the digit pattern is checked, so month 13 and day 45 go through and are merely
        // reordered.
        QTest::addRow("date not checked as a calendar date")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-13-45\n") << "1.4.2 / 45.13.2025";
        // From here to the non-ASCII digits the date line does not match. That drops the date
        // alone; the version is still reported.
        QTest::addRow("date with a trailing comment")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-03-07 # Frühjahr\n") << "1.4.2 / no date";
        QTest::addRow("date quoted") << QByteArray("version: 1.4.2\nquillfen_release_date: '2025-03-07'\n")
                                     << "1.4.2 / no date";
        QTest::addRow("date indented") << QByteArray("version: 1.4.2\n quillfen_release_date: 2025-03-07\n")
                                       << "1.4.2 / no date";
        QTest::addRow("date with two carriage returns")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 2025-03-07\r\r\n") << "1.4.2 / no date";
        QTest::addRow("date with a two-digit year")
            << QByteArray("version: 1.4.2\nquillfen_release_date: 25-03-07\n") << "1.4.2 / no date";
        // The year is written as 2025 in Arabic-Indic digits. They are digits to Unicode, but the
        // manifest's date accepts ASCII ones only.
        QTest::addRow("date with non-ASCII digits")
            << QString::fromUtf8("version: 1.4.2\nquillfen_release_date: \u0662\u0660\u0662\u0665-03-07\n").toUtf8()
            << "1.4.2 / no date";

        // In the rows from here on no version is found, and without one there is no release, even
        // if a date line is present.
        QTest::addRow("version indented by two blanks") << QByteArray("  version: 1.4.2\n") << "none";
        QTest::addRow("version in single quotes") << QByteArray("version: '1.4.2'\n") << "none";
        QTest::addRow("version in double quotes") << QByteArray("version: \"1.4.2\"\n") << "none";
        // Three numbers are the minimum; the shorter version is not filled up with a zero.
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
        // The reader must be in place before the task runs, because loadAppRelease() gets its text
        // through it.
        QCOMPARE(describe(runTask(loadAppRelease())), expected);
    }

    void unreadableAppManifestReachesTheCaller()
    {
        // An empty map makes the reader throw for any key. The path in the exception then shows
        // which asset was asked for.
        setAssetReader(assetsOf({}));
        const auto missing = runTaskExpecting<FileSystemError>(loadAppRelease());
        QVERIFY(missing);
        QCOMPARE(missing->path(), QStringLiteral("assets/app_manifest.yaml"));

        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it. The bad bytes stand
        // in a line that is not used, so the text is checked as a whole.
        setAssetReader(appManifest("version: 1.4.2\nnote: \xC3\x28\n"));
        QVERIFY(runTaskExpecting<FormatError>(loadAppRelease()));
    }

    // The manifest that the build copies into its assets names the project's version.
    void shippedAppManifestNamesTheProjectVersion()
    {
        // Maps asset keys to files under the build folder, so the manifest the build produced is
        // read, not one made up here.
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
        // The date differs from release to release, so just its form, dd.mm.yyyy, is checked.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d\d\.\d\d\.\d{4}$)")).match(*release->dateLabel).hasMatch(),
            qPrintable(*release->dateLabel));
    }

    void versionPartsOfStrictVersions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << "1.4.2"
                               << "1 4 2";
        // Components are numbers, so 000002 is 2; at six digits it is also as long as a component
        // may be.
        QTest::addRow("leading zeros") << "01.004.000002"
                                       << "1 4 2";
        QTest::addRow("six digits each") << "999999.0.123456"
                                         << "999999 0 123456";
        // Exactly three components are taken. The text is refused as a whole, not cut to its first
        // three.
        QTest::addRow("four components") << "1.4.2.0"
                                         << "none";
        QTest::addRow("two components") << "1.4"
                                        << "none";
        QTest::addRow("leading v") << "v1.4.2"
                                   << "none";
        // 1000000 is the smallest number without leading zeros that has seven digits, one more
        // than allowed.
        QTest::addRow("seven digits") << "1.4.1000000"
                                      << "none";
        QTest::addRow("build suffix") << "1.4.2+7"
                                      << "none";
        QTest::addRow("empty component") << "1..2"
                                         << "none";
        QTest::addRow("blank before") << " 1.4.2"
                                      << "none";
        QTest::addRow("blank after") << "1.4.2 "
                                     << "none";
        // A regular expression ending in $ would also match before a final line break, so this row
        // keeps the end of the text strict.
        QTest::addRow("final line break") << "1.4.2\n"
                                          << "none";
        // U+0662 is an Arabic-Indic two, which a Unicode-aware digit test would let through.
        QTest::addRow("non-ASCII digit") << QString::fromUtf8("1.4.\u0662") << "none";
        QTest::addRow("empty") << ""
                               << "none";
    }

    void versionPartsOfStrictVersions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(versionParts(text)), expected);
    }

    void publicManifestIsOnTheDownloadsHost()
    {
#ifdef Q_OS_WIN
        // The folder depends on the platform the test is built for; anything but Windows expects
        // the Linux folder.
        const QString folder = QStringLiteral("windows");
#else
        const QString folder = QStringLiteral("linux");
#endif
        QCOMPARE(releaseFolder(), folder);
        QCOMPARE(publicManifest(),
            QUrl(QStringLiteral("https://") + BuildSettings::downloadsHost() + QStringLiteral("/app/") + folder
                + QStringLiteral("/latest.json")));
        // The address carries no query, so the request tells the host nothing about the
        // installation through it.
        QVERIFY(!publicManifest().hasQuery());
    }

    // A build announces only a package of its own platform: the manifest's folder decides.
    void downloadsOfTheManifestsPlatformOnly_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("download");
        QTest::addColumn<bool>("announced");
        QTest::addRow("Windows installer for Windows") << "windows"
                                                       << "QUILLFEN-1.5.0-win.zip" << true;
        QTest::addRow("Windows setup program for Windows") << "windows"
                                                           << "QUILLFEN-1.5.0.exe" << true;
        QTest::addRow("Linux package not for Windows") << "windows"
                                                       << "QUILLFEN-1.5.0-linux-x86_64.tar.gz" << false;
        QTest::addRow("Linux package for Linux") << "linux"
                                                 << "QUILLFEN-1.5.0-linux-x86_64.tar.gz" << true;
        // Letter case is ignored in both the product name and the extension.
        QTest::addRow("Linux package in other letter case") << "linux"
                                                            << "quillfen-1.5.0.TAR.GZ" << true;
        QTest::addRow("Windows installer not for Linux") << "linux"
                                                         << "QUILLFEN-1.5.0-win.zip" << false;
        QTest::addRow("Windows setup program not for Linux") << "linux"
                                                             << "QUILLFEN-1.5.0.exe" << false;
        // The double extension .tar.gz is required; .gz alone is not a package.
        QTest::addRow("bare archive not for Linux") << "linux"
                                                    << "QUILLFEN-1.5.0.gz" << false;
        // At least one character has to stand between the hyphen and the extension.
        QTest::addRow("nothing before the extension") << "linux"
                                                      << "QUILLFEN-.tar.gz" << false;
        QTest::addRow("Linux package in a subfolder") << "linux"
                                                      << "sub/QUILLFEN-1.5.0.tar.gz" << false;
    }

    void downloadsOfTheManifestsPlatformOnly()
    {
        QFETCH(QString, folder);
        QFETCH(QString, download);
        QFETCH(bool, announced);
        // The folder comes from the row and not from releaseFolder(), so the rows for both
        // platforms hold on either one.
        const QUrl manifest(QStringLiteral("https://downloads.quillfen.example/app/%1/latest.json").arg(folder));
        const auto update = updateFromManifest(manifestOf("1.5.0", download), manifest, "1.4.2");
        QCOMPARE(bool(update), announced);
        if (update)
            QCOMPARE(update->download, manifest.resolved(QUrl(download)));
    }

    void updateFromManifestText_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("expected");
        const QString folder = QStringLiteral("https://downloads.quillfen.example/app/windows/");

        // As text, 1.4.10 would sort before 1.4.2; as numbers, 10 is greater than 2.
        QTest::addRow("newer patch, compared as numbers") << manifestOf("1.4.10", "QUILLFEN-1.4.10.zip") << "1.4.2"
                                                          << "1.4.10 " + folder + "QUILLFEN-1.4.10.zip";
        // The first component that differs decides: 10 against 9 in the middle, so the patch
        // numbers 0 and 9 no longer matter.
        QTest::addRow("newer minor beats a higher patch") << manifestOf("1.10.0", "QUILLFEN-1.10.0.exe") << "1.9.9"
                                                          << "1.10.0 " + folder + "QUILLFEN-1.10.0.exe";
        QTest::addRow("newer major") << manifestOf("2.0.0", "QUILLFEN-2.zip") << "1.99.99"
                                     << "2.0.0 " + folder + "QUILLFEN-2.zip";
        // Compared as 1.5.0 but reported as 1.05.0: the announcement keeps the manifest's own
        // text.
        QTest::addRow("version kept as written") << manifestOf("1.05.0", "QUILLFEN-1.5.0.zip") << "1.4.2"
                                                 << "1.05.0 " + folder + "QUILLFEN-1.5.0.zip";
        QTest::addRow("name in other letter case") << manifestOf("1.5.0", "quillfen-1.5.0.ZIP") << "1.4.2"
                                                   << "1.5.0 " + folder + "quillfen-1.5.0.ZIP";
        QTest::addRow("other keys ignored") << QStringLiteral(
            R"({"notes": ["x"], "version": "1.5.0", "size": 12, "download": "QUILLFEN-1.5.0-win.zip"})")
                                            << "1.4.2"
                                            << "1.5.0 " + folder + "QUILLFEN-1.5.0-win.zip";

        QTest::addRow("same version") << manifestOf("1.4.2", "QUILLFEN-1.4.2.zip") << "1.4.2"
                                      << "none";
        // 01 and 1 are the same number, so this is an equal version and not a newer one.
        QTest::addRow("same version with leading zero") << manifestOf("01.4.2", "QUILLFEN-1.4.2.zip") << "1.4.2"
                                                        << "none";
        // 3 is below 4 in the second place, and the 99 after it cannot make up for that.
        QTest::addRow("older patch, higher number elsewhere") << manifestOf("1.3.99", "QUILLFEN-1.3.99.zip") << "1.4.2"
                                                              << "none";
        QTest::addRow("older major") << manifestOf("0.99.99", "QUILLFEN-0.zip") << "1.0.0"
                                     << "none";

        // A version that does not parse strictly gives none instead of an exception: the text is
        // valid JSON that merely announces nothing usable.
        QTest::addRow("four components") << manifestOf("1.5.0.1", "QUILLFEN-1.5.0.zip") << "1.4.2"
                                         << "none";
        QTest::addRow("leading v") << manifestOf("v1.5.0", "QUILLFEN-1.5.0.zip") << "1.4.2"
                                   << "none";
        QTest::addRow("two components") << manifestOf("1.5", "QUILLFEN-1.5.zip") << "1.4.2"
                                        << "none";
        QTest::addRow("seven-digit component") << manifestOf("1.5.1000000", "QUILLFEN-1.5.0.zip") << "1.4.2"
                                               << "none";
        // A JSON number is not converted to text; the version has to be a string.
        QTest::addRow("version as a number")
            << QStringLiteral(R"({"version": 1.5, "download": "QUILLFEN-1.5.0.zip"})") << "1.4.2"
            << "none";
        QTest::addRow("version null") << QStringLiteral(R"({"version": null, "download": "QUILLFEN-1.5.0.zip"})")
                                      << "1.4.2"
                                      << "none";
        QTest::addRow("version missing") << QStringLiteral(R"({"download": "QUILLFEN-1.5.0.zip"})") << "1.4.2"
                                         << "none";
        QTest::addRow("download missing") << QStringLiteral(R"({"version": "1.5.0"})") << "1.4.2"
                                          << "none";
        QTest::addRow("download as an object")
            << QStringLiteral(R"({"version": "1.5.0", "download": {"name": "QUILLFEN-1.5.0.zip"}})") << "1.4.2"
            << "none";

        QTest::addRow("name without anything after the hyphen") << manifestOf("1.5.0", "QUILLFEN-.zip") << "1.4.2"
                                                                << "none";
        QTest::addRow("other extension") << manifestOf("1.5.0", "QUILLFEN-1.5.0.msi") << "1.4.2"
                                         << "none";
        QTest::addRow("extension not at the end") << manifestOf("1.5.0", "QUILLFEN-1.5.0.zip.txt") << "1.4.2"
                                                  << "none";
        QTest::addRow("other product") << manifestOf("1.5.0", "OTHER-1.5.0.zip") << "1.4.2"
                                       << "none";
        // The download must be a bare file name. With the rows that follow, this keeps the
        // resolved address in the manifest's own folder: no subfolder, parent, other host, root
        // path or query.
        QTest::addRow("name in a subfolder") << manifestOf("1.5.0", "sub/QUILLFEN-1.5.0.zip") << "1.4.2"
                                             << "none";
        QTest::addRow("parent folder") << manifestOf("1.5.0", "../QUILLFEN-1.5.0.zip") << "1.4.2"
                                       << "none";
        QTest::addRow("absolute URL") << manifestOf("1.5.0", "https://elsewhere.example/QUILLFEN-1.5.0.zip") << "1.4.2"
                                      << "none";
        QTest::addRow("absolute path") << manifestOf("1.5.0", "/QUILLFEN-1.5.0.zip") << "1.4.2"
                                       << "none";
        QTest::addRow("query") << manifestOf("1.5.0", "QUILLFEN-1.5.0.zip?mirror=1") << "1.4.2"
                               << "none";
        QTest::addRow("blank in the name") << manifestOf("1.5.0", "QUILLFEN-1 5.zip") << "1.4.2"
                                           << "none";
        // The doubled backslash puts the JSON escape \n into the manifest. The line break appears
        // only after parsing, directly behind an otherwise valid name.
        QTest::addRow("final line break") << manifestOf("1.5.0", "QUILLFEN-1.5.0.zip\\n") << "1.4.2"
                                          << "none";
        // U+212A folds to an ordinary k when letter case is ignored by Unicode rules, so a
        // case-insensitive pattern could take it for an ASCII letter.
        QTest::addRow("Kelvin sign for a k") << manifestOf("1.5.0", QString::fromUtf8("QUILLFEN-\u212A.zip")) << "1.4.2"
                                             << "none";

        // Valid JSON whose top level is not an object gives none; only text that is not JSON at
        // all is an error.
        QTest::addRow("array at the top")
            << QStringLiteral(R"([{"version": "1.5.0", "download": "QUILLFEN-1.5.0.zip"}])") << "1.4.2"
            << "none";
        QTest::addRow("string at the top") << QStringLiteral(R"("1.5.0")") << "1.4.2"
                                           << "none";
        // The installed version is held to the same six-digit limit, and without a usable one
        // nothing can be called newer.
        QTest::addRow("installed with a seven-digit component")
            << manifestOf("1.5.0", "QUILLFEN-1.5.0.zip") << "1.4.1000000"
            << "none";
        // The installed version is examined first. Were the manifest parsed before it, this text
        // would raise a FormatError.
        QTest::addRow("installed unusable, text not even read") << "not json"
                                                                << ""
                                                                << "none";
    }

    void updateFromManifestText()
    {
        QFETCH(QString, manifest);
        QFETCH(QString, installed);
        QFETCH(QString, expected);
        QCOMPARE(describe(updateFromManifest(manifest, downloadsManifest, installed)), expected);
    }

    void textThatIsNotJsonIsAFormatError_data()
    {
        QTest::addColumn<QString>("manifest");
        QTest::addRow("empty") << "";
        // The closing brace is absent, as after a transfer that broke off.
        QTest::addRow("cut short") << R"({"version": "1.5.0")";
        QTest::addRow("YAML") << "version: 1.5.0";
        QTest::addRow("two values") << "{} {}";
        // Two values with a comma are valid inside an array but not as a document of their own.
        QTest::addRow("two values in a row") << "1, 2";
        QTest::addRow("trailing comma") << R"({"version": "1.5.0", "download": "QUILLFEN-1.5.0.zip",})";
    }

    void textThatIsNotJsonIsAFormatError()
    {
        QFETCH(QString, manifest);
        // The installed version is a usable one, so the manifest text is really parsed. The cast
        // discards the result on purpose.
        QVERIFY_THROWS_EXCEPTION(FormatError, (void)updateFromManifest(manifest, downloadsManifest, "1.4.2"));
    }

    void fetchesTheManifestWithItsTwoHeadersOnly()
    {
        m_site->serve(manifestPath, FakeResponse::ok(validManifest, "application/json"));
        const auto update = runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2"));
        QVERIFY(update);
        QCOMPARE(update->version, QStringLiteral("1.5.0"));
        // The relative name is resolved against the address the manifest was fetched from, here
        // the local site.
        QCOMPARE(update->download, m_site->url("/app/windows/QUILLFEN-1.5.0-win.zip"));

        QCOMPARE(m_site->requests().size(), 1);
        const FakeRequest &request = m_site->requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target(), manifestPath);
        // Comparing with a list of one also rules out a header that was sent twice.
        QCOMPARE(request.headerValues("cache-control"), QList<QByteArray> { "no-cache" });
        QCOMPARE(request.headerValues("accept"), QList<QByteArray> { "application/json" });
        // Whatever else goes out is the client's own, never a header of the app.
        const QList<QByteArray> clientsOwn { "host", "connection", "accept-encoding", "accept-language", "user-agent",
            "cache-control", "accept" };
        for (const auto &[name, value] : request.headers)
            QVERIFY2(clientsOwn.contains(name.toLower()), name.constData());
        // The client is closed, not kept for the next check.
        QTRY_COMPARE(m_site->openConnections(), 0);
    }

    void everyCheckFetchesAgain()
    {
        m_site->serve(manifestPath, FakeResponse::ok(validManifest, "application/json"));
        QVERIFY(runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2")));
        QVERIFY(runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2")));
        QCOMPARE(m_site->requestCount(manifestPath), 2);
        // Two requests over two connections: neither the answer nor the connection of the first
        // check is used again.
        QCOMPARE(m_site->connectionsSeen(), 2);
    }

    void statusOtherThan200GivesNone_data()
    {
        QTest::addColumn<int>("status");
        // 201, 203 and 206 are successes too, yet only 200 counts; the others are redirects and
        // errors.
        for (int status : { 201, 203, 206, 301, 302, 303, 307, 308, 404, 500 })
            QTest::addRow("%d", status) << status;
    }

    // Redirects point at a valid manifest: only their not being followed makes them none.
    void statusOtherThan200GivesNone()
    {
        QFETCH(int, status);
        // The body is a valid manifest for each status, so the status alone has to lead to none.
        FakeResponse response = FakeResponse::withStatus(status, validManifest);
        response.headers.append({ QByteArray("Location"), m_site->url("/moved/latest.json").toEncoded() });
        m_site->serve(manifestPath, response);
        m_site->serve("/moved/latest.json", FakeResponse::ok(validManifest, "application/json"));
        testsupport::DiagnosticCapture diagnostics;

        QCOMPARE(describe(runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2"))), QStringLiteral("none"));
        QCOMPARE(m_site->requestCount("/moved/latest.json"), 0);
        // An unwanted status is no reason for a diagnostic; the caller just gets no update.
        QCOMPARE(diagnostics.lines(), QStringList());
    }

    void fetchedBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Non-ASCII text in proper UTF-8 is fine, even in a key that is ignored.
        QTest::addRow("valid with an umlaut elsewhere") << QByteArray(
            R"({"notes": "Fehlerbehebungen für Hörbücher", "version": "1.5.0", "download": "QUILLFEN-1.5.0.zip"})")
                                                        << "1.5.0";
        // 0xFF never occurs in UTF-8. In this row and the next two the bad bytes sit in the
        // ignored notes, so the body is decoded strictly as a whole before its values count.
        QTest::addRow("stray 0xFF byte") << QByteArray(
            "{\"notes\": \"\xFF\", \"version\": \"1.5.0\", \"download\": \"QUILLFEN-1.5.0.zip\"}")
                                         << "none";
        // 0xC0 0xAF spells the slash, a one-byte character, in two bytes, which UTF-8 forbids.
        QTest::addRow("overlong encoding")
            << QByteArray("{\"notes\": \"\xC0\xAF\", \"version\": \"1.5.0\", \"download\": \"QUILLFEN-1.5.0.zip\"}")
            << "none";
        // 0xED 0xA0 0x80 would be U+D800, half of a surrogate pair and not a character of its own.
        QTest::addRow("encoded surrogate")
            << QByteArray("{\"notes\": \"\xED\xA0\x80\", \"version\": \"1.5.0\", \"download\": \"QUILLFEN-1.5.0.zip\"}")
            << "none";
        // A lone lead byte after a complete manifest still spoils the body.
        QTest::addRow("sequence cut at the end") << QByteArray(validManifest + "\xC3") << "none";
        // updateFromManifest() throws a FormatError for such text; fetched from a server it
        // becomes none.
        QTest::addRow("not JSON") << QByteArray("<html>Wartungsarbeiten</html>") << "none";
        QTest::addRow("empty") << QByteArray() << "none";
        QTest::addRow("array") << QByteArray("[" + validManifest + "]") << "none";
        QTest::addRow("version null") << QByteArray(R"({"version": null, "download": "QUILLFEN-1.5.0.zip"})") << "none";
    }

    void fetchedBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_site->serve(manifestPath, FakeResponse::ok(body, "application/json"));
        testsupport::DiagnosticCapture diagnostics;
        const auto update = runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2"));
        QCOMPARE(update ? update->version : QStringLiteral("none"), expected);
        // Nothing is logged for any row, the unreadable bodies included.
        QCOMPARE(diagnostics.lines(), QStringList());
    }

    void sizeCap_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<QString>("expected");
        // Both bodies hold a valid newer version, so the one extra byte is the only thing that can
        // turn the result into none.
        const QByteArray exact = validManifestOfSize(releaseManifestMaxBytes);
        const QByteArray over = validManifestOfSize(releaseManifestMaxBytes + 1);
        // Guards the padding helper: were its size off, the rows would test the wrong limit.
        QCOMPARE(exact.size(), releaseManifestMaxBytes);

        FakeResponse whole = FakeResponse::ok(exact, "application/json");
        QTest::addRow("exactly the cap") << whole << "1.5.0";
        whole.chunks = { { over, 0ms } };
        QTest::addRow("one byte over") << whole << "none";

        // A chunked response announces no total length, so the limit has to be kept by counting
        // the bytes as they arrive.
        FakeResponse pieces;
        pieces.length = FakeResponse::Length::chunked;
        pieces.chunks = piecesOf(exact, 4000);
        QTest::addRow("exactly the cap in pieces") << pieces << "1.5.0";
        pieces.chunks = piecesOf(over, 4000);
        QTest::addRow("one byte over in pieces") << pieces << "none";

        // Neither a length nor chunk sizes: the closed connection marks the end of the body, and
        // the count must hold here as well.
        FakeResponse unannounced;
        unannounced.length = FakeResponse::Length::absent;
        unannounced.ending = FakeResponse::Ending::close;
        unannounced.chunks = piecesOf(over, 16384);
        QTest::addRow("one byte over without a length") << unannounced << "none";
    }

    void sizeCap()
    {
        QFETCH(FakeResponse, response);
        QFETCH(QString, expected);
        m_site->serve(manifestPath, response);
        const auto update = runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2"));
        QCOMPARE(update ? update->version : QStringLiteral("none"), expected);
    }

    // The body never ends and never pauses long enough for a time-out: only the cap ends it.
    void endlessBodyIsAbandonedAtTheCap()
    {
        FakeResponse endless;
        endless.length = FakeResponse::Length::chunked;
        // The manifest comes without its closing brace, followed by blanks over and over. What has
        // arrived is thus never complete JSON, and the gap of 1 ms is far too short for a
        // time-out.
        endless.chunks = { { validManifest.first(validManifest.size() - 1), 0ms }, { QByteArray(1024, ' '), 1ms } };
        endless.repeatLastChunk = true;
        m_site->serve(manifestPath, endless);
        testsupport::DiagnosticCapture diagnostics;

        QCOMPARE(describe(runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2"))), QStringLiteral("none"));
        QCOMPARE(diagnostics.lines(), QStringList());
        // Giving up on the body must also close the connection, or the server would go on sending.
        QTRY_COMPARE(m_site->openConnections(), 0);
    }

    void stalledServerGivesNone_data()
    {
        QTest::addColumn<FakeResponse>("response");
        QTest::addColumn<HttpLimits>("limits");

        FakeResponse noHead = FakeResponse::ok(validManifest);
        noHead.stallBeforeHead = true;
        // The third limit, for the wait until the head arrives, is the short one. The others stay
        // at 5 s, so they do not end the request first.
        QTest::addRow("no head") << noHead << HttpLimits { 5s, 5s, 150ms, 5s };

        FakeResponse headOnly;
        headOnly.length = FakeResponse::Length::fixed;
        // The head announces the whole manifest but no byte of it follows, so the client goes on
        // waiting; the fourth limit, for the body, has to end that.
        headOnly.contentLength = validManifest.size();
        headOnly.ending = FakeResponse::Ending::stall;
        QTest::addRow("head, then nothing") << headOnly << HttpLimits { 5s, 5s, 5s, 150ms };

        // The copy keeps the announced length and the stall; only the first ten bytes are added.
        FakeResponse halfBody = headOnly;
        halfBody.chunks = { { validManifest.first(10), 0ms } };
        QTest::addRow("half the body, then nothing") << halfBody << HttpLimits { 5s, 5s, 5s, 150ms };
    }

    void stalledServerGivesNone()
    {
        QFETCH(FakeResponse, response);
        QFETCH(HttpLimits, limits);
        m_site->serve(manifestPath, response);
        testsupport::DiagnosticCapture diagnostics;
        QCOMPARE(describe(runTask(fetchAppUpdate(m_site->url(manifestPath), "1.4.2", limits))), QStringLiteral("none"));
        QCOMPARE(diagnostics.lines(), QStringList());
        // A request that timed out must not leave its connection open.
        QTRY_COMPARE(m_site->openConnections(), 0);
    }

    void silentServerGivesNoneAfterTheConnectionLimit()
    {
        testsupport::SilentServer silent;
        QVERIFY(silent.listen());
        const QUrl url = silent.url(QStringLiteral("/app/windows/latest.json"));
        // Here the first limit, the one for connecting, is short, and the rest are long.
        QCOMPARE(
            describe(runTask(fetchAppUpdate(url, "1.4.2", HttpLimits { 150ms, 5s, 5s, 5s }))), QStringLiteral("none"));
    }

    void brokenConnectionGivesNone_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addRow("connection refused") << "refused";
        QTest::addRow("server answers without TLS") << "plain";
        QTest::addRow("body cut short") << "cut";
    }

    void brokenConnectionGivesNone()
    {
        QFETCH(QString, failure);
        // Scheme, host and path stay the same in the three cases; only the port decides who
        // answers.
        QUrl url = m_site->url(manifestPath);
        const testsupport::RefusingPort refusing;
        QTcpServer other;
        if (failure == QLatin1String("refused")) {
            QVERIFY(refusing.isBound());
            // The port is held by the object above for the whole test, so no other program can
            // begin to listen on it.
            url.setPort(refusing.port());
        } else if (failure == QLatin1String("plain")) {
            QVERIFY(other.listen(QHostAddress::LocalHost));
            url.setPort(other.serverPort());
            connect(&other, &QTcpServer::newConnection, this, [&other] {
                QTcpSocket *socket = other.nextPendingConnection();
                // Sent in plain text as soon as the connection stands, so the client finds HTTP
                // where it expects the TLS handshake.
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            });
        } else {
            url.setPort(m_site->port());
            FakeResponse cut;
            cut.chunks = { { validManifest.first(20), 0ms } };
            cut.length = FakeResponse::Length::fixed;
            // Announces the full length, sends 20 bytes and closes: the end of the connection must
            // not pass for the end of the body.
            cut.contentLength = validManifest.size();
            cut.ending = FakeResponse::Ending::close;
            m_site->serve(manifestPath, cut);
        }
        testsupport::DiagnosticCapture diagnostics;
        // Limits beyond the task runner's own: a none that only a time-out brought fails the test.
        const HttpLimits beyondTheRunner { 2 * testsupport::taskLimit, 2 * testsupport::taskLimit,
            2 * testsupport::taskLimit, 2 * testsupport::taskLimit };
        QCOMPARE(describe(runTask(fetchAppUpdate(url, "1.4.2", beyondTheRunner))), QStringLiteral("none"));
        QCOMPARE(diagnostics.lines(), QStringList());
    }

    void checkWindowsReleaseAgainstTheInstalledRelease_data()
    {
        QTest::addColumn<QByteArray>("appManifest");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("requests");
        QTest::addRow("older installed") << QByteArray("version: 1.4.2+7\n") << "1.5.0" << 1;
        QTest::addRow("same installed") << QByteArray("version: 1.5.0\nquillfen_release_date: 2025-03-07\n") << "none"
                                        << 1;
        // The app manifest yields a release, so the request is made; the comparison then refuses
        // 1000000 for its seven digits.
        QTest::addRow("installed with a seven-digit component") << QByteArray("version: 1.4.1000000\n") << "none" << 1;
        // Without an installed release there is nothing to compare with, so no request goes out.
        QTest::addRow("no version line") << QByteArray("quillfen_release_date: 2025-03-07\n") << "none" << 0;
        QTest::addRow("indented version line") << QByteArray("  version: 1.4.2\n") << "none" << 0;
        QTest::addRow("quoted version") << QByteArray("version: '1.4.2'\n") << "none" << 0;
    }

    void checkWindowsReleaseAgainstTheInstalledRelease()
    {
        QFETCH(QByteArray, appManifest);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        // The fetched column of the same name hides the helper function inside this method; the
        // leading colons reach it.
        setAssetReader(::appManifest(appManifest));
        m_site->serve(manifestPath, FakeResponse::ok(validManifest, "application/json"));
        const auto update = runTask(checkWindowsRelease(m_site->url(manifestPath)));
        QCOMPARE(update ? update->version : QStringLiteral("none"), expected);
        QCOMPARE(m_site->requestCount(manifestPath), requests);
        // For the rows with 0 this shows that not even a connection was opened.
        QCOMPARE(m_site->connectionsSeen(), requests);
    }

    void checkWindowsReleasePassesOnAMissingAppManifest()
    {
        setAssetReader(assetsOf({}));
        m_site->serve(manifestPath, FakeResponse::ok(validManifest, "application/json"));
        // Unlike trouble with the server, an unreadable app manifest is passed on to the caller as
        // an exception.
        QVERIFY(runTaskExpecting<FileSystemError>(checkWindowsRelease(m_site->url(manifestPath))));
        // The installed release is read first, so its failure comes before any network traffic.
        QCOMPARE(m_site->connectionsSeen(), 0);
    }

private:
    // Exists from init() to cleanup(); the tests add their responses to it before they start a
    // fetch.
    std::unique_ptr<FakeSite> m_site;
};

// No window is needed, so a core application is enough; it supplies the event loop that the
// network code runs on.
QTEST_GUILESS_MAIN(TestAppUpdates)
#include "tst_app_updates.moc"
