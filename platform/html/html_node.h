#pragma once

// The nodes of our small HTML DOM: elements, text and comments below a document node.
// Nodes belong to their Document, which frees them all at once; a pointer to a node stays
// valid as long as the document lives, also after the node was removed from the tree.

#include <QAnyStringView>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace html {

class Element;
class Selector;

namespace detail {
class Serializer;
class Tree;
struct RawAttribute;
} // namespace detail

// The namespace an element lives in; the parser puts svg and math content into its own.
enum class Namespace : quint8 { html, svg, mathml };

// The namespace of an attribute: none for ordinary ones, the others for foreign attributes
// such as xlink:href or xml:lang on SVG and MathML elements.
enum class AttributeNamespace : quint8 { none, xlink, xml, xmlns };

struct Attribute
{
    AttributeNamespace ns = AttributeNamespace::none;
    QString name; // the local name, without prefix
    QString value;

    bool operator==(const Attribute &) const = default;
};

class Node
{
public:
    enum class Kind : quint8 { document, element, text, comment };

    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isElement() const { return m_kind == Kind::element; }
    // This node as an element, or null when it is none.
    [[nodiscard]] Element *toElement();
    [[nodiscard]] const Element *toElement() const;

    // The parent node: an element, the document node, or null for a detached node.
    [[nodiscard]] Node *parentNode() const { return m_parent; }
    [[nodiscard]] Element *parentElement() const;
    [[nodiscard]] Node *firstChild() const { return m_firstChild; }
    [[nodiscard]] Node *lastChild() const { return m_lastChild; }
    [[nodiscard]] Node *previousSibling() const { return m_previous; }
    [[nodiscard]] Node *nextSibling() const { return m_next; }
    [[nodiscard]] QList<Node *> children() const;
    [[nodiscard]] QList<Element *> elementChildren() const;

    // Text and comment data; empty for elements and the document node.
    [[nodiscard]] QString data() const;
    // All descendant text joined in document order; a text or comment node gives its data.
    [[nodiscard]] QString textContent() const;
    // This node serialised by the HTML rules, with its content.
    [[nodiscard]] QString outerHtml() const;

    // The first or all descendant elements that match, in document order; each element
    // once, however many selectors of a list it matches.
    [[nodiscard]] Element *first(const Selector &selector) const;
    [[nodiscard]] Element *first(QStringView selector) const;
    [[nodiscard]] QList<Element *> all(const Selector &selector) const;
    [[nodiscard]] QList<Element *> all(QStringView selector) const;

    // Tree edits. A node given as child is taken out of its old place first. Nodes of
    // another document, the document node and a node's own ancestors cannot be inserted,
    // and only elements and the document node take children: such calls throw
    // std::invalid_argument.
    void appendChild(Node *child);
    // Inserts before `reference`, which must be a child of this node (null: at the end).
    void insertBefore(Node *child, Node *reference);
    // Takes the node out of its parent; nothing happens when it has none.
    void remove();
    // Puts `replacement` in this node's place; nothing happens when this node has no parent.
    void replaceWith(Node *replacement);

protected:
    Node(detail::Tree *tree, Kind kind)
        : m_tree(tree)
        , m_kind(kind)
    { }
    ~Node() = default;

private:
    friend class detail::Tree;
    friend class Element;
    friend class Selector;

    void checkInsertable(const Node *child) const;
    void detach();
    void link(Node *child, Node *reference);

    detail::Tree *m_tree;
    Node *m_parent = nullptr;
    Node *m_firstChild = nullptr;
    Node *m_lastChild = nullptr;
    Node *m_previous = nullptr;
    Node *m_next = nullptr;
    Kind m_kind;
};

class Element : public Node
{
public:
    // The local name as the parser gives it: lower case for HTML elements, the adjusted
    // case for SVG names such as "foreignObject".
    [[nodiscard]] QString localName() const;
    [[nodiscard]] Namespace elementNamespace() const { return m_namespace; }
    [[nodiscard]] QString namespaceUri() const;
    // The attributes in source order.
    [[nodiscard]] QList<Attribute> attributes() const;
    // The attribute's value; none when the element has no such attribute.
    [[nodiscard]] std::optional<QString> attribute(
        QAnyStringView name, AttributeNamespace ns = AttributeNamespace::none) const;
    [[nodiscard]] bool hasAttribute(QAnyStringView name, AttributeNamespace ns = AttributeNamespace::none) const;
    // Changes the value of an attribute, or adds it at the end.
    void setAttribute(QAnyStringView name, QStringView value, AttributeNamespace ns = AttributeNamespace::none);
    // Takes the attribute away; nothing happens when there is none.
    void removeAttribute(QAnyStringView name, AttributeNamespace ns = AttributeNamespace::none);

private:
    friend class detail::Serializer;
    friend class detail::Tree;
    friend class Selector;

    Element(detail::Tree *tree, Namespace ns, QByteArrayView name)
        : Node(tree, Kind::element)
        , m_name(name)
        , m_namespace(ns)
    { }

    [[nodiscard]] const detail::RawAttribute *findAttribute(QAnyStringView name, AttributeNamespace ns) const;

    QByteArrayView m_name;
    detail::RawAttribute *m_attributes = nullptr;
    qsizetype m_attributeCount = 0;
    Namespace m_namespace;
};

// A text or comment node.
class CharacterData : public Node
{
private:
    friend class detail::Serializer;
    friend class detail::Tree;
    friend class Node;

    CharacterData(detail::Tree *tree, Kind kind, QByteArrayView data)
        : Node(tree, kind)
        , m_data(data)
    { }

    QByteArrayView m_data;
};

} // namespace html
