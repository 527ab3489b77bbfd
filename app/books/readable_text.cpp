/*
 * Turns a paragraph's markup into the text a screen reader speaks. The markup is parsed into a
 * tree, one walk goes through its nodes in document order, and a builder is given text, pictures
 * and block edges as they come. The builder only notes that a space or line break is due and
 * writes it when the next visible character arrives, so the result neither starts nor ends with
 * white space.
 */
#include "readable_text.h"

#include "html_document.h"

#include <QSet>

namespace {

// Walked without recursion: a chapter's markup may nest deeply.
void readInside(const html::Node &scope, ReadableTextBuilder &text)
{
    const html::Node *node = scope.firstChild();
    while (node) {
        bool descend = true;
        if (const html::Element *element = node->toElement()) {
            const QString name = element->localName();
            if (isBlockElement(name))
                text.breakLine();
            if (name == u"img") {
                text.addPicture(element->attribute(u"alt").value_or(QString()));
                descend = false;
            }
        } else if (node->kind() == html::Node::Kind::text) {
            text.addText(node->data());
        }
        if (descend && node->firstChild()) {
            node = node->firstChild();
            continue;
        }
        // Nothing is left below this node, so climb until one has a next sibling, ending the line
        // of each block left on the way. Reaching the scope ends the walk, so its own siblings are
        // not read.
        while (node && !node->nextSibling()) {
            node = node->parentNode();
            if (node == &scope)
                node = nullptr;
            else if (const html::Element *element = node ? node->toElement() : nullptr;
                     element && isBlockElement(element->localName()))
                text.breakLine();
        }
        if (node)
            node = node->nextSibling();
    }
}

} // namespace

bool isBlockElement(QStringView localName)
{
    static const QSet<QString> blocks {
        QStringLiteral("address"),
        QStringLiteral("article"),
        QStringLiteral("aside"),
        QStringLiteral("blockquote"),
        QStringLiteral("br"),
        QStringLiteral("dd"),
        QStringLiteral("div"),
        QStringLiteral("dl"),
        QStringLiteral("dt"),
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
        QStringLiteral("hr"),
        QStringLiteral("li"),
        QStringLiteral("ol"),
        QStringLiteral("p"),
        QStringLiteral("pre"),
        QStringLiteral("section"),
        QStringLiteral("table"),
        QStringLiteral("tr"),
        QStringLiteral("ul"),
    };
    // The comparison is case-sensitive: "p" is found, "P" is not.
    return blocks.contains(localName.toString());
}

QString readableText(const QString &html)
{
    const html::Document document = html::parseFragment(html);
    ReadableTextBuilder text;
    readInside(*document.root(), text);
    return text.take();
}

void ReadableTextBuilder::addText(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace()) {
            space();
            continue;
        }
        // At most one separator is written, and a break wins over a space. "a", a break, then "  b
        // c" gives "a", a newline and "b c".
        if (m_lineBreak)
            m_text += u'\n';
        else if (m_space)
            m_text += u' ';
        m_lineBreak = false;
        m_space = false;
        m_text += c;
    }
}

void ReadableTextBuilder::addPicture(QStringView alternativeText)
{
    // The spaces on both sides keep the alternative text from running into the words next to the
    // picture.
    space();
    addText(alternativeText);
    space();
}

void ReadableTextBuilder::breakLine()
{
    // Before the first character there is no line to end. Several breaks in a row set the same
    // flag, so nested or empty blocks leave no empty lines.
    if (!m_text.isEmpty())
        m_lineBreak = true;
    m_space = false;
}

void ReadableTextBuilder::space()
{
    if (!m_text.isEmpty() && !m_lineBreak)
        m_space = true;
}
