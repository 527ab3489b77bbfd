/*
 * Declares a flat list model whose rows change only through setStories, while views read a whole
 * story or a single field by role.
 */
#pragma once

// The picture cards of the story shelf, one row per `Story`.

#include "incremental_list_model.h"
#include "story.h"

#include <QtQml/qqmlregistration.h>

class StoryListModel : public IncrementalListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the shelf.")

public:
    // Starts one above Qt::UserRole, so that no value collides with a role of Qt's own such as
    // DisplayRole.
    enum Role { StoryRole = Qt::UserRole + 1, TitleRole, SummaryRole, CallToActionRole };
    Q_ENUM(Role)

    explicit StoryListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Story> &stories() const { return m_rows; }

    void setStories(const QList<Story> &stories);

private:
    QList<Story> m_rows;
};
