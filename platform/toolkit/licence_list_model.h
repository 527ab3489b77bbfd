#pragma once

// The licence page's list: the packages of the licence registry in the order they first
// appear, each with its licences. It reads the registry when the page asks for it (load()),
// never before.

#include "licence_registry.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqml.h>
#include <QtQmlIntegration/qqmlintegration.h>

// Qt 6.4 declares QAbstractItemModel to no QML tool; named here, qmllint and the compiler know
// what the toolkit's and the app's list models derive from.
struct AbstractItemModelForeign
{
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

class LicenceListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    // Why the registry could not be read; empty when it could.
    Q_PROPERTY(QString error READ error NOTIFY loadedChanged)

public:
    enum Role { packageRole = Qt::UserRole + 1, licenceCountRole, countTextRole };

    explicit LicenceListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    [[nodiscard]] const QString &error() const { return m_error; }

    // Reads the registry once; later calls do nothing.
    Q_INVOKABLE void load();
    // The paragraphs of every licence of the package in `row`, licence after licence.
    Q_INVOKABLE QStringList paragraphs(int row) const;
    Q_INVOKABLE QString packageName(int row) const;

    // "1 Lizenz", "3 Lizenzen".
    [[nodiscard]] static QString countText(int licences);

    struct Package
    {
        QString name;
        QList<QStringList> licences;
    };
    // The entries grouped by package: an entry for several packages counts for each of them.
    [[nodiscard]] static QList<Package> packagesOf(const QList<LicenceEntry> &entries);

Q_SIGNALS:
    void loadedChanged();

private:
    QList<Package> m_packages;
    bool m_loaded = false;
    QString m_error;
};
