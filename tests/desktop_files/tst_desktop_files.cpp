/*
 * Installs the program's desktop component from an existing build into a temporary directory and
 * checks what arrives there: the desktop entry, the AppStream metainfo and the icons. The install
 * happens once, in initTestCase, and the tests then only read the result, so they do not depend on
 * one another. The packaging test makes its own archive from the build directory instead and
 * compares the list of files in it. External tools do the installing, validating and packing, and
 * their output becomes the failure message.
 */
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString desktopId = QStringLiteral(QUILLFEN_DESKTOP_ID);

// The result of a finished program. An exit code of -1 stands for a program that gave none, and
// the output then holds the reason.
struct Run
{
    int exitCode = -1;
    QString output;
};

// Runs a program to its end, for two minutes at most. A tool that is not installed, one that
// crashes and one that takes too long all come back as -1, so the callers' checks for 0 fail with
// a readable message. Error output is merged into the normal output, which lets one string serve
// for both.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        return { -1, program + QStringLiteral(": ") + process.errorString() };
    return { process.exitCode(), QString::fromLocal8Bit(process.readAll()) };
}

// The keys of a desktop entry's main group, localised ones under "Key[lang]".
QMap<QString, QString> desktopEntry(const QString &path)
{
    // Stays empty when the file cannot be read, so the comparisons in the test fail on the first
    // key.
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inEntry = false;
    // Each line that begins with a bracket opens another group, and keys count only inside the
    // main one. A line is cut at its first equals sign, so "Exec=app --x=1" gives the key "Exec"
    // and the value "app --x=1". A repeated key keeps its last value.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

// "version" and "quillfen_release_date" as the manifest names them.
QString manifestValue(const QString &key)
{
    QFile file(QStringLiteral(QUILLFEN_SOURCE_DIR "/assets/app_manifest.yaml"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The key must stand at the start of a line, so an indented key of the same name does not
    // match. The value is the first run of characters without a space: "version: 1.1.0" gives
    // "1.1.0". No match gives an empty string.
    const QRegularExpression pattern(
        QStringLiteral("^") + key + QStringLiteral(":\\s*(\\S+)"), QRegularExpression::MultilineOption);
    return pattern.match(QString::fromUtf8(file.readAll())).captured(1);
}

// Looks at direct children only, in document order. A null parent gives an empty list, so a
// missing container element shows up as a wrong count.
QList<QDomElement> elementsNamed(const QDomElement &parent, const QString &name)
{
    QList<QDomElement> found;
    for (QDomElement child = parent.firstChildElement(name); !child.isNull(); child = child.nextSiblingElement(name))
        found.append(child);
    return found;
}

} // namespace

class TestDesktopFiles : public QObject
{
    Q_OBJECT

private:
    // The root of the trial install. The directory is deleted together with this object, after the
    // last test.
    QTemporaryDir m_prefix;

    [[nodiscard]] QString installed(const QString &path) const { return m_prefix.filePath(path); }
    [[nodiscard]] QString desktopFile() const
    {
        return installed(QStringLiteral("share/applications/") + desktopId + QStringLiteral(".desktop"));
    }
    [[nodiscard]] QString metainfoFile() const
    {
        return installed(QStringLiteral("share/metainfo/") + desktopId + QStringLiteral(".metainfo.xml"));
    }

private Q_SLOTS:
    // Qt Test calls this before the tests and skips them if it fails, so none of them runs on a
    // half-finished install.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        const Run install = run(QStringLiteral(QUILLFEN_CMAKE_COMMAND),
            { QStringLiteral("--install"), QStringLiteral(QUILLFEN_BUILD_DIR), QStringLiteral("--component"),
                QStringLiteral("desktop"), QStringLiteral("--prefix"), m_prefix.path() });
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void validatorsAcceptTheInstalledFiles()
    {
        // The exit code alone does not decide: the output is also searched for errors and
        // warnings, which works because both output channels are read.
        const Run entry = run(QStringLiteral("desktop-file-validate"), { desktopFile() });
        QVERIFY2(entry.exitCode == 0, qPrintable(entry.output));
        // Hints (several main categories, which the categories asked for imply) are no fault.
        QVERIFY2(!entry.output.contains(QStringLiteral("error:")) && !entry.output.contains(QStringLiteral("warning:")),
            qPrintable(entry.output));
        // Without network access the validator cannot fetch the addresses in the file, so the
        // result does not depend on a connection.
        const Run metainfo = run(
            QStringLiteral("appstreamcli"), { QStringLiteral("validate"), QStringLiteral("--no-net"), metainfoFile() });
        QVERIFY2(metainfo.exitCode == 0, qPrintable(metainfo.output));
    }

    void desktopEntryNamesAndStartsTheApp()
    {
        const QMap<QString, QString> keys = desktopEntry(desktopFile());
        QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("QUILLFEN"));
        QCOMPARE(keys.value(QStringLiteral("Comment")),
            QStringLiteral("Music, audio stories and books of the QUILLFEN label"));
        QCOMPARE(keys.value(QStringLiteral("Comment[de]")),
            QStringLiteral("Musik, Hörgeschichten und Bücher des Labels QUILLFEN"));
        QCOMPARE(
            keys.value(QStringLiteral("Categories")), QStringLiteral("AudioVideo;Audio;Player;Education;Literature;"));
        // A bare name without path or ending is looked up in the icon theme. It has to equal the
        // base name of the PNG files that iconsAreTheWindowsIcon finds under hicolor.
        QCOMPARE(keys.value(QStringLiteral("Icon")), desktopId);
        QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("quillfen"));
        // The command is the program beside the engine, reached through bin/.
        const QFileInfo command(installed(QStringLiteral("bin/quillfen")));
        QVERIFY(command.isSymLink());
        // The link's target is reported as an absolute path, so the expected side is made absolute
        // as well.
        QCOMPARE(command.symLinkTarget(), QFileInfo(installed(QStringLiteral("quillfen"))).absoluteFilePath());
    }

    // Every size of the Windows program's icon, pixel for pixel.
    void iconsAreTheWindowsIcon()
    {
        QImageReader windowsIcon(QStringLiteral(QUILLFEN_BUILD_DIR "/windows-icon/quillfen.ico"), "ico");
        QCOMPARE(windowsIcon.imageCount(), 7);
        QList<int> sizes;
        // The icon file holds several pictures, and each has to be selected before it is read. Its
        // width then decides which installed PNG is its partner: 16 leads to the folder 16x16.
        for (int index = 0; index < windowsIcon.imageCount(); ++index) {
            QVERIFY(windowsIcon.jumpToImage(index));
            const QImage drawn = windowsIcon.read().convertToFormat(QImage::Format_ARGB32);
            const QString path
                = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(drawn.width()).arg(desktopId));
            const QImage png(path);
            QVERIFY2(!png.isNull(), qPrintable(path));
            QCOMPARE(png.size(), drawn.size());
            // Both pictures are brought to the same pixel format first, because QImage does not
            // treat images of different formats as equal.
            QCOMPARE(png.convertToFormat(QImage::Format_ARGB32), drawn);
            sizes.append(png.width());
        }
        // Sorted so that the order of the pictures inside the icon file does not matter.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int> { 16, 24, 32, 48, 64, 128, 256 }));
    }

    void metainfoDescribesTheInstalledRelease()
    {
        QFile file(metainfoFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument document;
        QVERIFY(document.setContent(&file));
        const QDomElement component = document.documentElement();
        QCOMPARE(component.attribute(QStringLiteral("type")), QStringLiteral("desktop-application"));
        QCOMPARE(component.firstChildElement(QStringLiteral("id")).text(), desktopId);
        // Ties the metainfo to the desktop entry by its file name, id and ending together.
        QCOMPARE(
            component.firstChildElement(QStringLiteral("launchable")).text(), desktopId + QStringLiteral(".desktop"));

        // Each summary becomes one string of language and text, with "-" where no language is
        // given. The comparison thus covers the texts, their languages and their order, the
        // untranslated one first. The texts are the same as the comments in the desktop entry.
        QStringList summaries;
        for (const QDomElement &summary : elementsNamed(component, QStringLiteral("summary")))
            summaries.append(
                summary.attribute(QStringLiteral("xml:lang"), QStringLiteral("-")) + QLatin1Char(' ') + summary.text());
        QCOMPARE(summaries,
            (QStringList { QStringLiteral("- Music, audio stories and books of the QUILLFEN label"),
                QStringLiteral("de Musik, Hörgeschichten und Bücher des Labels QUILLFEN") }));
        // A missing element yields a null element whose text is empty, so the chain needs no
        // checks in between.
        QVERIFY(!component.firstChildElement(QStringLiteral("description"))
                     .firstChildElement(QStringLiteral("p"))
                     .text()
                     .isEmpty());

        const QList<QDomElement> releases
            = elementsNamed(component.firstChildElement(QStringLiteral("releases")), QStringLiteral("release"));
        QCOMPARE(releases.size(), 1);
        QCOMPARE(releases[0].attribute(QStringLiteral("version")), manifestValue(QStringLiteral("version")));
        QCOMPARE(releases[0].attribute(QStringLiteral("date")), manifestValue(QStringLiteral("quillfen_release_date")));
        // If the version were missing both here and in the manifest, two empty strings would have
        // compared equal above.
        QVERIFY(!releases[0].attribute(QStringLiteral("version")).isEmpty());

        QStringList pictures;
        for (const QDomElement &screenshot :
            elementsNamed(component.firstChildElement(QStringLiteral("screenshots")), QStringLiteral("screenshot"))) {
            QVERIFY(!screenshot.firstChildElement(QStringLiteral("caption")).text().isEmpty());
            // Only the file name at the end of the address is kept, so the pictures and their
            // order are fixed but not the place they are served from.
            pictures.append(QUrl(screenshot.firstChildElement(QStringLiteral("image")).text()).fileName());
        }
        QCOMPARE(pictures,
            (QStringList { QStringLiteral("main_menu.png"), QStringLiteral("book_reader.png"),
                QStringLiteral("album_player.png") }));
    }

    // The Linux archive carries the same files as the install.
    void packageCarriesTheDesktopFiles()
    {
        // The archive is written here and not into the build directory, so a package left there
        // from earlier cannot be mistaken for the new one.
        QTemporaryDir packages;
        QVERIFY(packages.isValid());
        const Run pack = run(QStringLiteral(QUILLFEN_CPACK_COMMAND),
            { QStringLiteral("-G"), QStringLiteral("TGZ"), QStringLiteral("--config"),
                QStringLiteral(QUILLFEN_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), packages.path() });
        QVERIFY2(pack.exitCode == 0, qPrintable(pack.output));
        const QStringList archives
            = QDir(packages.path()).entryList({ QStringLiteral("QUILLFEN-*-linux-x86_64.tar.gz") });
        // Checked before the first entry is used below.
        QCOMPARE(archives.size(), 1);
        const Run list = run(QStringLiteral("tar"), { QStringLiteral("tzf"), packages.filePath(archives[0]) });
        QCOMPARE(list.exitCode, 0);
        QStringList desktopFiles;
        for (const QString &line : list.output.split(QLatin1Char('\n'))) {
            // Entries start with the archive's top directory, which is cut off: "top/bin/quillfen"
            // becomes "bin/quillfen". The empty string after the last line break matches neither
            // condition.
            const QString path = line.section(QLatin1Char('/'), 1);
            if ((path.startsWith(QStringLiteral("share/")) && !path.endsWith(QLatin1Char('/'))
                    && !path.contains(QStringLiteral("/screenshots/")))
                || path == QStringLiteral("bin/quillfen"))
                desktopFiles.append(path);
        }
        desktopFiles.sort();
        // Three fixed files and seven icons, ten in all. Directories and screenshots were filtered
        // out above, but any other additional file under share/ makes the comparison fail.
        QStringList expected { QStringLiteral("bin/quillfen"),
            QStringLiteral("share/applications/") + desktopId + QStringLiteral(".desktop"),
            QStringLiteral("share/metainfo/") + desktopId + QStringLiteral(".metainfo.xml") };
        for (const int size : { 16, 24, 32, 48, 64, 128, 256 })
            expected.append(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(desktopId));
        // Both lists are sorted, since the order of entries in the archive carries no meaning.
        expected.sort();
        QCOMPARE(desktopFiles, expected);
    }
};

// Runs without a GUI application and so needs no display. Reading and comparing QImage objects
// works without one.
QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktop_files.moc"
