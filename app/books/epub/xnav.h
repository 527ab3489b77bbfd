#pragma once

// One entry of a publication's table of contents, from an NCX navPoint or a navigation list
// item, with the entries nested below it.

#include <QDomElement>
#include <QList>
#include <QString>

#include <optional>

struct Xnav
{
    std::optional<QString> label;
    std::optional<QString> targetId;
    // Percent-decoded and lower-cased, fragment kept, not joined to any folder.
    QString href;
    QList<Xnav> children;

    // The entries for the navPoint and li children of `element`, in document order.
    [[nodiscard]] static QList<Xnav> from(const QDomElement &element);
    [[nodiscard]] static Xnav fromNavPoint(const QDomElement &element);
    [[nodiscard]] static Xnav fromLi(const QDomElement &element);
};
