/*
 * Builds a section page's content from the catalog: the section's stories are fetched first, and
 * only music splits them into the folders and stories of one level.
 */
#include "music_folders.h"

#include <algorithm>

bool folderNameLess(const QString &left, const QString &right)
{
    // Lower-casing puts "apfel" before "Zebra", although "Z" (0x5A) is less than "a" (0x61).
    const QString a = left.toLower();
    const QString b = right.toLower();
    return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

CategoryLevel musicLevel(const QList<CatalogStoryRef> &stories, std::optional<qint64> category)
{
    CategoryLevel level = categoryLevel(stories, musicPathsOf, category, true);
    // Names that differ only in case compare equal here, so an unstable sort could swap them.
    std::stable_sort(level.folders.begin(), level.folders.end(),
        [](const CategoryRef &a, const CategoryRef &b) { return folderNameLess(a.name, b.name); });
    return level;
}

SectionContent sectionContent(const CatalogRef &catalog, CatalogSection section, std::optional<qint64> category)
{
    SectionContent content;
    const QList<CatalogStoryRef> stories = catalog ? catalog->stories(section) : QList<CatalogStoryRef> {};
    // Tests the whole section before the category is looked at, so an empty folder level leaves
    // showEmptyText false.
    if (stories.isEmpty()) {
        content.showEmptyText = true;
        return content;
    }
    if (section != CatalogSection::music) {
        content.stories = stories;
        return content;
    }
    CategoryLevel level = musicLevel(stories, category);
    content.folders = std::move(level.folders);
    content.stories = std::move(level.stories);
    return content;
}
