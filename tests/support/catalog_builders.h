/*
 * Turns short texts into catalog values, so that a test can state its input and expected result as
 * string lists. Stories start from storyRecord, gain their category paths, and are then frozen as
 * shared const objects that catalogOf places in one section. slugsOf and foldersOf go the other
 * way, flattening results for comparison.
 */
#pragma once

// Catalog values built in code for the screens' tests: stories with category paths written
// as "1=Rock/2=Indie" (id=name from the top level down), and catalogs from per-section lists.

#include "catalog.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>

namespace testsupport {

// A path written as "id=name/id=name", root first; the empty text is the empty path.
inline CategoryPath categoryPath(const QString &written)
{
    CategoryPath path;
    // Splitting an empty text would give one empty element, and so a path with a nameless category
    // of id 0.
    if (written.isEmpty())
        return path;
    for (const QString &element : written.split(QLatin1Char('/'))) {
        // The first equals sign divides the element: in "2=Indie" it is at 1, so the id is 2 and
        // the name starts at 2. A name may contain further equals signs, but no slash.
        const qsizetype equals = element.indexOf(QLatin1Char('='));
        path.append(CategoryRef { element.left(equals).toLongLong(), element.mid(equals + 1) });
    }
    return path;
}

inline QList<CategoryPath> categoryPaths(const QStringList &written)
{
    QList<CategoryPath> paths;
    for (const QString &text : written)
        paths.append(categoryPath(text));
    return paths;
}

inline CatalogStory storyRecord(const QString &slug)
{
    CatalogStory story;
    story.slug = slug;
    story.title = QStringLiteral("Titel ") + slug;
    story.article = QUrl(QStringLiteral("https://quillfen.example/") + slug + QLatin1Char('/'));
    return story;
}

inline AudioItem audioFile(const QString &name)
{
    AudioItem item;
    item.url = QUrl(QStringLiteral("https://quillfen.example/audio/") + name + QStringLiteral(".mp3"));
    return item;
}

// The story becomes const here, so all fields must be set before this call.
inline CatalogStoryRef shared(CatalogStory story)
{
    return std::make_shared<const CatalogStory>(std::move(story));
}

inline CatalogStoryRef musicStory(const QString &slug, const QStringList &paths)
{
    CatalogStory story = storyRecord(slug);
    story.musicPaths = categoryPaths(paths);
    return shared(std::move(story));
}

inline CatalogStoryRef youthStory(const QString &slug, const QStringList &paths, bool withBook)
{
    CatalogStory story = storyRecord(slug);
    story.youthPaths = categoryPaths(paths);
    if (withBook)
        story.epub = QUrl(QStringLiteral("https://quillfen.example/books/") + slug + QStringLiteral(".epub"));
    return shared(std::move(story));
}

inline CatalogRef catalogOf(CatalogSection section, QList<CatalogStoryRef> stories)
{
    Catalog::Sections sections;
    // The section's enum value is its index; the other sections keep their default value.
    sections[static_cast<std::size_t>(section)] = std::move(stories);
    return std::make_shared<const Catalog>(std::move(sections));
}

inline QStringList slugsOf(const QList<CatalogStoryRef> &stories)
{
    QStringList slugs;
    for (const CatalogStoryRef &story : stories)
        slugs.append(story->slug);
    return slugs;
}

// "id=name" of each folder, in order.
inline QStringList foldersOf(const QList<CategoryRef> &folders)
{
    QStringList names;
    for (const CategoryRef &folder : folders)
        names.append(QString::number(folder.id) + QLatin1Char('=') + folder.name);
    return names;
}

} // namespace testsupport
