#pragma once

// The state of one section page (a new one per folder level): follows the catalog controller
// and keeps the page's folder tiles and story cards current, changing only the rows that
// changed.

#include "catalog.h"
#include "catalog_follower.h"
#include "catalog_posts_model.h"
#include "folder_list_model.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SectionPageState : public CatalogFollower
{
    Q_OBJECT
    QML_ELEMENT
    // The section's index in the order music, audio, literature, youth.
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    // The music category shown, as a whole number; undefined on the section's top level.
    Q_PROPERTY(QVariant categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(bool showEmptyText READ showEmptyText NOTIFY showEmptyTextChanged)
    Q_PROPERTY(FolderListModel *folders READ folders CONSTANT)
    Q_PROPERTY(CatalogPostsModel *posts READ posts CONSTANT)

public:
    explicit SectionPageState(QObject *parent = nullptr);

    [[nodiscard]] int section() const { return int(m_section); }
    void setSection(int section);
    [[nodiscard]] QVariant categoryId() const;
    void setCategoryId(const QVariant &id);
    [[nodiscard]] bool showEmptyText() const { return m_showEmptyText; }
    [[nodiscard]] FolderListModel *folders() const { return m_folders; }
    [[nodiscard]] CatalogPostsModel *posts() const { return m_posts; }

    // Shows the content for this catalog (none: nothing loaded yet).
    void showCatalog(const CatalogRef &catalog) override;

Q_SIGNALS:
    void sectionChanged();
    void categoryIdChanged();
    void showEmptyTextChanged();

private:
    CatalogSection m_section = CatalogSection::music;
    std::optional<qint64> m_categoryId;
    bool m_showEmptyText = true;
    FolderListModel *m_folders;
    CatalogPostsModel *m_posts;
};
