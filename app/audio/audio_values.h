#pragma once

// Catalog values as the audio views receive them from QML: opaque variants made by C++.

#include "catalog.h"

#include <QList>
#include <QVariant>

#include <optional>

// A variant holding an AudioItem; none for anything else.
[[nodiscard]] std::optional<AudioItem> audioItemFrom(const QVariant &value);
// A variant holding a QList<AudioItem> or a list (also a script array) of AudioItem
// variants; entries of other kinds are left out.
[[nodiscard]] QList<AudioItem> audioItemsFrom(const QVariant &value);
// A variant holding a CatalogStoryRef or a CatalogStory; none for anything else.
[[nodiscard]] CatalogStoryRef storyFrom(const QVariant &value);
