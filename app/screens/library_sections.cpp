/*
 * Holds one fixed table of sections and answers lookups in it by section or by name. The free
 * functions serve C++ code; the LibrarySections methods wrap their results in QVariant for QML.
 * Row order in the table is also the order of all() and navigation().
 */
#include "library_sections.h"

#include <QStringLiteral>

#include <algorithm>

QUrl LibrarySection::imageUrl() const
{
    // The asset picture form of the app: image://asset/ + asset key.
    return QUrl(QStringLiteral("image://asset/assets/menu/") + image);
}

const QList<LibrarySection> &librarySections()
{
    // Built on the first call and kept until the program ends, so references to the list and its
    // rows stay valid. The row with std::nullopt as its first value is the one isStoryShelf()
    // picks out.
    static const QList<LibrarySection> sections {
        { QStringLiteral("Hier erscheinen die Alben und Soundtracks von QUILLFEN."), QStringLiteral("musik.webp"),
            QStringLiteral("Musik"), CatalogSection::music },
        { QStringLiteral("Hier erscheinen Hörgeschichten und Hörbücher für Erwachsene und ältere Hörer."),
            QStringLiteral("audiothek.webp"), QStringLiteral("Audiothek"), CatalogSection::audio },
        { QStringLiteral("Hier erscheinen die Bücher und Leseproben von QUILLFEN."), QStringLiteral("literatur.webp"),
            QStringLiteral("Literatur"), CatalogSection::literature },
        { std::nullopt, QStringLiteral("jugend-geschichten.webp"), QStringLiteral("Jugend-Geschichten"),
            CatalogSection::youth },
    };
    return sections;
}

const LibrarySection &librarySection(CatalogSection section)
{
    const QList<LibrarySection> &sections = librarySections();
    const auto found = std::find_if(
        sections.cbegin(), sections.cend(), [section](const LibrarySection &row) { return row.section == section; });
    // Every section has its row.
    Q_ASSERT(found != sections.cend());
    // Refers to the table's own row, not a copy; a new CatalogSection value needs a row there
    // before it is looked up here.
    return *found;
}

std::optional<LibrarySection> librarySectionNamed(const QString &name)
{
    const QList<LibrarySection> &sections = librarySections();
    const auto found = std::find_if(
        sections.cbegin(), sections.cend(), [&name](const LibrarySection &row) { return row.name == name; });
    // The comparison is exact and case-sensitive: "Musik" finds its row, "musik" does not, nor
    // does the main menu's name, which is no section.
    if (found == sections.cend())
        return std::nullopt;
    return *found;
}

QVariantList LibrarySections::all()
{
    QVariantList rows;
    for (const LibrarySection &row : librarySections())
        rows.append(QVariant::fromValue(row));
    return rows;
}

QStringList LibrarySections::navigation()
{
    // The main menu has no row in the table, so a section's place here is its table index plus
    // one.
    QStringList names { mainMenuName };
    for (const LibrarySection &row : librarySections())
        names.append(row.name);
    return names;
}

QVariant LibrarySections::named(const QString &name)
{
    const std::optional<LibrarySection> row = librarySectionNamed(name);
    return row ? QVariant::fromValue(*row) : QVariant();
}

QVariant LibrarySections::of(CatalogSection section)
{
    return QVariant::fromValue(librarySection(section));
}
