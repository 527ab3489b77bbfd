/*
 * Works out what one category level shows: the stories that end there and the folders that lead
 * further down. The caller chooses the section by passing a function such as musicPathsOf(), which
 * picks the path list to walk. categoryIdFrom() turns a value from QML into the category id.
 */
#include "category_level.h"

#include <algorithm>
#include <cmath>

const QList<CategoryPath> &musicPathsOf(const CatalogStory &story)
{
    return story.musicPaths;
}

const QList<CategoryPath> &youthPathsOf(const CatalogStory &story)
{
    return story.youthPaths;
}

CategoryLevel categoryLevel(
    const QList<CatalogStoryRef> &stories, StoryPaths paths, std::optional<qint64> category, bool pathlessOnTop)
{
    CategoryLevel level;
    for (const CatalogStoryRef &story : stories) {
        const QList<CategoryPath> &storyPaths = paths(*story);
        bool included = pathlessOnTop && !category && storyPaths.isEmpty();
        for (const CategoryPath &path : storyPaths) {
            // -1 stands for the top level, so position + 1 is the next step either way. For the
            // path 4, 9 and category 4 the position is 0 and 9 becomes a folder; for category 9 it
            // is 1, 1 + 1 equals the size, and the story ends here.
            qsizetype position = -1;
            if (category) {
                const auto found = std::find_if(
                    path.cbegin(), path.cend(), [&](const CategoryRef &ref) { return ref.id == *category; });
                if (found == path.cend())
                    continue;
                position = found - path.cbegin();
            }
            if (position + 1 == path.size()) {
                included = true;
                continue;
            }
            const CategoryRef &folder = path.at(position + 1);
            const auto known = std::find_if(level.folders.begin(), level.folders.end(),
                [&](const CategoryRef &ref) { return ref.id == folder.id; });
            if (known == level.folders.end())
                level.folders.append(folder);
            else
                *known = folder;
        }
        // Appended after all paths are read, so two paths ending here add the story once.
        if (included)
            level.stories.append(story);
    }
    return level;
}

std::optional<qint64> categoryIdFrom(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // QML hands numbers over as doubles; 3.5 is no category.
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Beyond 2^53 a double no longer holds every whole number, so an id could arrive altered.
    if (!ok || !std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}
