/*
 * Turns a list of catalog stories into rows that card views read by role. setStories() wraps each
 * story in a CatalogRecord and hands the new list to the base model's updateRows() together with
 * the current rows. data() then answers each role from the record at the asked row.
 */
#include "catalog_posts_model.h"

CatalogPostsModel::CatalogPostsModel(QObject *parent)
    : IncrementalListModel(parent)
{
}

int CatalogPostsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CatalogPostsModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model and a row past the end, so at() stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CatalogRecord &record = m_rows.at(index.row());
    switch (role) {
    case SlugRole:
        return record.slug();
    case Qt::DisplayRole:
    case TitleRole:
        return record.title();
    case SummaryRole:
        return record.summary();
    case HasImageRole:
        return record.hasImage();
    case ImageRole:
        return record.image();
    case CoverDescriptionRole:
        return record.coverDescription();
    case HasAudioRole:
        return record.hasAudio();
    case ArticleRole:
        return record.article();
    case StoryRole:
        return QVariant::fromValue(record.story());
    case HasReadingSampleRole:
        return record.hasReadingSample();
    case ReadingSampleRole:
        return QVariant::fromValue(record.readingSample());
    default:
        return {};
    }
}

QHash<int, QByteArray> CatalogPostsModel::roleNames() const
{
    // Replaces the base class's names, so QML reaches the title as "title" and not as "display".
    return {{SlugRole, "slug"},
            {TitleRole, "title"},
            {SummaryRole, "summary"},
            {HasImageRole, "hasImage"},
            {ImageRole, "image"},
            {CoverDescriptionRole, "coverDescription"},
            {HasAudioRole, "hasAudio"},
            {ArticleRole, "article"},
            {StoryRole, "story"},
            {HasReadingSampleRole, "hasReadingSample"},
            {ReadingSampleRole, "readingSample"}};
}

void CatalogPostsModel::setStories(const QList<CatalogStoryRef> &stories)
{
    QList<CatalogRecord> next;
    next.reserve(stories.size());
    for (const CatalogStoryRef &story : stories)
        next.append(CatalogRecord(story));
    // The first test asks for equal content, the second for the same story. A story whose title
    // changed keeps its slug, so it fails the first and passes the second.
    updateRows(
        m_rows, std::move(next), [](const CatalogRecord &a, const CatalogRecord &b) { return a == b; },
        [](const CatalogRecord &a, const CatalogRecord &b) { return a.slug() == b.slug(); });
}
