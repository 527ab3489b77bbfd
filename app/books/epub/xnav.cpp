/*
 * Builds the table of contents as a tree by mutual recursion: `from` scans the direct children of
 * an element and hands entries to `fromLi` or `fromNavPoint`, which call `from` for the level
 * below. The recursion goes as deep as the entries nest. A missing label or link gives an empty
 * optional or an empty href, not an error.
 */
#include "xnav.h"

#include "epub_paths.h"
#include "epub_xml.h"

namespace {

std::optional<QString> textOf(const QDomElement &element)
{
    if (element.isNull())
        return std::nullopt;
    return element.text();
}

std::optional<QString> attributeOf(const QDomElement &element, const QString &key)
{
    if (element.isNull())
        return std::nullopt;
    return XAttrFind::find(element.attributes(), key);
}

QString hrefOf(const QDomElement &element, const QString &key)
{
    // Lower-casing follows decoding so that escaped letters are folded too: "%41.html" becomes
    // "A.html", then "a.html".
    return decodeUri(attributeOf(element, key).value_or(QString())).toLower();
}

} // namespace

QList<Xnav> Xnav::from(const QDomElement &element)
{
    QList<Xnav> entries;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString name = localNameOf(child).toLower();
        if (name == u"li")
            entries.append(fromLi(child));
        else if (name == u"navpoint")
            entries.append(fromNavPoint(child));
    }
    return entries;
}

Xnav Xnav::fromNavPoint(const QDomElement &element)
{
    const QDomElement content = childElementNamed(element, QStringLiteral("content"));
    // Nested navPoints sit directly in their parent, so the same element is scanned again; `from`
    // passes over its label and content.
    return {
        .label = textOf(childElementNamed(element, QStringLiteral("navLabel"))),
        .targetId = attributeOf(content, QStringLiteral("id")),
        .href = hrefOf(content, QStringLiteral("src")),
        .children = from(element),
    };
}

Xnav Xnav::fromLi(const QDomElement &element)
{
    QDomElement link = childElementNamed(element, QStringLiteral("a"));
    if (link.isNull())
        link = childElementNamed(element, QStringLiteral("span"));
    const QDomElement subList = childElementNamed(element, QStringLiteral("ol"));
    return {
        .label = textOf(link),
        .targetId = attributeOf(link, QStringLiteral("id")),
        .href = hrefOf(link, QStringLiteral("href")),
        .children = subList.isNull() ? QList<Xnav>() : from(subList),
    };
}
