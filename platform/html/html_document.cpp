/*
 * Turns markup into a tree of nodes. The text is made valid UTF-8, shapeProblem() looks it over,
 * gumbo parses it with its memory in the tree's arena, and convertChildren() copies the result
 * into our nodes. Names, values and text in the nodes are views of gumbo's output, its static
 * tables or arena copies, so they need the tree but no owner of their own. A ParseBudget goes
 * along with gumbo's allocator and ends the parse over memory or time. After a failure the tree
 * holds just its document node and the reason, which Document passes on.
 */
#include "html_document.h"

#include "gumbo_guard.h"
#include "html_shape.h"
#include "html_tree.h"

#include <QStringEncoder>

#include <gumbo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <vector>

namespace html {

namespace detail {

static_assert(std::is_trivially_destructible_v<Element>, "nodes live in the arena, which runs no destructors");
static_assert(std::is_trivially_destructible_v<CharacterData>);
static_assert(std::is_trivially_destructible_v<DocumentNode>);
static_assert(std::is_trivially_destructible_v<RawAttribute>);

// Takes the root node's memory from m_arena, so that member has to be constructed before m_root.
Tree::Tree()
    : m_root(new (m_arena.allocate(sizeof(DocumentNode))) DocumentNode(this))
{ }

// The element keeps `name` as a view, so its bytes must live as long as the tree. The attribute
// records are raw memory that the caller has to fill, all `attributeCount` of them; for a count of
// 0 the pointer stays null.
Element *Tree::createElement(Namespace ns, QByteArrayView name, qsizetype attributeCount)
{
    auto *element = new (m_arena.allocate(sizeof(Element))) Element(this, ns, name);
    if (attributeCount > 0) {
        element->m_attributes = static_cast<RawAttribute *>(
            m_arena.allocate(sizeof(RawAttribute) * static_cast<std::size_t>(attributeCount)));
        element->m_attributeCount = attributeCount;
    }
    return element;
}

CharacterData *Tree::createCharacterData(Node::Kind kind, QByteArrayView data)
{
    return new (m_arena.allocate(sizeof(CharacterData))) CharacterData(this, kind, data);
}

RawAttribute *Tree::growAttributes(Element *element, qsizetype count)
{
    // The element still points to its old array afterwards, until setAttributes() is called. The
    // slots from the old count on are not set, and `count` must not be below the old count. The
    // old array stays in the arena.
    auto *attributes
        = static_cast<RawAttribute *>(m_arena.allocate(sizeof(RawAttribute) * static_cast<std::size_t>(count)));
    std::copy_n(element->m_attributes, element->m_attributeCount, attributes);
    return attributes;
}

void Tree::setAttributes(Element *element, RawAttribute *attributes, qsizetype count)
{
    element->m_attributes = attributes;
    element->m_attributeCount = count;
}

} // namespace detail

namespace {

using detail::Tree;

// Reaches the allocator as gumbo's userdata. The two flags outlast an abandoned parse and tell
// parse() which limit ended it.
struct ParseBudget
{
    detail::Arena *arena;
    std::size_t maxBytes;
    std::chrono::steady_clock::time_point deadline;
    unsigned allocations = 0;
    bool overBytes = false;
    bool overTime = false;
};

// gumbo cannot pass an exception on, so running out of memory inside it ends the process.
// Going over the budget ends only the parse. gumbo allocates for every node it makes, so the
// clock is read often enough, but only every few hundred calls.
void *allocateInArena(void *userdata, size_t size) noexcept
{
    auto *budget = static_cast<ParseBudget *>(userdata);
    // Tested before the arena grows, and against the live bytes, so that large buffers which gumbo
    // has outgrown and given back do not count.
    if (budget->arena->liveBytes() + size > budget->maxBytes) {
        budget->overBytes = true;
        detail::abandonGuardedParse();
    }
    // Calls 256, 512 and so on read the clock. The counter may wrap around, as the range of an
    // unsigned is a multiple of 256.
    if (++budget->allocations % 256 == 0 && std::chrono::steady_clock::now() > budget->deadline) {
        budget->overTime = true;
        detail::abandonGuardedParse();
    }
    return budget->arena->allocate(size);
}

void releaseInArena(void *userdata, void *block) noexcept
{
    static_cast<ParseBudget *>(userdata)->arena->release(block);
}

// Makes no copy. It serves for gumbo's static names as well as for strings in its output, and both
// outlive the nodes.
QByteArrayView staticName(const char *name)
{
    return { name, static_cast<qsizetype>(std::strlen(name)) };
}

// The tag name as written, without "<" and attributes.
QByteArrayView writtenTagName(const GumboElement &element)
{
    // A copy, because gumbo_tag_from_original_text() changes the piece it is given. Elements that
    // the parser adds by itself, such as a tbody, have no original text and give an empty name.
    GumboStringPiece piece = element.original_tag;
    if (piece.data == nullptr || piece.length < 2 || piece.data[0] != '<')
        return {};
    gumbo_tag_from_original_text(&piece);
    return { piece.data, static_cast<qsizetype>(piece.length) };
}

QByteArrayView elementName(Tree &tree, const GumboElement &element)
{
    const QByteArrayView written = writtenTagName(element);
    // SVG names can have capitals that gumbo's ordinary table lacks: foreignobject becomes
    // foreignObject. For a name without such a form the call gives null, and the lookup below
    // decides.
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG && !written.isEmpty()) {
        const GumboStringPiece piece { written.data(), static_cast<size_t>(written.size()) };
        if (const char *adjusted = gumbo_normalize_svg_tagname(&piece))
            return staticName(adjusted);
    }
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return staticName(gumbo_normalized_tagname(element.tag));
    // The tokenizer lower-cases the ASCII letters of every tag name it reads.
    return tree.arena().copy(written.toByteArray().toLower());
}

Namespace elementNamespace(GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_SVG:
        return Namespace::svg;
    case GUMBO_NAMESPACE_MATHML:
        return Namespace::mathml;
    case GUMBO_NAMESPACE_HTML:
        break;
    }
    return Namespace::html;
}

