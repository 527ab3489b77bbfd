#pragma once

// The licences of the packages the bundle ships besides its own code, which the build gathers
// from the packages' licence files into the assets: "assets/licences/index.json" lists each
// package with the libraries of it that the bundle ships and the asset with its licence text.

#include "licence_registry.h"

#include <QString>
#include <QStringList>

inline const QString bundledLicencesIndex = QStringLiteral("assets/licences/index.json");

// One package of the index.
struct BundledPackage
{
    QString package;
    // File names of the package's libraries in the bundle.
    QStringList libraries;
    // Asset key of its licence text.
    QString textAsset;

    friend bool operator==(const BundledPackage &, const BundledPackage &) = default;
};

// The packages the index lists, in its order. Throws FormatError for an index that is not a
// list of packages, each with a name, a text file name without folders and its libraries.
[[nodiscard]] QList<BundledPackage> parseBundledLicenceIndex(const QByteArray &json);

// Reads the index and every package's text through the asset reader: one entry per package.
[[nodiscard]] QList<LicenceEntry> bundledLicences();

// Adds bundledLicences() to the licence registry; nothing is read until the registry is.
void registerBundledLicences();
