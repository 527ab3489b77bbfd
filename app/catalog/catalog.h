#pragma once

// The catalog model: the library's four sections and the stories of the label's site with
// their audio files, album track lists, books, pictures and category paths. Plain immutable
// values, built once and shared by reference.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

// In a namespace of its own only so that QML can name the members (CatalogSection.music).
namespace CatalogSections {
Q_NAMESPACE
enum class CatalogSection { music, audio, literature, youth };
Q_ENUM_NS(CatalogSection)
} // namespace CatalogSections
using CatalogSection = CatalogSections::CatalogSection;

// The sections in the order in which the app walks them.
inline constexpr std::array<CatalogSection, 4> allCatalogSections { CatalogSection::music, CatalogSection::audio,
    CatalogSection::literature, CatalogSection::youth };

// Slug of the section's root category on the site, matched letter for letter.
[[nodiscard]] QString categorySlug(CatalogSection section);

// The records below are gadgets, so that QML reads their fields; only C++ makes them.
// Optional fields read as undefined in QML when absent, lists as arrays of records.

// One entry of an album's track list.
struct Track
{
    Q_GADGET
    Q_PROPERTY(qint64 startMs MEMBER startMs)
    Q_PROPERTY(QString title MEMBER title)

public:
    qint64 startMs = 0;
    QString title;

    bool operator==(const Track &) const = default;
};

// What identifies an audio file: the full text form of its address.
[[nodiscard]] QString audioFileKey(const QUrl &url);

// One playable audio file of a story; identified by the text of its `url`.
struct AudioItem
{
    Q_GADGET
    Q_PROPERTY(QVariant durationMs READ durationMsValue)
    Q_PROPERTY(QVariant title READ titleValue)
    Q_PROPERTY(QVariantList tracks READ trackValues)
    Q_PROPERTY(QUrl url MEMBER url)

public:
    std::optional<qint64> durationMs;
    std::optional<QString> title;
    QList<Track> tracks;
    QUrl url;

    bool operator==(const AudioItem &) const = default;
    // Whether both name the same file (full text forms equal).
    [[nodiscard]] bool isSameFile(const AudioItem &other) const;

    [[nodiscard]] QVariant durationMsValue() const;
    [[nodiscard]] QVariant titleValue() const;
    [[nodiscard]] QVariantList trackValues() const;
};

// The title every view shows for an audio file: its own title, trimmed, else its file name
// (audioFileNameTitle). Empty when neither gives a text.
[[nodiscard]] QString audioTitle(const AudioItem &item);

// The last segment of the address path without its extension (a final dot and up to four
// ASCII letters or digits), percent-decoded after the split, so that an encoded slash stays
// in the name; empty for a path that ends in "/".
[[nodiscard]] QString audioFileNameTitle(const QUrl &url);

// One element of a category path.
struct CategoryRef
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)

public:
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
    Q_GADGET
    Q_PROPERTY(QUrl article MEMBER article)
    Q_PROPERTY(QVariantList audio READ audioValues)
    // Empty when the story has no book or no picture.
    Q_PROPERTY(QUrl epub READ epubValue)
    Q_PROPERTY(QUrl image READ imageValue)
    Q_PROPERTY(QString imageDescription MEMBER imageDescription)
    // Arrays of category paths, each an array of CategoryRef.
    Q_PROPERTY(QVariantList musicPaths READ musicPathValues)
    Q_PROPERTY(QString slug MEMBER slug)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QVariantList youthPaths READ youthPathValues)

public:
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

    [[nodiscard]] QVariantList audioValues() const;
    [[nodiscard]] QUrl epubValue() const { return epub.value_or(QUrl()); }
    [[nodiscard]] QUrl imageValue() const { return image.value_or(QUrl()); }
    [[nodiscard]] QVariantList musicPathValues() const;
    [[nodiscard]] QVariantList youthPathValues() const;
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
