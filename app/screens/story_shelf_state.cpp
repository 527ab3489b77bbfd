/*
 * Turns a catalog and a chosen category into three list models and two flags for the view. A new
 * category is stored and signalled before rebuild() is called. showCatalog() computes the level
 * with shelfContent(), hands each list to its model and signals a flag only when it has changed.
 */
#include "story_shelf_state.h"

#include "category_level.h"
#include "story_shelf.h"

StoryShelfState::StoryShelfState(QObject *parent)
    : CatalogFollower(parent)
    , m_folders(new FolderListModel(this))
    , m_shelfStories(new StoryListModel(this))
    , m_otherStories(new CatalogPostsModel(this))
{
    rebuild();
}

QVariant StoryShelfState::categoryId() const
{
    return m_categoryId ? QVariant(*m_categoryId) : QVariant();
}

void StoryShelfState::setCategoryId(const QVariant &id)
{
    const std::optional<qint64> next = categoryIdFrom(id);
    if (next == m_categoryId)
        return;
    // The heading is compared before and after, because moving from one category to another leaves
    // it at m_categoryName and needs no signal.
    const QString before = heading();
    m_categoryId = next;
    Q_EMIT categoryIdChanged();
    if (heading() != before)
        Q_EMIT headingChanged();
    rebuild();
}

void StoryShelfState::setCategoryName(const QString &name)
{
    if (name == m_categoryName)
        return;
    // On the top level the heading is the fixed shelf title, so a new name leaves it unchanged.
    const QString before = heading();
    m_categoryName = name;
    Q_EMIT categoryNameChanged();
    if (heading() != before)
        Q_EMIT headingChanged();
}

QString StoryShelfState::heading() const
{
    return m_categoryId ? m_categoryName : youthShelfTitle;
}

void StoryShelfState::showCatalog(const CatalogRef &catalog)
{
    const ShelfContent content = shelfContent(catalog, m_categoryId);
    m_folders->setFolders(content.folders);
    m_shelfStories->setStories(content.shelfStories);
    m_otherStories->setStories(content.otherStories);
    if (content.isEmpty() != m_showEmptyText) {
        m_showEmptyText = content.isEmpty();
        Q_EMIT showEmptyTextChanged();
    }
    if (content.hasFolderGap() != m_showFolderGap) {
        m_showFolderGap = content.hasFolderGap();
        Q_EMIT showFolderGapChanged();
    }
}
