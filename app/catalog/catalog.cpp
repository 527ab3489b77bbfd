/*
 * Backs the catalog's value types with section slugs, the text key that identifies an audio file,
 * and the QVariant forms that QML reads. The list getters share two helpers: one wraps the records
 * of a list, the other applies it to each category path, so that paths arrive as arrays within an
 * array.
 */
#include "catalog.h"

#include <algorithm>

QString categorySlug(CatalogSection section)
{
    switch (section) {
    case CatalogSection::music:
        return QStringLiteral("gratismusik");
    case CatalogSection::audio:
        return QStringLiteral("hoergeschichten");
    case CatalogSection::literature:
        return QStringLiteral("buecheramazon");
    case CatalogSection::youth:
        return QStringLiteral("kinder-jungendliche");
    }
    Q_UNREACHABLE();
}

QString audioFileKey(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

bool AudioItem::isSameFile(const AudioItem &other) const
{
    return audioFileKey(url) == audioFileKey(other.url);
}

bool Catalog::isEmpty() const
{
    return std::all_of(m_sections.cbegin(), m_sections.cend(), [](const auto &stories) { return stories.isEmpty(); });
}

namespace {

template<typename T>
QVariantList variantList(const QList<T> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const T &value : values)
        list.append(QVariant::fromValue(value));
    return list;
}

QVariantList pathValues(const QList<CategoryPath> &paths)
{
    QVariantList list;
    list.reserve(paths.size());
    // Each path needs a QVariant of its own: appending a bare QVariantList would pick the overload
    // that joins lists, and paths of one and two categories would arrive as three loose entries.
    for (const CategoryPath &path : paths)
        list.append(QVariant(variantList(path)));
    return list;
}

} // namespace

QVariant AudioItem::durationMsValue() const
{
    // Tests presence, not value, so a stored 0 still gives a valid QVariant.
    return durationMs ? QVariant(*durationMs) : QVariant();
}

QVariant AudioItem::titleValue() const
{
    return title ? QVariant(*title) : QVariant();
}

QVariantList AudioItem::trackValues() const
{
    return variantList(tracks);
}

QVariantList CatalogStory::audioValues() const
{
    return variantList(audio);
}

QVariantList CatalogStory::musicPathValues() const
{
    return pathValues(musicPaths);
}

QVariantList CatalogStory::youthPathValues() const
{
    return pathValues(youthPaths);
}
