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
