/*
 * Turns a node and its content back into HTML text as UTF-8 bytes. serialize() hands an output
 * buffer to a Serializer, whose node() walks the subtree without recursion, calling open() on the
 * way down and close() on the way up. open() writes start tags, text and comments and says whether
 * to descend. Escaping depends on the place: attribute values and ordinary text are escaped, while
 * text in raw text elements and comment data are written as stored.
 */
#include "html_serializer.h"

#include "html_tree.h"

#include <algorithm>
#include <array>

namespace html::detail {

namespace {

// Names are compared with stored local names, so they must stay in lower case.
constexpr std::array<QByteArrayView, 18> voidElements { "area", "base", "basefont", "bgsound", "br", "col", "embed",
    "frame", "hr", "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr" };
// Elements whose text the parser takes literally (scripting is off, so noscript is not one).
constexpr std::array<QByteArrayView, 7> rawTextElements { "style", "script", "xmp", "iframe", "noembed", "noframes",
    "plaintext" };

} // namespace

class Serializer
{
public:
    explicit Serializer(QByteArray &out)
        : m_out(out)
    { }

    void node(const Node &top)
    {
        const Node *node = &top;
        for (;;) {
            if (open(*node)) {
                node = node->firstChild();
                continue;
            }
            // Closes the finished node and then its ancestors until one has a next sibling. The
            // test for the top node comes before the sibling step, so nothing beside the top node
            // is written. For a b with text inside a p, the text closes silently, then b and p
            // write their end tags.
            for (;;) {
                close(*node);
                if (node == &top)
                    return;
                if (node->nextSibling() != nullptr) {
                    node = node->nextSibling();
                    break;
                }
                node = node->parentNode();
            }
        }
    }

private:
    // Writes what comes before the node's children; true when they are to be written.
    bool open(const Node &node)
    {
        switch (node.kind()) {
        case Node::Kind::document:
            return node.firstChild() != nullptr;
        case Node::Kind::text:
            text(node);
            return false;
        case Node::Kind::comment:
            m_out += "<!--";
            m_out += raw(node);
            m_out += "-->";
            return false;
        case Node::Kind::element:
            // The start tag is written in either case; the result decides about the children.
            // Children that were appended to a void element are therefore not written.
            return startTag(*node.toElement()) && node.firstChild() != nullptr;
        }
        Q_UNREACHABLE();
    }

    void close(const Node &node)
    {
        const Element *element = node.toElement();
        if (element == nullptr || isVoid(*element))
            return;
        m_out += "</";
        m_out += name(*element);
        m_out += '>';
    }

    // Writes the start tag; false for a void element, which has neither content nor end tag.
    bool startTag(const Element &element)
    {
        m_out += '<';
        m_out += name(element);
        for (qsizetype i = 0; i < element.m_attributeCount; ++i) {
            const RawAttribute &attribute = element.m_attributes[i];
            m_out += ' ';
            switch (attribute.ns) {
            case AttributeNamespace::none:
                break;
            case AttributeNamespace::xlink:
                m_out += "xlink:";
                break;
            case AttributeNamespace::xml:
                m_out += "xml:";
                break;
            case AttributeNamespace::xmlns:
                // The default declaration is stored under the name "xmlns" and written bare; a
                // declaration named "xlink" becomes "xmlns:xlink".
                if (attribute.name != "xmlns")
                    m_out += "xmlns:";
                break;
            }
            m_out += attribute.name;
            m_out += "=\"";
            escape(attribute.value, true);
            m_out += '"';
        }
        m_out += '>';
        return !isVoid(element);
    }

    void text(const Node &node)
    {
        // The parent decides, also when the text node itself is the top node. Text with no parent,
        // or in an SVG style element, is escaped.
        if (isHtmlElementNamed(node.parentNode(), rawTextElements))
            m_out += raw(node);
        else
            escape(raw(node), false);
    }

    void escape(QByteArrayView text, bool inAttribute)
    {
        // Going byte by byte is sound in UTF-8, since the ASCII bytes tested here can't occur
        // inside a longer character.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            switch (c) {
            case '&':
                m_out += "&amp;";
                break;
            case '<':
                m_out += "&lt;";
                break;
            case '>':
                m_out += "&gt;";
                break;
            case '"':
                if (inAttribute)
                    m_out += "&quot;";
                else
                    m_out += c;
                break;
            case '\xC2':
                if (i + 1 < text.size() && text[i + 1] == '\xA0') {
                    m_out += "&nbsp;";
                    ++i;
                } else {
                    m_out += c;
                }
                break;
            default:
                m_out += c;
            }
        }
    }

    template <std::size_t N>
    static bool isHtmlElementNamed(const Node *node, const std::array<QByteArrayView, N> &names)
    {
        const Element *element = node != nullptr ? node->toElement() : nullptr;
        // An SVG or MathML element that shares a name with a void or raw text element gets the
        // ordinary treatment, end tag included.
        if (element == nullptr || element->elementNamespace() != Namespace::html)
            return false;
        return std::find(names.begin(), names.end(), element->m_name) != names.end();
    }
    static bool isVoid(const Element &element) { return isHtmlElementNamed(&element, voidElements); }
    static QByteArrayView name(const Element &element) { return element.m_name; }
    static QByteArrayView raw(const Node &node) { return static_cast<const CharacterData &>(node).m_data; }

    QByteArray &m_out;
};

QByteArray serialize(const Node &node)
{
    QByteArray out;
    Serializer(out).node(node);
    return out;
}

} // namespace html::detail