AttributeNamespace attributeNamespace(GumboAttributeNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_ATTR_NAMESPACE_XLINK:
        return AttributeNamespace::xlink;
    case GUMBO_ATTR_NAMESPACE_XML:
        return AttributeNamespace::xml;
    case GUMBO_ATTR_NAMESPACE_XMLNS:
        return AttributeNamespace::xmlns;
    case GUMBO_ATTR_NAMESPACE_NONE:
        break;
    }
    return AttributeNamespace::none;
}

// Makes one node without its children; convertChildren() links it in and goes down into it. A
// document node gives null, as the tree has its root already.
Node *convertNode(Tree &tree, const GumboNode &node)
{
    switch (node.type) {
    case GUMBO_NODE_ELEMENT:
    // A template keeps its data in v.element like any other element, so one branch serves both.
    case GUMBO_NODE_TEMPLATE: {
        const GumboElement &source = node.v.element;
        const auto count = static_cast<qsizetype>(source.attributes.length);
        Element *element = tree.createElement(elementNamespace(source.tag_namespace), elementName(tree, source), count);
        detail::RawAttribute *attributes = Tree::attributes(element);
        // Fills every slot that createElement() left raw.
        for (qsizetype i = 0; i < count; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(source.attributes.data[i]);
            attributes[i] = { attributeNamespace(attribute->attr_namespace), staticName(attribute->name),
                staticName(attribute->value) };
        }
        return element;
    }
    // Our tree has one kind for all three, so a CDATA section cannot be told from plain text
    // later.
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        return tree.createCharacterData(Node::Kind::text, staticName(node.v.text.text));
    case GUMBO_NODE_COMMENT:
        return tree.createCharacterData(Node::Kind::comment, staticName(node.v.text.text));
    case GUMBO_NODE_DOCUMENT:
        break;
    }
    return nullptr;
}

