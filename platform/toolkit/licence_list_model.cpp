/*
 * Turns the registry's entries, which are ordered by licence, into rows ordered by package. load()
 * fills m_packages once through packagesOf, and data, paragraphs and packageName read from it;
 * before that the list is empty.
 */
#include "licence_list_model.h"

#include <exception>

LicenceListModel::LicenceListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int LicenceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_packages.size());
}

QVariant LicenceListModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows outside the list and indexes of other models, which keeps the at() below within
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Package &package = m_packages.at(index.row());
    switch (role) {
    case packageRole:
        return package.name;
    case licenceCountRole:
        return static_cast<int>(package.licences.size());
    case countTextRole:
        return countText(static_cast<int>(package.licences.size()));
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenceListModel::roleNames() const
{
    return { { packageRole, "packageName" }, { licenceCountRole, "licenceCount" }, { countTextRole, "countText" } };
}

void LicenceListModel::load()
{
    if (m_loaded)
        return;
    // The rows are built before the reset begins, so an exception from a source leaves this list
    // empty rather than half filled.
    QList<Package> packages;
    QString error;
    try {
        packages = packagesOf(LicenceRegistry::entries());
    } catch (const std::exception &failure) {
        // The page says so instead of showing a list that leaves licences out.
        error = QString::fromUtf8(failure.what());
    }
    beginResetModel();
    m_packages = std::move(packages);
    endResetModel();
    // Both values are set before loadedChanged, the one signal that announces them. m_loaded
    // becomes true after a failure as well, so load() does not try again.
    m_error = error;
    m_loaded = true;
    Q_EMIT loadedChanged();
}

QStringList LicenceListModel::paragraphs(int row) const
{
    // A row out of range gives an empty list. The result is flat and does not show where one
    // licence ends and the next begins.
    QStringList all;
    if (row < 0 || row >= m_packages.size())
        return all;
    for (const QStringList &licence : m_packages.at(row).licences)
        all.append(licence);
    return all;
}

QString LicenceListModel::packageName(int row) const
{
    return row >= 0 && row < m_packages.size() ? m_packages.at(row).name : QString();
}

QString LicenceListModel::countText(int licences)
{
    return licences == 1 ? QStringLiteral("1 Lizenz") : QStringLiteral("%1 Lizenzen").arg(licences);
}

QList<LicenceListModel::Package> LicenceListModel::packagesOf(const QList<LicenceEntry> &entries)
{
    QList<Package> packages;
    // Maps each package name to its index in `packages`; an index stays right when the list grows
    // and moves its items. Entries for {A, B} and then {A} give row 0, A with two licences, and
    // row 1, B with one.
    QHash<QString, qsizetype> rowOf;
    for (const LicenceEntry &entry : entries) {
        for (const QString &name : entry.packages) {
            auto row = rowOf.constFind(name);
            if (row == rowOf.constEnd()) {
                // The size before the append is the index that the new package gets, so this has
                // to come first.
                row = rowOf.insert(name, packages.size());
                packages.append(Package { name, {} });
            }
            packages[*row].licences.append(entry.paragraphs);
        }
    }
    return packages;
}
