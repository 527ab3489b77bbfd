/*
 * Splits one category level of the youth section into folders, stories with a book and stories
 * without one.
 */
#include "story_shelf.h"

#include "category_level.h"

ShelfContent shelfContent(const CatalogRef &catalog, std::optional<qint64> category)
{
    ShelfContent content;
    if (!catalog) {
        if (!category)
            content.shelfStories = builtInStories();
        return content;
    }
    CategoryLevel level = categoryLevel(catalog->stories(CatalogSection::youth), youthPathsOf, category, false);
    content.folders = std::move(level.folders);
    // The const view keeps an implicitly shared list from being detached by the loop.
    for (const CatalogStoryRef &story : std::as_const(level.stories)) {
        if (story->epub)
            content.shelfStories.append(storyFromCatalog(*story));
        else
            content.otherStories.append(story);
    }
    return content;
}
