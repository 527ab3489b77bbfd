#pragma once

// XML for the EPUB reader: strict UTF-8 documents with namespaces, and the few ways the reader
// looks elements and attributes up.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QString>

#include <optional>

// Decodes `bytes` as strict UTF-8 (TextDecodingError otherwise) and parses the text with
// namespace processing (XmlError otherwise). A document type that declares entities is refused
// with XmlError: the XML reader bounds each entity's size but not how often it is referenced,
// so a small document could expand to gigabytes.
[[nodiscard]] QDomDocument xdocFromBytes(const QByteArray &bytes);

struct XAttrFind
{
    // The value of the attribute whose local name, lower-cased, is `key` (a lower-case text).
    // Should several match, the unprefixed one wins, then the first by qualified name, so the
    // outcome never depends on the order in which the XML layer keeps attributes.
    [[nodiscard]] static std::optional<QString> find(const QDomNamedNodeMap &attributes, const QString &key);
};

// The local name of an element or attribute (its name where the parser gave no local name).
[[nodiscard]] QString localNameOf(const QDomNode &node);

// The first child element with this local name in this namespace.
[[nodiscard]] QDomElement childElementNS(
    const QDomElement &parent, const QString &namespaceUri, const QString &localName);
// The first child element whose qualified name (prefix included) is exactly `qualifiedName`.
[[nodiscard]] QDomElement childElementNamed(const QDomElement &parent, const QString &qualifiedName);
// The value of the attribute whose qualified name is exactly `qualifiedName`.
[[nodiscard]] std::optional<QString> attributeNamed(const QDomElement &element, const QString &qualifiedName);
