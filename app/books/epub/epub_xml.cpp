#include "epub_xml.h"

#include "berror.h"
#include "epub_paths.h"

#include <QDomAttr>
#include <QXmlStreamReader>

namespace {

// Deeper than any container, package or table of contents is; the tree built from such a
// document is walked recursively, and QtXml itself slows down badly with depth.
constexpr int maxElementDepth = 256;

// Package documents carry a handful of attributes per element. The XML reader compares each
// attribute of an element with every other one, so thousands on one element cost seconds.
constexpr int maxAttributesPerElement = 256;

// Elements and attributes of one document in all. The DOM keeps about 600 bytes for each, and
// reading the package costs time with items times attributes: a small, well compressed
// package of thousands of items with hundreds of attributes each would cost seconds and a
// gigabyte. At this bound a document's tree stays near 40 MB; the package and the NCX of a
// book of eight thousand chapters need some 50,000 and 56,000.
constexpr qsizetype maxNodesPerDocument = 65'536;

// Counts the attributes of each tag by its "=" signs outside quoted values, and the tags and
// attributes of the whole document, before any XML reader sees the text. Comments, CDATA
// sections, processing instructions and declarations are passed over; malformed text is left
// to the parsers to report.
void refuseCrowdedElements(QStringView text)
{
    qsizetype nodes = 0;
    const auto count = [&nodes] {
        if (++nodes > maxNodesPerDocument)
            throw XmlError(
                QStringLiteral("more than %1 elements and attributes in one document").arg(maxNodesPerDocument));
    };
    qsizetype at = 0;
    while ((at = text.indexOf(u'<', at)) >= 0) {
        const QStringView rest = text.mid(at);
        qsizetype end = -1;
        if (rest.startsWith(u"<!--"))
            end = text.indexOf(u"-->", at + 4);
        else if (rest.startsWith(u"<![CDATA["))
            end = text.indexOf(u"]]>", at + 9);
        else if (rest.startsWith(u"<?"))
            end = text.indexOf(u"?>", at + 2);
        else if (rest.startsWith(u"<!") || rest.startsWith(u"</"))
            end = text.indexOf(u'>', at + 2);
        else
            end = at;
        if (end < 0)
            return;
        if (end != at) {
            at = end + 1;
            continue;
        }
        count();
        int attributes = 0;
        QChar quote;
        for (++at; at < text.size(); ++at) {
            const QChar c = text[at];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'=') {
                count();
                if (++attributes > maxAttributesPerElement)
                    throw XmlError(
                        QStringLiteral("more than %1 attributes on one element").arg(maxAttributesPerElement));
            } else if (c == u'>' || c == u'<') {
                break;
            }
        }
    }
}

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

    refuseCrowdedElements(text);
    refuseHostileShapes(text);

    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, true, &error, &line, &column))
        throw XmlError(
            QStringLiteral("%1 at line %2, column %3").arg(error, QString::number(line), QString::number(column)));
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
