/*
 * Reads and edits the nodes of a parsed HTML tree. Children form a doubly linked list through
 * their sibling pointers, with first and last pointers in the parent, and the getters and searches
 * walk those pointers. Insertions run in a fixed order: checkInsertable() throws before anything
 * changes, detach() closes the gap at the old place, and link() opens one at the new. Names,
 * values and text are held as UTF-8 views that the getters convert to QString, so setAttribute()
 * first copies new bytes into the tree's arena.
 */
#include "html_node.h"

#include "html_selector.h"
#include "html_serializer.h"
#include "html_tree.h"

#include <algorithm>
#include <stdexcept>

namespace html {

namespace {

// Visits the descendants of `scope` in document order until `visit` returns false.
template <typename Visit> void forEachDescendant(const Node *scope, Visit visit)
{
    // The walk follows parent and sibling pointers instead of recursing, so a deep tree costs no
    // call stack. The scope itself is not visited. The visitor must not relink nodes, since the
    // next step reads the pointers of the node just visited.
    const Node *node = scope->firstChild();
    while (node != nullptr) {
        if (!visit(node))
            return;
        if (node->firstChild() != nullptr) {
            node = node->firstChild();
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with a next sibling. Stopping at
        // the scope keeps the walk out of the scope's own siblings.
        while (node != scope && node->nextSibling() == nullptr)
            node = node->parentNode();
        if (node == scope)
            return;
        node = node->nextSibling();
    }
}

} // namespace

Element *Node::toElement()
{
    return isElement() ? static_cast<Element *>(this) : nullptr;
}

const Element *Node::toElement() const
{
    return isElement() ? static_cast<const Element *>(this) : nullptr;
}

Element *Node::parentElement() const
{
    return m_parent != nullptr ? m_parent->toElement() : nullptr;
}

QList<Node *> Node::children() const
{
    QList<Node *> nodes;
    for (Node *child = m_firstChild; child != nullptr; child = child->m_next)
        nodes.append(child);
    return nodes;
}

QList<Element *> Node::elementChildren() const
{
    QList<Element *> elements;
    for (Node *child = m_firstChild; child != nullptr; child = child->m_next) {
        if (Element *element = child->toElement())
            elements.append(element);
    }
    return elements;
}

QString Node::data() const
{
    if (m_kind != Kind::text && m_kind != Kind::comment)
        return {};
    const QByteArrayView bytes = static_cast<const CharacterData *>(this)->m_data;
    return QString::fromUtf8(bytes);
}

QString Node::textContent() const
{
    if (m_kind == Kind::text || m_kind == Kind::comment)
        return data();
    // Joins the stored bytes and converts once at the end. Comments below this node are left out:
    // "a", a comment and "b" give "ab".
    QByteArray text;
    forEachDescendant(this, [&text](const Node *node) {
        if (node->kind() == Kind::text)
            text.append(static_cast<const CharacterData *>(node)->m_data);
        return true;
    });
    return QString::fromUtf8(text);
}

QString Node::outerHtml() const
{
    return QString::fromUtf8(detail::serialize(*this));
}

Element *Node::first(const Selector &selector) const
{
    Element *found = nullptr;
    forEachDescendant(this, [&](const Node *node) {
        if (const Element *element = node->toElement(); element != nullptr && selector.matches(*element)) {
            found = const_cast<Element *>(element);
            return false;
        }
        return true;
    });
    return found;
}

Element *Node::first(QStringView selector) const
{
    // Parses the selector on each call and throws std::invalid_argument for unsupported text; a
    // caller that repeats a search can build one Selector and pass that.
    return first(Selector(selector));
}

QList<Element *> Node::all(const Selector &selector) const
{
    QList<Element *> found;
    forEachDescendant(this, [&](const Node *node) {
        if (const Element *element = node->toElement(); element != nullptr && selector.matches(*element))
            found.append(const_cast<Element *>(element));
        return true;
    });
    return found;
}

QList<Element *> Node::all(QStringView selector) const
{
    return all(Selector(selector));
}

void Node::checkInsertable(const Node *child) const
{
    if (child == nullptr || child->m_tree != m_tree)
        throw std::invalid_argument("html: the node belongs to another document");
    if (child->m_kind == Kind::document)
        throw std::invalid_argument("html: the document node cannot be inserted");
    if (m_kind != Kind::element && m_kind != Kind::document)
        throw std::invalid_argument("html: only elements and the document node have children");
    // The climb starts at this node itself, so appending a node to itself is refused along with
    // appending one of its ancestors. Either would make a cycle.
    for (const Node *ancestor = this; ancestor != nullptr; ancestor = ancestor->m_parent) {
        if (ancestor == child)
            throw std::invalid_argument("html: a node cannot be inserted below itself");
    }
}

void Node::appendChild(Node *child)
{
    insertBefore(child, nullptr);
}

void Node::insertBefore(Node *child, Node *reference)
{
    checkInsertable(child);
    if (reference != nullptr && reference->m_parent != this)
        throw std::invalid_argument("html: the reference node is not a child");
    // The child already stands where it is wanted. Going on would detach it and then link it in
    // front of itself.
    if (child == reference)
        return;
    // Detaching first matters for moves within one parent as well: link() reads the reference's
    // previous pointer, which must no longer name the child.
    child->detach();
    link(child, reference);
}

void Node::remove()
{
    detach();
}

void Node::replaceWith(Node *replacement)
{
    if (m_parent == nullptr || replacement == this)
        return;
    m_parent->checkInsertable(replacement);
    Node *parent = m_parent;
    replacement->detach();
    // This node must still be linked here, because it marks the place for the replacement; it is
    // detached afterwards.
    parent->link(replacement, this);
    detach();
}

// Joins the two neighbours, or moves the parent's first or last pointer where a neighbour is
// missing. The node keeps its own children, so a whole subtree moves with it.
void Node::detach()
{
    if (m_parent == nullptr)
        return;
    (m_previous != nullptr ? m_previous->m_next : m_parent->m_firstChild) = m_next;
    (m_next != nullptr ? m_next->m_previous : m_parent->m_lastChild) = m_previous;
    m_parent = nullptr;
    m_previous = nullptr;
    m_next = nullptr;
}

// Checks nothing: the child must be detached, and the reference null or a child of this node. With
// a null reference the child becomes the last one.
void Node::link(Node *child, Node *reference)
{
    child->m_parent = this;
    child->m_next = reference;
    child->m_previous = reference != nullptr ? reference->m_previous : m_lastChild;
    (child->m_previous != nullptr ? child->m_previous->m_next : m_firstChild) = child;
    (reference != nullptr ? reference->m_previous : m_lastChild) = child;
}

QString Element::localName() const
{
    return QString::fromUtf8(m_name);
}

QString Element::namespaceUri() const
{
    switch (m_namespace) {
    case Namespace::html:
        return QStringLiteral("http://www.w3.org/1999/xhtml");
    case Namespace::svg:
        return QStringLiteral("http://www.w3.org/2000/svg");
    case Namespace::mathml:
        return QStringLiteral("http://www.w3.org/1998/Math/MathML");
    }
    Q_UNREACHABLE();
}

QList<Attribute> Element::attributes() const
{
    QList<Attribute> list;
    list.reserve(m_attributeCount);
    for (qsizetype i = 0; i < m_attributeCount; ++i) {
        const detail::RawAttribute &raw = m_attributes[i];
        list.append({ raw.ns, QString::fromUtf8(raw.name), QString::fromUtf8(raw.value) });
    }
    return list;
}

const detail::RawAttribute *Element::findAttribute(QAnyStringView name, AttributeNamespace ns) const
{
    for (qsizetype i = 0; i < m_attributeCount; ++i) {
        const detail::RawAttribute &raw = m_attributes[i];
        // The comparison is exact in case and namespace: "href" with the default namespace does
        // not find an xlink:href.
        if (raw.ns == ns && QAnyStringView::equal(QUtf8StringView(raw.name), name))
            return &raw;
    }
    return nullptr;
}

std::optional<QString> Element::attribute(QAnyStringView name, AttributeNamespace ns) const
{
    if (const detail::RawAttribute *raw = findAttribute(name, ns))
        return QString::fromUtf8(raw->value);
    return std::nullopt;
}

bool Element::hasAttribute(QAnyStringView name, AttributeNamespace ns) const
{
    return findAttribute(name, ns) != nullptr;
}

void Element::setAttribute(QAnyStringView name, QStringView value, AttributeNamespace ns)
{
    detail::Arena &arena = m_tree->arena();
    const QByteArrayView storedValue = arena.copy(value.toUtf8());
    if (const detail::RawAttribute *existing = findAttribute(name, ns)) {
        // The cast lets the const lookup serve the edit too. The attribute keeps its position, and
        // just its view is replaced.
        const_cast<detail::RawAttribute *>(existing)->value = storedValue;
        return;
    }
    detail::RawAttribute *attributes = m_tree->growAttributes(this, m_attributeCount + 1);
    attributes[m_attributeCount] = { ns, arena.copy(name.toString().toUtf8()), storedValue };
    detail::Tree::setAttributes(this, attributes, m_attributeCount + 1);
}

void Element::removeAttribute(QAnyStringView name, AttributeNamespace ns)
{
    const detail::RawAttribute *found = findAttribute(name, ns);
    if (found == nullptr)
        return;
    // The attributes live in the arena: the later ones move up, and the slot at the end stays.
    auto *first = const_cast<detail::RawAttribute *>(found);
    // Keeps the source order: removing the second of three attributes copies the third into slot 1
    // and leaves a count of 2.
    std::copy(first + 1, m_attributes + m_attributeCount, first);
    --m_attributeCount;
}

} // namespace html
