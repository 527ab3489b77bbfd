#pragma once

// What a level of the youth story shelf shows: folders in order of first appearance, the
// picture cards of the stories with a book, the plain cards of the others.

#include "catalog.h"
#include "story.h"

#include <QList>
#include <QString>

#include <optional>

inline const QString youthShelfTitle = QStringLiteral("Jugend-Geschichten");

struct ShelfContent
{
    QList<CategoryRef> folders;
    QList<Story> shelfStories;
    QList<CatalogStoryRef> otherStories;

    // Nothing at all on this level: the shelf's own empty text.
    [[nodiscard]] bool isEmpty() const { return folders.isEmpty() && shelfStories.isEmpty() && otherStories.isEmpty(); }
    // Folders and stories both: a gap between them.
    [[nodiscard]] bool hasFolderGap() const
    {
        return !folders.isEmpty() && (!shelfStories.isEmpty() || !otherStories.isEmpty());
    }
};

// The level below `category` (none: the top level) for the catalog, none before the first
// load, when the top level shows the built-in books. A story without youth paths is on no level.
[[nodiscard]] ShelfContent shelfContent(const CatalogRef &catalog, std::optional<qint64> category);
