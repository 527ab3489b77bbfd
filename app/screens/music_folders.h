#pragma once

// What a section page shows below its heading: the section's empty text, or the level's
// folders (music only) and story cards.

#include "catalog.h"
#include "category_level.h"

#include <QList>
#include <QString>

#include <optional>

// Folder names in the order the music pages list them: lower-cased, then compared UTF-16 code
// unit by code unit, a name that is a prefix of the other first.
[[nodiscard]] bool folderNameLess(const QString &left, const QString &right);

// The music level below `category` (none: the top level); folders sorted by name, folders with
// equal names kept in the order in which they first appeared. A story without music paths is
// on the top level.
[[nodiscard]] CategoryLevel musicLevel(const QList<CatalogStoryRef> &stories, std::optional<qint64> category);

struct SectionContent
{
    // The section holds no stories at all, whatever the level: the empty text alone.
    bool showEmptyText = false;
    QList<CategoryRef> folders;
    QList<CatalogStoryRef> stories;
};

// The content of a section page for the catalog (none before the first load). Only music has
// levels; the other sections list all their stories.
[[nodiscard]] SectionContent sectionContent(
    const CatalogRef &catalog, CatalogSection section, std::optional<qint64> category);
