#pragma once

// The catalog model: the library's four sections and the stories of the label's site with
// their audio files, album track lists, books, pictures and category paths. Plain immutable
// values, built once and shared by reference.

#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>

enum class CatalogSection { music, audio, literature, youth };

// The sections in the order in which the app walks them.
inline constexpr std::array<CatalogSection, 4> allCatalogSections { CatalogSection::music, CatalogSection::audio,
    CatalogSection::literature, CatalogSection::youth };

// Slug of the section's root category on the site, matched letter for letter.
[[nodiscard]] QString categorySlug(CatalogSection section);

// One entry of an album's track list.
struct Track
{
    qint64 startMs = 0;
    QString title;

    bool operator==(const Track &) const = default;
};

// What identifies an audio file: the full text form of its address.
[[nodiscard]] QString audioFileKey(const QUrl &url);

// One playable audio file of a story; identified by the text of its `url`.
struct AudioItem
{
    std::optional<qint64> durationMs;
    std::optional<QString> title;
    QList<Track> tracks;
    QUrl url;

    bool operator==(const AudioItem &) const = default;
    // Whether both name the same file (full text forms equal).
    [[nodiscard]] bool isSameFile(const AudioItem &other) const;
};

// One element of a category path.
struct CategoryRef
{
    qint64 id = 0;
    QString name;

    bool operator==(const CategoryRef &) const = default;
};

// The categories from the first level below a section's root down to one category; the
// path of a root category is empty.
using CategoryPath = QList<CategoryRef>;

// One post as the app shows it.
struct CatalogStory
{
    QUrl article;
    QList<AudioItem> audio;
    std::optional<QUrl> epub;
    std::optional<QUrl> image;
    QString imageDescription;
    QList<CategoryPath> musicPaths;
    QString slug;
    QString summary;
    QString title;
    QList<CategoryPath> youthPaths;

    bool operator==(const CatalogStory &) const = default;
};

using CatalogStoryRef = std::shared_ptr<const CatalogStory>;

// The whole catalog: each of the four sections maps to its stories in the site's order
// (newest first). One post is one story object, placed into every section it belongs to.
class Catalog
{
public:
    using Sections = std::array<QList<CatalogStoryRef>, allCatalogSections.size()>;

    Catalog() = default;
    explicit Catalog(Sections sections)
        : m_sections(std::move(sections))
    { }

    [[nodiscard]] const QList<CatalogStoryRef> &stories(CatalogSection section) const
    {
        return m_sections[static_cast<std::size_t>(section)];
    }
    [[nodiscard]] bool isEmpty() const;

private:
    Sections m_sections;
};

using CatalogRef = std::shared_ptr<const Catalog>;
