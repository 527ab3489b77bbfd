#pragma once

// Checks libraries against the licences that the build put into the bundle: each library must
// belong to an installed package that has an entry naming the library's file.

#include "bundled_licences.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <set>

namespace testsupport {

// The bundle folder and its licence assets of this build tree.
extern const QString bundleDir;
extern const QString licencesDir;

// The packages of the bundle's licence index.
[[nodiscard]] QList<BundledPackage> bundledPackages();

// The shared libraries this process has mapped, without the build tree's own.
[[nodiscard]] std::set<QString> loadedSystemLibraries();

// What is wrong with `libraries` (paths): a library of no package, a package without an
// entry, an entry that does not name the library's file. Qt Test's package is the tests' own
// and is passed over.
[[nodiscard]] QStringList missingLicenceEntries(const std::set<QString> &libraries);

} // namespace testsupport
