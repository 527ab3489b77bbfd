#pragma once

// The storage behind a Document: the arena, the document node and the ways nodes are made.

#include "html_arena.h"
#include "html_node.h"

#include <QByteArray>
#include <QString>

namespace html::detail {

struct RawAttribute
{
    AttributeNamespace ns = AttributeNamespace::none;
    QByteArrayView name;
    QByteArrayView value;
};

// The node above a parsed text's top-level nodes.
class DocumentNode final : public Node
{
public:
    explicit DocumentNode(Tree *tree)
        : Node(tree, Kind::document)
    { }
};

class Tree
{
public:
    Tree();
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    [[nodiscard]] Arena &arena() { return m_arena; }
    [[nodiscard]] Node *root() { return m_root; }

    [[nodiscard]] Element *createElement(Namespace ns, QByteArrayView name, qsizetype attributeCount);
    [[nodiscard]] CharacterData *createCharacterData(Node::Kind kind, QByteArrayView data);
    // Room for `count` attributes of `element`, keeping the ones it has.
    [[nodiscard]] RawAttribute *growAttributes(Element *element, qsizetype count);
    static void setAttributes(Element *element, RawAttribute *attributes, qsizetype count);
    [[nodiscard]] static RawAttribute *attributes(Element *element) { return element->m_attributes; }
    static void append(Node *parent, Node *child) { parent->link(child, nullptr); }

    // The text handed to the parser; gumbo's output refers into it.
    QByteArray source;
    // False when the parser gave up on the text or the text exceeded the limits; the tree is
    // then empty, and `problem` says why.
    bool complete = true;
    bool overLimits = false;
    QString problem;

private:
    Arena m_arena;
    Node *m_root;
};

} // namespace html::detail
