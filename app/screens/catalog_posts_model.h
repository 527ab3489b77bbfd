#pragma once

// The story cards of a section page or of the shelf's other stories, one row per catalog
// story in the order given.

#include "catalog.h"
#include "catalog_record.h"
#include "incremental_list_model.h"

#include <QtQml/qqmlregistration.h>

class CatalogPostsModel : public IncrementalListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that shows the cards.")

public:
    enum Role {
        SlugRole = Qt::UserRole + 1,
        TitleRole,
        SummaryRole,
        HasImageRole,
        ImageRole,
        CoverDescriptionRole,
        HasAudioRole,
        ArticleRole,
        // The shared record (CatalogStoryRef) for the album page, which takes the whole story.
        StoryRole,
        HasReadingSampleRole,
        // A Story value for the book reader; see CatalogRecord::readingSample.
        ReadingSampleRole,
    };
    Q_ENUM(Role)

    explicit CatalogPostsModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<CatalogRecord> &records() const { return m_rows; }

    void setStories(const QList<CatalogStoryRef> &stories);

private:
    QList<CatalogRecord> m_rows;
};
