/*
 * Unpacks audio files and stories from variants by comparing the exact stored type, without
 * letting QVariant convert. A value of another type yields none, an empty list or null instead of
 * an error.
 */
#include "audio_values.h"

#include <QJSValue>

std::optional<AudioItem> audioItemFrom(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<AudioItem>())
        return std::nullopt;
    return value.value<AudioItem>();
}

QList<AudioItem> audioItemsFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QList<AudioItem>>())
        return value.value<QList<AudioItem>>();
    // A record's list as QML hands it on: an array of audioItem values.
    const QVariant list
        = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    if (list.metaType() != QMetaType::fromType<QVariantList>())
        return {};
    QList<AudioItem> files;
    for (const QVariant &entry : list.toList()) {
        if (std::optional<AudioItem> file = audioItemFrom(entry))
            files.append(*file);
    }
    return files;
}

CatalogStoryRef storyFrom(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<CatalogStoryRef>())
        return value.value<CatalogStoryRef>();
    // A story held by value is copied into a shared object of its own; a reference is passed on as
    // it is.
    if (value.metaType() == QMetaType::fromType<CatalogStory>())
        return std::make_shared<const CatalogStory>(value.value<CatalogStory>());
    return nullptr;
}
