#pragma once

// Parsing HTML into our DOM: a fragment as the HTML5 fragment parser does in a div
// context, or a whole document, which always has html, head and body elements.

#include "html_node.h"
#include "html_selector.h"
#include "html_shape.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace html {

// Owns every node of one parsed text and of the elements created for it. Movable; nodes
// keep their addresses when the document moves.
class Document
{
public:
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    // False when the parser gave up on the markup (gumbo fails an assertion on a few hostile
    // inputs) or the markup exceeds the parse limits; the document is then empty. A caller
    // that must not lose content checks it.
    [[nodiscard]] bool isComplete() const;
    // True when the document is empty because the markup exceeds the parse limits.
    [[nodiscard]] bool exceedsLimits() const;
    // Why the document is not complete, as a short English text; empty when it is.
    [[nodiscard]] QString problem() const;

    // The document node. For a fragment its children are the fragment's top-level nodes;
    // for a whole document the html element (and comments around it).
    [[nodiscard]] Node *root() const;
    // The first element child of the document node: the html element of a whole document.
    [[nodiscard]] Element *documentElement() const;
    // The first body child of the html element; null for a fragment or a frameset document.
    [[nodiscard]] Element *body() const;

    [[nodiscard]] Element *first(const Selector &selector) const { return root()->first(selector); }
    [[nodiscard]] Element *first(QStringView selector) const { return root()->first(selector); }
    [[nodiscard]] QList<Element *> all(const Selector &selector) const { return root()->all(selector); }
    [[nodiscard]] QList<Element *> all(QStringView selector) const { return root()->all(selector); }

    // A new element in the XHTML namespace, not yet in the tree; the name is lower-cased.
    [[nodiscard]] Element *createElement(QStringView localName, const QList<Attribute> &attributes = {});

private:
    friend Document parseFragment(const QString &html, const ParseLimits &limits);
    friend Document parseDocument(const QString &html, const ParseLimits &limits);
    friend Document parseDocumentUtf8(const QByteArray &utf8, const ParseLimits &limits);

    explicit Document(std::unique_ptr<detail::Tree> tree);

    std::unique_ptr<detail::Tree> m_tree;
};

[[nodiscard]] Document parseFragment(const QString &html, const ParseLimits &limits = {});
[[nodiscard]] Document parseDocument(const QString &html, const ParseLimits &limits = {});
// A whole document from UTF-8 bytes, which are used without a copy when they are valid;
// malformed sequences become U+FFFD.
[[nodiscard]] Document parseDocumentUtf8(const QByteArray &utf8, const ParseLimits &limits = {});

// The text of an HTML text: parsed as a fragment, its text nodes joined in document order
// (character references decoded, tags dropped, nothing put between elements); empty for
// markup the parser gives up on.
[[nodiscard]] QString plainText(const QString &html);

} // namespace html
