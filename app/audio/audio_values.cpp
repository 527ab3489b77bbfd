#include "audio_values.h"

std::optional<AudioItem> audioItemFrom(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<AudioItem>())
        return std::nullopt;
    return value.value<AudioItem>();
}

QList<AudioItem> audioItemsFrom(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QList<AudioItem>>())
        return {};
    return value.value<QList<AudioItem>>();
}

CatalogStoryRef storyFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<CatalogStoryRef>())
        return value.value<CatalogStoryRef>();
    if (value.metaType() == QMetaType::fromType<CatalogStory>())
        return std::make_shared<const CatalogStory>(value.value<CatalogStory>());
    return nullptr;
}
