/*
 * Parses a small subset of CSS selectors and tests elements against it. The constructor drives a
 * SelectorReader over the text and fills m_list with one Complex per comma-separated part, each
 * holding its compounds from left to right; text it can't read ends in std::invalid_argument.
 * matches() then tries the parts in turn, testing the last compound on the element itself and the
 * earlier ones on its ancestors. Both spellings of type and attribute names are prepared while
 * parsing, so matching just picks one by the element's namespace.
 */
#include "html_selector.h"

#include "html_tree.h"

#include <algorithm>
#include <stdexcept>

namespace html {

namespace {

bool isSelectorSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Code units from 0x80 up count as name characters, so both halves of a surrogate pair pass too.
// Escapes are not understood: a backslash ends the name.
bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
        || c.unicode() >= 0x80;
}

[[noreturn]] void unsupported(QStringView text)
{
    throw std::invalid_argument("html: unsupported selector: " + text.toString().toStdString());
}

class SelectorReader
{
public:
    explicit SelectorReader(QStringView text)
        : m_text(text)
    { }

    [[nodiscard]] bool atEnd() const { return m_position >= m_text.size(); }
    // At the end this gives a null character, which is neither a space nor a name character nor a
    // delimiter, so callers can compare without a separate end test.
    [[nodiscard]] QChar peek() const { return atEnd() ? QChar() : m_text[m_position]; }
    void advance() { ++m_position; }

    // Skips white space; true when there was any.
    bool skipSpace()
    {
        const qsizetype start = m_position;
        while (!atEnd() && isSelectorSpace(peek()))
            advance();
        return m_position > start;
    }

    [[nodiscard]] QByteArray name()
    {
        const qsizetype start = m_position;
        while (!atEnd() && isNameCharacter(peek()))
            advance();
        if (m_position == start)
            unsupported(m_text);
        return m_text.sliced(start, m_position - start).toUtf8();
    }

    void expect(QChar c)
    {
        if (peek() != c)
            unsupported(m_text);
        advance();
    }

private:
    QStringView m_text;
    qsizetype m_position = 0;
};

bool isClassSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Compares whole words, with case: "btn" is not found in "btn-large".
bool hasClass(QByteArrayView classes, QByteArrayView wanted)
{
    qsizetype i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && isClassSeparator(classes[i]))
            ++i;
        const qsizetype start = i;
        while (i < classes.size() && !isClassSeparator(classes[i]))
            ++i;
        if (i > start && classes.sliced(start, i - start) == wanted)
            return true;
    }
    return false;
}

} // namespace

// Each turn of the outer loop reads one compound. "svg image, a[href]" gives two parts: the first
// with the compounds svg and image, the second with the single compound a that requires href.
Selector::Selector(QStringView text)
{
    SelectorReader reader(text);
    reader.skipSpace();
    Complex complex;
    for (;;) {
        Compound compound;
        if (isNameCharacter(reader.peek())) {
            compound.type = reader.name();
            compound.lowerType = compound.type.toLower();
        }
        for (;;) {
            if (reader.peek() == u'.') {
                reader.advance();
                compound.classes.append(reader.name());
            } else if (reader.peek() == u'[') {
                reader.advance();
                reader.skipSpace();
                compound.attributes.append(reader.name());
                compound.lowerAttributes.append(compound.attributes.constLast().toLower());
                reader.skipSpace();
                reader.expect(u']');
            } else {
                break;
            }
        }
        // An empty compound means that nothing readable stood here. This catches an empty
        // selector, a trailing comma as in "a,", and combinators such as the ">" in "a > b".
        if (compound.type.isEmpty() && compound.classes.isEmpty() && compound.attributes.isEmpty())
            unsupported(text);
        complex.append(compound);

        // Space before a comma or the end means nothing; before another compound it is the
        // descendant combinator. Without space, a leftover character as in "a#b" is refused.
        const bool spaced = reader.skipSpace();
        if (reader.atEnd() || reader.peek() == u',') {
            m_list.append(complex);
            complex.clear();
            if (reader.atEnd())
                return;
            reader.advance();
            reader.skipSpace();
        } else if (!spaced) {
            unsupported(text);
        }
    }
}

bool Selector::matches(const Element &element) const
{
    for (const Complex &complex : m_list) {
        if (matches(element, complex))
            return true;
    }
    return false;
}

bool Selector::matches(const Element &element, const Compound &compound)
{
    // HTML names are compared in lower case, others as written, so "foreignObject" can match an
    // SVG element by that exact spelling.
    const bool isHtml = element.m_namespace == Namespace::html;
    if (!compound.type.isEmpty() && element.m_name != (isHtml ? compound.lowerType : compound.type))
        return false;
    for (qsizetype i = 0; i < compound.attributes.size(); ++i) {
        const QByteArray &name = isHtml ? compound.lowerAttributes[i] : compound.attributes[i];
        const auto *begin = element.m_attributes;
        const auto *end = begin + element.m_attributeCount;
        if (std::none_of(begin, end, [&name](const detail::RawAttribute &attribute) {
                return attribute.ns == AttributeNamespace::none && attribute.name == name;
            }))
            return false;
    }
    if (!compound.classes.isEmpty()) {
        const auto *begin = element.m_attributes;
        const auto *end = begin + element.m_attributeCount;
        const auto *classAttribute = std::find_if(begin, end, [](const detail::RawAttribute &attribute) {
            return attribute.ns == AttributeNamespace::none && attribute.name == "class";
        });
        if (classAttribute == end)
            return false;
        for (const QByteArray &wanted : compound.classes) {
            if (!hasClass(classAttribute->value, wanted))
                return false;
        }
    }
    return true;
}

bool Selector::matches(const Element &element, const Complex &complex)
{
    if (!matches(element, complex.constLast()))
        return false;
    // With descendant combinators only, the nearest matching ancestor is always as good a
    // choice as any further one.
    const Node *ancestor = element.m_parent;
    // Works from right to left through the remaining compounds, and the climb goes on up to the
    // root, also past the node at which a search started.
    for (qsizetype i = complex.size() - 2; i >= 0; --i) {
        while (ancestor != nullptr && !(ancestor->isElement() && matches(*ancestor->toElement(), complex[i])))
            ancestor = ancestor->m_parent;
        if (ancestor == nullptr)
            return false;
        // Moves on after a match so that one ancestor can't serve two compounds: "div div" needs
        // an element inside two nested divs or a div inside another.
        ancestor = ancestor->m_parent;
    }
    return true;
}

} // namespace html