// `node` must be a document or an element: the data is a union, and a text node has no list of
// children in it.
const GumboVector &childrenOf(const GumboNode &node)
{
    return node.type == GUMBO_NODE_DOCUMENT ? node.v.document.children : node.v.element.children;
}

// Copies gumbo's children of `source` below `target`, without recursion: markup can nest
// deeper than a thread's stack allows.
void convertChildren(Tree &tree, const GumboNode &source, Node *target)
{
    // A node whose children are being copied: `next` is the index of the child to take next, and
    // `parent` is our node that receives the copies.
    struct Level
    {
        const GumboVector *children;
        unsigned int next;
        Node *parent;
    };
    std::vector<Level> levels { { &childrenOf(source), 0, target } };
    while (!levels.empty()) {
        Level &level = levels.back();
        if (level.next == level.children->length) {
            levels.pop_back();
            continue;
        }
        // The index moves on before the child is handled, because push_back() below may move the
        // levels and leave `level` dangling.
        const auto &child = *static_cast<const GumboNode *>(level.children->data[level.next++]);
        Node *converted = convertNode(tree, child);
        if (converted == nullptr)
            continue;
        Tree::append(level.parent, converted);
        // isElement() comes first, since v.element may be read for elements only. An element
        // without children gets no level.
        if (converted->isElement() && child.v.element.children.length > 0)
            levels.push_back({ &child.v.element.children, 0, converted });
    }
}

// Parses a whole document for GUMBO_TAG_LAST, else a fragment in the given context.
std::unique_ptr<Tree> parse(QByteArray utf8, GumboTag context, const ParseLimits &limits)
{
    auto tree = std::make_unique<Tree>();
    tree->source = std::move(utf8);
    // Runs before gumbo gets any memory. Whatever it reports counts as a limit exceeded, so
    // exceedsLimits() is true for it.
    if (std::optional<QString> problem = detail::shapeProblem(tree->source, limits, context != GUMBO_TAG_LAST)) {
        tree->complete = false;
        tree->overLimits = true;
        tree->problem = *problem;
        return tree;
    }
    // Room for gumbo's output and our nodes in one go for the usual post or chapter.
    tree->arena().reserve(
        static_cast<std::size_t>(std::min(tree->source.size() * 6 + 8192, limits.workBytesFor(tree->source.size()))));

    // Counts whole MiB only: 2.5 MiB of markup gets the base time plus twice the time per MiB, and
    // less than 1 MiB gets the base alone.
    const qint64 mebibytes = tree->source.size() >> 20;
    ParseBudget budget { &tree->arena(), static_cast<std::size_t>(limits.workBytesFor(tree->source.size())),
        std::chrono::steady_clock::now()
            + std::chrono::milliseconds(limits.parseMsBase + limits.parseMsPerMiB * mebibytes) };
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &allocateInArena;
    options.deallocator = &releaseInArena;
    // The budget lives in this function's frame, so these options are good for the call below
    // only.
    options.userdata = &budget;
    // Recording errors copies the stack of open elements for each one, which makes
    // mis-nested markup quadratic in memory and time; nobody reads them.
    options.max_errors = 0;
    // GUMBO_TAG_LAST is gumbo's own value for "no fragment", so the context can be passed on as it
    // is.
    options.fragment_context = context;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    const GumboOutput *output
        = detail::parseGuarded(options, tree->source.constData(), static_cast<size_t>(tree->source.size()));
    // Markup that gumbo cannot build a tree for gives an empty document, marked as such.
    if (output == nullptr) {
        tree->complete = false;
        // With neither flag set gumbo failed an assertion: the document is then incomplete, yet
        // exceedsLimits() stays false.
        tree->overLimits = budget.overBytes || budget.overTime;
        if (budget.overBytes)
            tree->problem = QStringLiteral("the markup needs more than %1 bytes to parse").arg(budget.maxBytes);
        else if (budget.overTime)
            tree->problem = QStringLiteral("the markup takes too long to parse");
        else
            tree->problem = QStringLiteral("the parser gave up on the markup");
        return tree;
    }
    // The output lives in the arena; gumbo_destroy_output is not called, as it recurses.
    // A fragment's nodes are the children of the html element that gumbo puts above them.
    convertChildren(*tree, context == GUMBO_TAG_LAST ? *output->document : *output->root, tree->root());
    return tree;
}

