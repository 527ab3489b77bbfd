/*
 * Checks a set of library paths against the licence index of the bundle. The kernel's map of this
 * process gives the loaded paths, dpkg-query gives the package behind each path, and the index
 * gives the file names listed for a package; missingLicenceEntries() joins the last two and words
 * each mismatch. A file that cannot be read or a query that does not finish ends the process
 * through qFatal, so neither can pass for a shorter list.
 */
#include "licence_coverage.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <map>

namespace testsupport {

const QString bundleDir = QStringLiteral(QUILLFEN_BUNDLE_DIR);
// Built from bundleDir, which must stay defined above it: the objects of one source file are
// initialised in the order of their definitions.
const QString licencesDir = bundleDir + QStringLiteral("/data/quillfen_assets/assets/licences");

namespace {

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The names under which the package database may know a file: Debian 12 merged /usr, its
// database did not.
QStringList databaseNames(const QString &path)
{
    QStringList names;
    for (const QString &name : { path, QFileInfo(path).canonicalFilePath() }) {
        names.append(name);
        // mid(4) cuts "/usr" and keeps the slash: /usr/lib/a.so also gives /lib/a.so, and
        // /lib/a.so also gives /usr/lib/a.so.
        names.append(name.startsWith(QLatin1String("/usr/")) ? name.mid(4) : QStringLiteral("/usr") + name);
    }
    names.removeDuplicates();
    return names;
}

// The package that owns each file; files no package owns are missing from the answer.
std::map<QString, QString> owningPackages(const std::set<QString> &files)
{
    QStringList queries { QStringLiteral("-S") };
    for (const QString &file : files)
        queries.append(databaseNames(file));
    QProcess query;
    // Names the database does not know only print a complaint; the status says nothing more.
    query.start(QStringLiteral("dpkg-query"), queries);
    // Also false when dpkg-query cannot be started, so a system without it stops here instead of
    // reporting every library as unowned.
    if (!query.waitForFinished(60'000))
        qFatal("dpkg-query did not finish");
    std::map<QString, QString> ownerOfName;
    // Group 1 is the package without its architecture, group 4 the path: "libc6:amd64: /lib/a.so"
    // gives libc6 and /lib/a.so. Of several packages sharing a path ("a, b: /path") the first is
    // kept.
    static const QRegularExpression line(QStringLiteral("^([^:, ]+)(:[^, ]+)?(, [^ ]+)*: (/.*)$"));
    for (const QString &answer : QString::fromLocal8Bit(query.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(answer);
        if (match.hasMatch())
            ownerOfName[match.captured(4)] = match.captured(1);
    }
    std::map<QString, QString> owners;
    for (const QString &file : files) {
        // The answer is filed under the path the caller gave, whichever of its names the database
        // knew.
        for (const QString &name : databaseNames(file)) {
            if (const auto found = ownerOfName.find(name); found != ownerOfName.end()) {
                owners[file] = found->second;
                break;
            }
        }
    }
    return owners;
}

} // namespace

QList<BundledPackage> bundledPackages()
{
    return parseBundledLicenceIndex(readWhole(licencesDir + QStringLiteral("/index.json")));
}

std::set<QString> loadedSystemLibraries()
{
    std::set<QString> loaded;
    const QString maps = QString::fromUtf8(readWhole(QStringLiteral("/proc/self/maps")));
    // A library is mapped in several segments and so stands on several lines; the set keeps it
    // once. The version suffix is optional: both liba.so and liba.so.6.1 match.
    static const QRegularExpression mappedLibrary(
        QStringLiteral("\\s(/\\S+\\.so(\\.[0-9.]+)?)$"), QRegularExpression::MultilineOption);
    for (auto match = mappedLibrary.globalMatch(maps); match.hasNext();) {
        const QString library = match.next().captured(1);
        // The slash keeps a sibling folder apart: with /w/build as the build folder,
        // /w/build-old/a.so still counts as a system library.
        if (!library.startsWith(QStringLiteral(QUILLFEN_BUILD_DIR) + QLatin1Char('/')))
            loaded.insert(library);
    }
    return loaded;
}

QStringList missingLicenceEntries(const std::set<QString> &libraries)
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
        if (owner->second == QLatin1String("libqt6test6"))
            continue;
        // The index is compared with the name of the real file, not of the link: if liba.so.6
        // links to liba.so.6.1, the entry has to list liba.so.6.1.
        const auto entry = shippedFiles.find(owner->second);
        if (entry == shippedFiles.end())
            missing.append(library + QStringLiteral(" (") + owner->second + QStringLiteral(" has no entry)"));
        else if (!entry->second.contains(QFileInfo(QFileInfo(library).canonicalFilePath()).fileName()))
            missing.append(library + QStringLiteral(" (not among the files of ") + owner->second + QLatin1Char(')'));
    }
    return missing;
}

} // namespace testsupport
