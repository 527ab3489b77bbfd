#include "epub_xml.h"

#include "berror.h"
#include "epub_paths.h"

#include <QDomAttr>
#include <QXmlStreamReader>

namespace {

// Deeper than any container, package or table of contents is; the tree built from such a
// document is walked recursively, and QtXml itself slows down badly with depth.
constexpr int maxElementDepth = 256;

// One streaming pass before the DOM is built: a document type that declares entities is
// refused (the reader bounds each entity's size but not the number of references), and so is
// nesting beyond maxElementDepth. Malformed text is left to the DOM parser to report.
void refuseHostileShapes(const QString &text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"))
                throw XmlError(QStringLiteral("document type declares entities, which are not accepted"));
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > maxElementDepth)
                throw XmlError(QStringLiteral("elements nested deeper than %1 levels").arg(maxElementDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return;
        default:
            break;
        }
    }
}

} // namespace

QDomDocument xdocFromBytes(const QByteArray &bytes)
{
    const std::optional<QString> decoded = strictUtf8Text(bytes);
    if (!decoded)
        throw TextDecodingError(QStringLiteral("document is not valid UTF-8"));
    const QString &text = *decoded;

    refuseHostileShapes(text);

    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, true, &error, &line, &column))
        throw XmlError(QStringLiteral("%1 at line %2, column %3").arg(error, QString::number(line), QString::number(column)));
    return document;
}

std::optional<QString> XAttrFind::find(const QDomNamedNodeMap &attributes, const QString &key)
{
    std::optional<QDomAttr> found;
    for (int index = 0; index < attributes.count(); ++index) {
        const QDomAttr attribute = attributes.item(index).toAttr();
        if (localNameOf(attribute).toLower() != key)
            continue;
        const bool unprefixed = attribute.prefix().isEmpty();
        if (!found || (unprefixed && !found->prefix().isEmpty())
            || (unprefixed == found->prefix().isEmpty() && attribute.nodeName() < found->nodeName()))
            found = attribute;
    }
    if (!found)
        return std::nullopt;
    return found->value();
}

QString localNameOf(const QDomNode &node)
{
    const QString local = node.localName();
    return local.isEmpty() ? node.nodeName() : local;
}

QDomElement childElementNS(const QDomElement &parent, const QString &namespaceUri, const QString &localName)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.namespaceURI() == namespaceUri && localNameOf(child) == localName)
            return child;
    }
    return {};
}

QDomElement childElementNamed(const QDomElement &parent, const QString &qualifiedName)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.nodeName() == qualifiedName)
            return child;
    }
    return {};
}

std::optional<QString> attributeNamed(const QDomElement &element, const QString &qualifiedName)
{
    const QDomNamedNodeMap attributes = element.attributes();
    for (int index = 0; index < attributes.count(); ++index) {
        const QDomAttr attribute = attributes.item(index).toAttr();
        if (attribute.nodeName() == qualifiedName)
            return attribute.value();
    }
    return std::nullopt;
}
