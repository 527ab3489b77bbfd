#pragma once

// The licences of the packages the app ships, for the open-source licence page. Sources
// register at start-up and are asked for their entries only when the registry is read, so
// that no licence text is loaded before someone wants to see it.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct LicenceEntry
{
    QStringList packages;
    QStringList paragraphs;

    friend bool operator==(const LicenceEntry &, const LicenceEntry &) = default;
};

// The plain-text form of a licence: blank lines separate paragraphs, and the lines of one
// paragraph are joined with single spaces.
[[nodiscard]] LicenceEntry licenceFromPlainText(QStringList packages, const QString &text);

// A Debian copyright file (machine-readable or free-form) in the same shape: blank lines and
// lines of a single "." end a paragraph; a field such as "Files:" or "License:" at the start
// of a line begins a line of its own within its paragraph, other lines join the one before.
[[nodiscard]] LicenceEntry licenceFromDebianCopyright(QStringList packages, const QString &text);

// Gives its entries; may throw, which reaches the reader of the registry.
using LicenceSource = std::function<QList<LicenceEntry>()>;

namespace LicenceRegistry {

void addSource(LicenceSource source);
// Asks every source, in the order they were added, each time it is called.
[[nodiscard]] QList<LicenceEntry> entries();
// Forgets all sources (for tests).
void reset();

} // namespace LicenceRegistry
