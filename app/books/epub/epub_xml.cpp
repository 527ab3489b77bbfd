#include "epub_xml.h"

#include "berror.h"

#include <QDomAttr>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

void refuseEntityDeclarations(const QString &text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"))
                throw XmlError(QStringLiteral("document type declares entities, which are not accepted"));
            return;
        case QXmlStreamReader::StartElement:
            return;
        default:
            break;
        }
    }
}

} // namespace

QDomDocument xdocFromBytes(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw TextDecodingError(QStringLiteral("document is not valid UTF-8"));

    refuseEntityDeclarations(text);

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