// Unlike toUtf8(), the encoder turns a lone surrogate into U+FFFD, as a parser would.
QByteArray utf8Of(const QString &html)
{
    return QStringEncoder(QStringConverter::Utf8).encode(html);
}

// Valid UTF-8 is parsed as it is; broken sequences become U+FFFD first.
QByteArray validUtf8(const QByteArray &bytes)
{
    if (bytes.isValidUtf8())
        return bytes;
    return utf8Of(QString::fromUtf8(bytes));
}

} // namespace

Document::Document(std::unique_ptr<detail::Tree> tree)
    : m_tree(std::move(tree))
{ }

// These are defined here because unique_ptr needs the complete Tree to delete it, and the header
// only declares that class. A document that was moved from has no tree, so its other methods must
// not be called.
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

bool Document::isComplete() const
{
    return m_tree->complete;
}

bool Document::exceedsLimits() const
{
    return m_tree->overLimits;
}

QString Document::problem() const
{
    return m_tree->problem;
}

Node *Document::root() const
{
    return m_tree->root();
}

Element *Document::documentElement() const
{
    // Text and comments are passed over: for the fragment "hi <b>x</b>" this finds the b.
    for (Node *child = root()->firstChild(); child != nullptr; child = child->nextSibling()) {
        if (Element *element = child->toElement())
            return element;
    }
    return nullptr;
}

Element *Document::body() const
{
    // The empty document of a failed parse has no element at all, hence the null test before the
    // name is read.
    const Element *html = documentElement();
    if (html == nullptr || html->localName() != u"html")
        return nullptr;
    for (Node *child = html->firstChild(); child != nullptr; child = child->nextSibling()) {
        Element *element = child->toElement();
        if (element != nullptr && element->elementNamespace() == Namespace::html && element->localName() == u"body")
            return element;
    }
    return nullptr;
}

Element *Document::createElement(QStringView localName, const QList<Attribute> &attributes)
{
    // toUtf8() gives temporaries while the nodes keep views, so each string is copied into the
    // arena. Attribute names keep their case, and a name given twice gives two attributes.
    detail::Arena &arena = m_tree->arena();
    Element *element
        = m_tree->createElement(Namespace::html, arena.copy(localName.toUtf8().toLower()), attributes.size());
    detail::RawAttribute *raw = Tree::attributes(element);
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const Attribute &attribute = attributes[i];
        raw[i] = { attribute.ns, arena.copy(attribute.name.toUtf8()), arena.copy(attribute.value.toUtf8()) };
    }
    return element;
}

// The div context decides what survives: "<td>x</td>" gives only the text x, because no table is
// open around the cell.
Document parseFragment(const QString &html, const ParseLimits &limits)
{
    return Document(parse(utf8Of(html), GUMBO_TAG_DIV, limits));
}

Document parseDocument(const QString &html, const ParseLimits &limits)
{
    return Document(parse(utf8Of(html), GUMBO_TAG_LAST, limits));
}

Document parseDocumentUtf8(const QByteArray &utf8, const ParseLimits &limits)
{
    return Document(parse(validUtf8(utf8), GUMBO_TAG_LAST, limits));
}

QString plainText(const QString &html)
{
    // The temporary document lives until the end of this statement, which is long enough, as
    // textContent() returns a string of its own.
    return parseFragment(html).root()->textContent();
}

} // namespace html
