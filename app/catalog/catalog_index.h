#pragma once

// Which of the site's categories belong to which section, and the category paths of the
// nested music and youth categories, worked out from the category array.

#include "catalog.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QSet>

#include <array>

// A set of category ids that keeps the order in which they were added.
class CategoryIdSet
{
public:
    // Adds the id; false when it was there already.
    bool insert(qint64 id);
    [[nodiscard]] bool contains(qint64 id) const { return m_lookup.contains(id); }
    [[nodiscard]] const QList<qint64> &ids() const { return m_ids; }

private:
    QList<qint64> m_ids;
    QSet<qint64> m_lookup;
};

struct CatalogIndex
{
    // Every category of the music section to its path; root categories to the empty path.
    QHash<qint64, CategoryPath> musicPaths;
    // The ids of each section: its root categories and all below them, in section order.
    std::array<CategoryIdSet, allCatalogSections.size()> sections;
    // Like musicPaths, for the youth section.
    QHash<qint64, CategoryPath> youthPaths;

    [[nodiscard]] const CategoryIdSet &section(CatalogSection section) const
    {
        return sections[static_cast<std::size_t>(section)];
    }
};

// Real category trees are a few levels deep. Each category keeps its whole path, so a chain
// thousands of levels deep would cost memory and time with the square of its length.
inline constexpr int maxCategoryDepth = 64;

// Reads the decoded category array. Throws FormatError "WordPress-Kategorie fehlt: " + slug
// when a section has no root category, and FormatError when a section's categories nest
// deeper than maxCategoryDepth levels below its root.
[[nodiscard]] CatalogIndex catalogIndex(const QJsonArray &categories);
