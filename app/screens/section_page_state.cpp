/*
 * Translates a section and category into the rows of two list models and the empty-text flag. Both
 * setters store the new value, signal it and then call the inherited rebuild(), while showCatalog
 * computes the content and passes it on.
 */
#include "section_page_state.h"

#include "category_level.h"
#include "music_folders.h"

SectionPageState::SectionPageState(QObject *parent)
    : CatalogFollower(parent)
    , m_folders(new FolderListModel(this))
    , m_posts(new CatalogPostsModel(this))
{
    // Both models must exist by now, as showCatalog uses them without a check.
    rebuild();
}

void SectionPageState::setSection(int section)
{
    // An index outside the list is ignored before the cast, so the current section stays.
    if (section < 0 || section >= int(allCatalogSections.size()) || section == int(m_section))
        return;
    m_section = CatalogSection(section);
    Q_EMIT sectionChanged();
    rebuild();
}

QVariant SectionPageState::categoryId() const
{
    return m_categoryId ? QVariant(*m_categoryId) : QVariant();
}

void SectionPageState::setCategoryId(const QVariant &id)
{
    const std::optional<qint64> next = categoryIdFrom(id);
    if (next == m_categoryId)
        return;
    m_categoryId = next;
    Q_EMIT categoryIdChanged();
    rebuild();
}

void SectionPageState::showCatalog(const CatalogRef &catalog)
{
    const SectionContent content = sectionContent(catalog, m_section, m_categoryId);
    m_folders->setFolders(content.folders);
    m_posts->setStories(content.stories);
    if (content.showEmptyText != m_showEmptyText) {
        m_showEmptyText = content.showEmptyText;
        Q_EMIT showEmptyTextChanged();
    }
}
