/*
 * Turns the decoded category array into one id set per section and, for music and youth, the path
 * that leads from below a root to each category. Entries are first reduced to those with a usable
 * id. Each section then starts from the categories that carry its slug and grows in repeated
 * passes over the list until a pass adds nothing. Sections are worked out separately, so one
 * category can belong to several.
 */
#include "catalog_index.h"

#include "catalog_json.h"
#include "errors.h"
#include "html_document.h"

#include <QJsonObject>

#include <optional>

// The set answers the lookup and the list keeps the order, so both change together or not at all.
bool CategoryIdSet::insert(qint64 id)
{
    if (m_lookup.contains(id))
        return false;
    m_lookup.insert(id);
    m_ids.append(id);
    return true;
}

namespace {

struct Category
{
    qint64 id = 0;
    std::optional<qint64> parent;
    QJsonObject object;
};

QList<Category> usableCategories(const QJsonArray &array)
{
    QList<Category> categories;
    categories.reserve(array.size());
    for (const QJsonValue value : array) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        const std::optional<qint64> id = wholeNumber(object.value(QLatin1StringView("id")));
        if (!id)
            continue;
        // Parent 0 is how the site marks a top-level category, never a category's id.
        std::optional<qint64> parent = wholeNumber(object.value(QLatin1StringView("parent")));
        if (parent == 0)
            parent.reset();
        categories.append({ *id, parent, object });
    }
    return categories;
}

// A missing or null name falls back to the slug; an empty name stays empty.
QString categoryName(const QJsonObject &category)
{
    QJsonValue name = category.value(QLatin1StringView("name"));
    if (name.isUndefined() || name.isNull())
        name = category.value(QLatin1StringView("slug"));
    if (name.isUndefined() || name.isNull())
        return {};
    return html::plainText(textForm(name));
}

// Null means that the section keeps ids only.
QHash<qint64, CategoryPath> *collectedPaths(CatalogIndex &index, CatalogSection section)
{
    switch (section) {
    case CatalogSection::music:
        return &index.musicPaths;
    case CatalogSection::youth:
        return &index.youthPaths;
    case CatalogSection::audio:
    case CatalogSection::literature:
        return nullptr;
    }
    Q_UNREACHABLE();
}

} // namespace

CatalogIndex catalogIndex(const QJsonArray &array)
{
    const QList<Category> categories = usableCategories(array);
    CatalogIndex index;
    for (const CatalogSection section : allCatalogSections) {
        const QString rootSlug = categorySlug(section);
        CategoryIdSet &ids = index.sections[static_cast<std::size_t>(section)];
        for (const Category &category : categories) {
            const QJsonValue slug = category.object.value(QLatin1StringView("slug"));
            if (slug.isString() && slug.toString() == rootSlug)
                ids.insert(category.id);
        }
        if (ids.ids().isEmpty())
            throw FormatError(QStringLiteral("WordPress-Kategorie fehlt: ") + rootSlug);

        QHash<qint64, CategoryPath> *paths = collectedPaths(index, section);
        QHash<qint64, int> depths;
        for (const qint64 id : ids.ids()) {
            depths.insert(id, 0);
            if (paths != nullptr)
                paths->insert(id, {});
        }
        // A child listed before its parent is reached in a later pass.
        for (bool added = true; added;) {
            added = false;
            for (const Category &category : categories) {
                // The insert comes last, so an id joins only after its parent. It refuses a known
                // id, which stops parent cycles and keeps a root at depth 0.
                if (!category.parent || !ids.contains(*category.parent) || !ids.insert(category.id))
                    continue;
                // With root 5, 8 under 5 and 9 under 8, listed as 9, 8, 5, pass one adds 8 at
                // depth 1, pass two adds 9 at depth 2 and pass three ends the loop.
                const int depth = depths.value(*category.parent) + 1;
                if (depth > maxCategoryDepth)
                    throw FormatError(QStringLiteral("WordPress-Kategorien tiefer als %1 Ebenen verschachtelt")
                                          .arg(maxCategoryDepth));
                depths.insert(category.id, depth);
                added = true;
                if (paths != nullptr) {
                    // A copy, so the parent's stored path stays unchanged for its other children.
                    CategoryPath path = paths->value(*category.parent);
                    path.append({ category.id, categoryName(category.object) });
                    paths->insert(category.id, path);
                }
            }
        }
    }
    return index;
}
