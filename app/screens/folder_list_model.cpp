/*
 * Serves a flat list of folders to views; setFolders() passes each new list through updateRows(),
 * which alters the rows and sends the matching signals.
 */
#include "folder_list_model.h"

FolderListModel::FolderListModel(QObject *parent)
    : IncrementalListModel(parent)
{ }

int FolderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FolderListModel::data(const QModelIndex &index, int role) const
{
    // Rejects stale or foreign indexes before at(), which needs a row within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryRef &folder = m_rows.at(index.row());
    switch (role) {
    case CategoryIdRole:
        return folder.id;
    case Qt::DisplayRole:
    case NameRole:
        return folder.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderListModel::roleNames() const
{
    return { { CategoryIdRole, "categoryId" }, { NameRole, "name" } };
}

void FolderListModel::setFolders(const QList<CategoryRef> &folders)
{
    // A folder with the same id but other content is updated in place instead of removed and
    // inserted.
    updateRows(
        m_rows, folders, [](const CategoryRef &a, const CategoryRef &b) { return a == b; },
        [](const CategoryRef &a, const CategoryRef &b) { return a.id == b.id; });
}
