#pragma once

// One child element of a package document's metadata, manifest, spine or guide, reduced to a
// name, a value and its attributes.

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class Xitem
{
public:
    explicit Xitem(const QDomElement &element);

    // One item per element child of `element`, in document order; other nodes are skipped.
    [[nodiscard]] static QList<Xitem> parse(const QDomElement &element);

    [[nodiscard]] const QString &name() const { return m_name; }
    [[nodiscard]] const QString &value() const { return m_value; }
    // Lower-cased attribute name without its prefix, to the trimmed value.
    [[nodiscard]] const QMap<QString, QString> &attr() const { return m_attr; }

    [[nodiscard]] QString toString() const;

private:
    QString m_name;
    QString m_value;
    QMap<QString, QString> m_attr;
};

struct XGetItem
{
    // The first item whose name is exactly `name`.
    [[nodiscard]] static std::optional<Xitem> find(const QList<Xitem> &items, const QString &name);
};
