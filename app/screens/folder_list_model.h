#pragma once

// The folder tiles of one level of nested categories, in the order the page lists them.

#include "catalog.h"
#include "incremental_list_model.h"

#include <QtQml/qqmlregistration.h>

class FolderListModel : public IncrementalListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that shows the folders.")

public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole };
    Q_ENUM(Role)

    explicit FolderListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<CategoryRef> &folders() const { return m_rows; }

    void setFolders(const QList<CategoryRef> &folders);

private:
    QList<CategoryRef> m_rows;
};
