/*
 * Walks a parsed chapter in document order and edits it in place. For each element, dispositionOf
 * chooses between keeping, unwrapping and dropping; a kept element then has its attributes
 * filtered, which can still turn an img into a drop. The walk finds the next node before it takes
 * the current one out, and it descends into kept and unwrapped content but not into dropped
 * content. The body element is only the boundary: neither its name nor its attributes are looked
 * at.
 */
#include "chapter_sanitizer.h"

#include "html_node.h"

#include <QSet>
#include <QString>

namespace {

// drop takes the element with its content, unwrap only the element itself.
enum class Disposition { keep, unwrap, drop };

// Names are compared exactly, in lower case. A name added here gets the general attributes;
// further ones need a branch in isKeptAttribute.
const QSet<QString> &keptElements()
{
    static const QSet<QString> names {
        QStringLiteral("a"),
        QStringLiteral("abbr"),
        QStringLiteral("address"),
        QStringLiteral("article"),
        QStringLiteral("aside"),
        QStringLiteral("b"),
        QStringLiteral("bdi"),
        QStringLiteral("bdo"),
        QStringLiteral("big"),
        QStringLiteral("blockquote"),
        QStringLiteral("br"),
        QStringLiteral("caption"),
        QStringLiteral("center"),
        QStringLiteral("cite"),
        QStringLiteral("code"),
        QStringLiteral("col"),
        QStringLiteral("colgroup"),
        QStringLiteral("dd"),
        QStringLiteral("del"),
        QStringLiteral("dfn"),
        QStringLiteral("div"),
        QStringLiteral("dl"),
        QStringLiteral("dt"),
        QStringLiteral("em"),
        QStringLiteral("figcaption"),
        QStringLiteral("figure"),
        QStringLiteral("footer"),
        QStringLiteral("h1"),
        QStringLiteral("h2"),
        QStringLiteral("h3"),
        QStringLiteral("h4"),
        QStringLiteral("h5"),
        QStringLiteral("h6"),
        QStringLiteral("header"),
        QStringLiteral("hgroup"),
        QStringLiteral("hr"),
        QStringLiteral("i"),
        QStringLiteral("img"),
        QStringLiteral("ins"),
        QStringLiteral("kbd"),
        QStringLiteral("li"),
        QStringLiteral("main"),
        QStringLiteral("mark"),
        QStringLiteral("nav"),
        QStringLiteral("nobr"),
        QStringLiteral("ol"),
        QStringLiteral("p"),
        QStringLiteral("pre"),
        QStringLiteral("q"),
        QStringLiteral("rp"),
        QStringLiteral("rt"),
        QStringLiteral("ruby"),
        QStringLiteral("s"),
        QStringLiteral("samp"),
        QStringLiteral("section"),
        QStringLiteral("small"),
        QStringLiteral("span"),
        QStringLiteral("strike"),
        QStringLiteral("strong"),
        QStringLiteral("sub"),
        QStringLiteral("sup"),
        QStringLiteral("table"),
        QStringLiteral("tbody"),
        QStringLiteral("td"),
        QStringLiteral("tfoot"),
        QStringLiteral("th"),
        QStringLiteral("thead"),
        QStringLiteral("time"),
        QStringLiteral("tr"),
        QStringLiteral("tt"),
        QStringLiteral("u"),
        QStringLiteral("ul"),
        QStringLiteral("var"),
        QStringLiteral("wbr"),
    };
    return names;
}

// Elements whose content is no text of the chapter, or that only point elsewhere.
const QSet<QString> &droppedElements()
{
    static const QSet<QString> names {
        QStringLiteral("applet"),
        QStringLiteral("area"),
        QStringLiteral("audio"),
        QStringLiteral("base"),
        QStringLiteral("basefont"),
        QStringLiteral("bgsound"),
        QStringLiteral("canvas"),
        QStringLiteral("embed"),
        QStringLiteral("frame"),
        QStringLiteral("frameset"),
        QStringLiteral("head"),
        QStringLiteral("iframe"),
        QStringLiteral("input"),
        QStringLiteral("keygen"),
        QStringLiteral("link"),
        QStringLiteral("meta"),
        QStringLiteral("noembed"),
        QStringLiteral("noframes"),
        QStringLiteral("object"),
        QStringLiteral("param"),
        QStringLiteral("picture"),
        QStringLiteral("portal"),
        QStringLiteral("script"),
        QStringLiteral("source"),
        QStringLiteral("style"),
        QStringLiteral("template"),
        QStringLiteral("title"),
        QStringLiteral("track"),
        QStringLiteral("video"),
    };
    return names;
}

// The namespace is tested before the name sets, so a title inside an SVG drawing is unwrapped and
// its text stays, while an HTML title is dropped.
Disposition dispositionOf(const html::Element &element)
{
    const QString name = element.localName();
    if (element.elementNamespace() != html::Namespace::html) {
        // SVG and MathML: their text stays, their elements (use, feImage, a, style, script)
        // and references go.
        return name == u"script" || name == u"style" ? Disposition::drop : Disposition::unwrap;
    }
    if (keptElements().contains(name))
        return Disposition::keep;
    // A name in neither set is unwrapped: form and button vanish but their text stays. An element
    // whose text must not show therefore needs an entry in droppedElements.
    return droppedElements().contains(name) ? Disposition::drop : Disposition::unwrap;
}

// An address without a scheme (in the book) or on the web or for mail; the reader follows
// none of them, and the scheme is read as a browser reads it, ignoring white space and
// control characters in it.
bool isHarmlessLink(const QString &address)
{
    QString scheme;
    for (const QChar c : address) {
        if (c == u':')
            break;
        // One of these before any colon means that a later colon ends no scheme: "notes.xhtml#a:b"
        // returns here.
        if (c == u'/' || c == u'?' || c == u'#')
            return true;
        // Skipped characters do not split the scheme: "java", a line break and "script:" give
        // "javascript", which the last line turns down.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            continue;
        scheme += c.toLower();
    }
    // The loop also ends without a colon, as for "notes.xhtml", where scheme holds the whole name;
    // this test keeps that from being compared as a scheme.
    if (!address.contains(u':'))
        return true;
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// Only the start is compared, and case counts; the base64 data is not decoded. Types outside the
// list, such as data:image/svg+xml, do not pass.
bool isEmbeddedPicture(const QString &source)
{
    for (const char *type :
        { "data:image/jpeg;base64,", "data:image/png;base64,", "data:image/gif;base64,", "data:image/webp;base64," }) {
        if (source.startsWith(QLatin1StringView(type)))
            return true;
    }
    return false;
}

// Each element branch returns its own verdict, and whatever is not listed goes, style and onclick
// among them.
bool isKeptAttribute(const QString &element, const html::Attribute &attribute)
{
    // xml:lang stays; other attributes in a namespace, such as xlink:href, go.
    if (attribute.ns == html::AttributeNamespace::xml)
        return attribute.name == u"lang";
    if (attribute.ns != html::AttributeNamespace::none)
        return false;
    const QString &name = attribute.name;
    if (name == u"id" || name == u"class" || name == u"title" || name == u"lang" || name == u"dir")
        return true;
    if (element == u"a")
        return name == u"name" || (name == u"href" && isHarmlessLink(attribute.value));
    // src is missing here because cleanAttributes decides it together with the whole element.
    if (element == u"img")
        return name == u"alt" || name == u"width" || name == u"height";
    if (element == u"td" || element == u"th")
        return name == u"colspan" || name == u"rowspan" || name == u"align" || name == u"valign";
    if (element == u"table")
        return name == u"border" || name == u"cellpadding" || name == u"cellspacing" || name == u"align";
    if (element == u"col" || element == u"colgroup")
        return name == u"span";
    if (element == u"ol")
        return name == u"start" || name == u"type" || name == u"reversed";
    if (element == u"li")
        return name == u"value";
    if (element == u"p" || element == u"div" || element == u"tr" || (element.size() == 2 && element[0] == u'h'))
        return name == u"align";
    return false;
}

// A picture that is not one of the book's own, embedded ones goes; the embedding step
// leaves none, so this is only the last word.
bool cleanAttributes(html::Element &element)
{
    const QString name = element.localName();
    // An img without src is dropped too, since an empty string starts with none of the prefixes.
    if (name == u"img" && !isEmbeddedPicture(element.attribute(u"src").value_or(QString())))
        return false;
    for (const html::Attribute &attribute : element.attributes()) {
        const bool keep = isKeptAttribute(name, attribute)
            || (name == u"img" && attribute.name == u"src" && attribute.ns == html::AttributeNamespace::none);
        if (!keep)
            element.removeAttribute(attribute.name, attribute.ns);
    }
    return true;
}

// The node after `node` in document order below `scope`, skipping its content unless `into`.
html::Node *following(const html::Node *node, const html::Node *scope, bool into)
{
    if (into && node->firstChild() != nullptr)
        return node->firstChild();
    // Climbs until a node has a next sibling: from a b that ends its p, the walk goes on to
    // whatever follows the p. The node has to lie below scope, because reaching scope is what ends
    // the climb after the last node.
    while (node != scope && node->nextSibling() == nullptr)
        node = node->parentNode();
    return node == scope ? nullptr : node->nextSibling();
}

} // namespace

void sanitizeChapter(html::Element &body)
{
    html::Node *node = body.firstChild();
    while (node != nullptr) {
        html::Element *element = node->toElement();
        if (element == nullptr) {
            // The successor is read while the node still has its place in the tree; once removed,
            // its sibling and parent links would no longer lead on.
            html::Node *next = following(node, &body, false);
            if (node->kind() == html::Node::Kind::comment)
                node->remove();
            node = next;
            continue;
        }
        Disposition disposition = dispositionOf(*element);
        if (disposition == Disposition::keep && !cleanAttributes(*element))
            disposition = Disposition::drop;
        switch (disposition) {
        case Disposition::keep:
            node = following(node, &body, true);
            break;
        case Disposition::drop: {
            html::Node *next = following(node, &body, false);
            element->remove();
            node = next;
            break;
        }
        case Disposition::unwrap: {
            // The content moves up into the element's place and is looked at next.
            html::Node *next = element->firstChild() != nullptr ? element->firstChild() : following(node, &body, false);
            html::Node *parent = element->parentNode();
            // Each child goes directly before the element, which keeps their order: for a form
            // holding p and ul, the parent gets p, ul, form, and then the form goes. The walk
            // resumes at p, so nested elements are judged in turn. The loop ends because moving a
            // child takes it out of the element.
            while (html::Node *child = element->firstChild())
                parent->insertBefore(child, element);
            element->remove();
            node = next;
            break;
        }
        }
    }
}
