#pragma once

// The state of one level of the youth story shelf: follows the catalog controller and keeps
// the folders, the picture cards and the plain cards current, changing only the rows that
// changed.

#include "catalog.h"
#include "catalog_follower.h"
#include "catalog_posts_model.h"
#include "folder_list_model.h"
#include "story_list_model.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class StoryShelfState : public CatalogFollower
{
    Q_OBJECT
    QML_ELEMENT
    // The youth category shown, as a whole number; undefined on the top level.
    Q_PROPERTY(QVariant categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(QString categoryName READ categoryName WRITE setCategoryName NOTIFY categoryNameChanged)
    // The shelf's heading, which is also the back label of its cards' story pages.
    Q_PROPERTY(QString heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(bool showEmptyText READ showEmptyText NOTIFY showEmptyTextChanged)
    Q_PROPERTY(bool showFolderGap READ showFolderGap NOTIFY showFolderGapChanged)
    Q_PROPERTY(FolderListModel *folders READ folders CONSTANT)
    Q_PROPERTY(StoryListModel *shelfStories READ shelfStories CONSTANT)
    Q_PROPERTY(CatalogPostsModel *otherStories READ otherStories CONSTANT)

public:
    explicit StoryShelfState(QObject *parent = nullptr);

    [[nodiscard]] QVariant categoryId() const;
    void setCategoryId(const QVariant &id);
    [[nodiscard]] QString categoryName() const { return m_categoryName; }
    void setCategoryName(const QString &name);
    [[nodiscard]] QString heading() const;
    [[nodiscard]] bool showEmptyText() const { return m_showEmptyText; }
    [[nodiscard]] bool showFolderGap() const { return m_showFolderGap; }
    [[nodiscard]] FolderListModel *folders() const { return m_folders; }
    [[nodiscard]] StoryListModel *shelfStories() const { return m_shelfStories; }
    [[nodiscard]] CatalogPostsModel *otherStories() const { return m_otherStories; }

    // Shows the level for this catalog (none: nothing loaded yet).
    void showCatalog(const CatalogRef &catalog) override;

Q_SIGNALS:
    void categoryIdChanged();
    void categoryNameChanged();
    void headingChanged();
    void showEmptyTextChanged();
    void showFolderGapChanged();

private:
    std::optional<qint64> m_categoryId;
    QString m_categoryName;
    bool m_showEmptyText = false;
    bool m_showFolderGap = false;
    FolderListModel *m_folders;
    StoryListModel *m_shelfStories;
    CatalogPostsModel *m_otherStories;
};
