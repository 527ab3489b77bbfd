/*
 * Turns the child elements of a package section into uniform records of name, value and
 * attributes. The constructor tells two kinds of meta element apart and treats other elements by
 * their tag, so callers can look up a title or an itemref without knowing the XML form. Input it
 * does not recognise is reported and kept, not refused.
 */
#include "xitem.h"

#include "epub_diagnostics.h"
#include "epub_xml.h"

#include <QDomAttr>
#include <QStringList>
#include <QTextStream>

namespace {

QString attributeKey(const QDomAttr &attribute)
{
    const QString qualified = attribute.nodeName();
    const qsizetype colon = qualified.indexOf(u':');
    // "opf:role" becomes "role".
    return (colon > 0 ? qualified.mid(colon + 1) : qualified).toLower();
}

QMap<QString, QString> attributesExcept(const QDomElement &element, const QString &skippedKey)
{
    QMap<QString, QString> result;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int index = 0; index < attributes.count(); ++index) {
        const QDomAttr attribute = attributes.item(index).toAttr();
        const QString key = attributeKey(attribute);
        // Keys that become equal once prefix and case are gone share one slot, and the last one
        // visited stays.
        if (key != skippedKey)
            result.insert(key, attribute.value().trimmed());
    }
    return result;
}

QString xmlText(const QDomElement &element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, -1);
    return text;
}

} // namespace

Xitem::Xitem(const QDomElement &element)
{
    const QString tag = localNameOf(element).toLower();
    const QDomNamedNodeMap attributes = element.attributes();
    if (tag == u"meta") {
        if (const auto property = XAttrFind::find(attributes, QStringLiteral("property"))) {
            const QString trimmed = property->trimmed();
            // "dcterms:modified" gives "modified". Case is kept here, whereas the name form below
            // is lower-cased.
            m_name = trimmed.contains(u':') ? trimmed.section(u':', 1, 1) : trimmed;
            m_value = element.text().trimmed();
            m_attr = attributesExcept(element, QStringLiteral("property"));
            return;
        }
        const auto name = XAttrFind::find(attributes, QStringLiteral("name"));
        const auto content = XAttrFind::find(attributes, QStringLiteral("content"));
        // Both attributes are needed. Only content is left out of the attributes, so the name
        // stays there in its original case.
        if (name && content) {
            m_name = name->toLower();
            m_value = content->trimmed();
            m_attr = attributesExcept(element, QStringLiteral("content"));
            return;
        }
        epubDiagnostic(QStringLiteral("unimplemented meta: ") + xmlText(element));
    }
    // A meta element of neither form also ends here, under the name "meta".
    m_name = tag;
    m_value = element.text().trimmed();
    m_attr = attributesExcept(element, QString());
}

QList<Xitem> Xitem::parse(const QDomElement &element)
{
    QList<Xitem> items;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        items.append(Xitem(child));
    return items;
}

QString Xitem::toString() const
{
    QStringList pairs;
    // QMap iterates in key order, so the text does not depend on the order of the attributes in
    // the document.
    for (auto it = m_attr.cbegin(); it != m_attr.cend(); ++it)
        pairs.append(it.key() + QStringLiteral(": ") + it.value());
    return QStringLiteral("Xitem(name: %1, value: %2 attr: {%3})")
        .arg(m_name, m_value, pairs.join(QStringLiteral(", ")));
}

std::optional<Xitem> XGetItem::find(const QList<Xitem> &items, const QString &name)
{
    // The first match in document order wins, so of several creators the first one is found; the
    // comparison is case-sensitive.
    for (const Xitem &item : items) {
        if (item.name() == name)
            return item;
    }
    return std::nullopt;
}
