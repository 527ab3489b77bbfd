#pragma once

// The stories and folders of one level of a section's nested categories: which stories end at
// the level and which categories one level further down lead on from it. The music pages and
// the youth shelf both walk their stories' category paths this way.

#include "catalog.h"

#include <QList>
#include <QVariant>

#include <optional>

// The category paths of a story that belong to one section.
using StoryPaths = const QList<CategoryPath> &(*)(const CatalogStory &);

[[nodiscard]] const QList<CategoryPath> &musicPathsOf(const CatalogStory &story);
[[nodiscard]] const QList<CategoryPath> &youthPathsOf(const CatalogStory &story);

struct CategoryLevel
{
    // The stories filed at this level, each once, in catalog order.
    QList<CatalogStoryRef> stories;
    // The categories one level down, in order of first appearance; a later reference with the
    // same id replaces the earlier one in its place.
    QList<CategoryRef> folders;
};

// The level below `category` (none: the section's top level). A story belongs to the level
// when one of its paths ends there; with `pathlessOnTop`, a story without any path belongs to
// the top level too.
[[nodiscard]] CategoryLevel categoryLevel(
    const QList<CatalogStoryRef> &stories, StoryPaths paths, std::optional<qint64> category, bool pathlessOnTop);

// A category id handed over from QML: a whole number, or none for undefined or anything else.
[[nodiscard]] std::optional<qint64> categoryIdFrom(const QVariant &value);
