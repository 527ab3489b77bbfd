/*
 * Walks over markup as a tokenizer would and keeps just enough of the tree builder's state to
 * judge nesting depth and memory use without building a tree: a stack of open elements and a list
 * of formatting elements. run() goes from one "<" to the next, and markup() reads tags that
 * startTag() and endTag() apply to the stack. They share m_at, the read position, which whoever
 * consumes text moves forward. Passing a limit sets m_problem, which stops the walk and becomes
 * the result; without one the result is empty.
 */
#include "html_shape.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace html::detail {

namespace {

using namespace std::string_view_literals;

template <std::size_t N> bool isOneOf(std::string_view name, const std::array<std::string_view, N> &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// These have no content and stay off the stack: a thousand br tags add no depth, though each one
// is charged for its memory.
constexpr std::array<std::string_view, 19> voidElements { "area"sv, "base"sv, "basefont"sv, "bgsound"sv, "br"sv,
    "col"sv, "embed"sv, "frame"sv, "hr"sv, "img"sv, "image"sv, "input"sv, "keygen"sv, "link"sv, "meta"sv, "param"sv,
    "source"sv, "track"sv, "wbr"sv };
// The text inside these holds no tags, so the scan jumps to the matching end tag. A script has
// rules of its own, in skipScript().
constexpr std::array<std::string_view, 8> rawTextElements { "style"sv, "xmp"sv, "iframe"sv, "noembed"sv, "noframes"sv,
    "textarea"sv, "title"sv, "script"sv };
// Each of these gets an entry in m_formatting and can be opened again after a block has closed it.
constexpr std::array<std::string_view, 14> formattingElements { "a"sv, "b"sv, "big"sv, "code"sv, "em"sv, "font"sv,
    "i"sv, "nobr"sv, "s"sv, "small"sv, "strike"sv, "strong"sv, "tt"sv, "u"sv };
// Start tags that end an open p element first.
constexpr std::array<std::string_view, 39> closesParagraph { "hr"sv, "xmp"sv, "search"sv, "address"sv, "article"sv,
    "aside"sv, "blockquote"sv, "center"sv, "details"sv, "dialog"sv, "dir"sv, "div"sv, "dl"sv, "fieldset"sv,
    "figcaption"sv, "figure"sv, "footer"sv, "header"sv, "hgroup"sv, "main"sv, "menu"sv, "nav"sv, "ol"sv, "p"sv,
    "section"sv, "summary"sv, "ul"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv, "h5"sv, "h6"sv, "pre"sv, "listing"sv, "form"sv,
    "li"sv, "dd"sv, "dt"sv };
// End tags that close their element through any other element in scope.
constexpr std::array<std::string_view, 30> blockEndTags { "address"sv, "article"sv, "aside"sv, "blockquote"sv,
    "button"sv, "center"sv, "details"sv, "dialog"sv, "dir"sv, "div"sv, "dl"sv, "fieldset"sv, "figcaption"sv, "figure"sv,
    "footer"sv, "header"sv, "hgroup"sv, "listing"sv, "main"sv, "menu"sv, "nav"sv, "ol"sv, "pre"sv, "section"sv,
    "summary"sv, "ul"sv, "applet"sv, "marquee"sv, "object"sv, "select"sv };
// The list has table and template themselves as well; code that means only the inner parts has to
// exclude the two by name.
constexpr std::array<std::string_view, 10> tableParts { "table"sv, "tbody"sv, "thead"sv, "tfoot"sv, "tr"sv, "td"sv,
    "th"sv, "caption"sv, "colgroup"sv, "template"sv };
// Elements that stop the search of an end tag for an element of another name.
constexpr std::array<std::string_view, 81> specialElements { "address"sv, "applet"sv, "area"sv, "article"sv, "aside"sv,
    "base"sv, "basefont"sv, "bgsound"sv, "blockquote"sv, "body"sv, "br"sv, "button"sv, "caption"sv, "center"sv, "col"sv,
    "colgroup"sv, "dd"sv, "details"sv, "dir"sv, "div"sv, "dl"sv, "dt"sv, "embed"sv, "fieldset"sv, "figcaption"sv,
    "figure"sv, "footer"sv, "form"sv, "frame"sv, "frameset"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv, "h5"sv, "h6"sv, "head"sv,
    "header"sv, "hgroup"sv, "hr"sv, "html"sv, "iframe"sv, "img"sv, "input"sv, "keygen"sv, "li"sv, "link"sv, "listing"sv,
    "main"sv, "marquee"sv, "menu"sv, "meta"sv, "nav"sv, "noembed"sv, "noframes"sv, "noscript"sv, "object"sv, "ol"sv,
    "p"sv, "param"sv, "plaintext"sv, "pre"sv, "script"sv, "section"sv, "select"sv, "source"sv, "style"sv, "summary"sv,
    "table"sv, "tbody"sv, "td"sv, "template"sv, "textarea"sv, "tfoot"sv, "th"sv, "thead"sv, "title"sv, "tr"sv,
    "track"sv, "ul"sv, "wbr"sv };
// Elements that bound "in scope".
constexpr std::array<std::string_view, 9> scopeBoundaries { "applet"sv, "caption"sv, "html"sv, "table"sv, "td"sv,
    "th"sv, "marquee"sv, "object"sv, "template"sv };
// Elements that put a marker into the list of formatting elements.
constexpr std::array<std::string_view, 6> markerElements { "applet"sv, "marquee"sv, "object"sv, "td"sv, "th"sv,
    "caption"sv };
// HTML start tags that end foreign (SVG, MathML) content.
constexpr std::array<std::string_view, 45> foreignBreakouts { "b"sv, "big"sv, "blockquote"sv, "body"sv, "br"sv,
    "center"sv, "code"sv, "dd"sv, "div"sv, "dl"sv, "dt"sv, "em"sv, "embed"sv, "h1"sv, "h2"sv, "h3"sv, "h4"sv, "h5"sv,
    "h6"sv, "head"sv, "hr"sv, "i"sv, "img"sv, "li"sv, "listing"sv, "menu"sv, "meta"sv, "nobr"sv, "ol"sv, "p"sv, "pre"sv,
    "ruby"sv, "s"sv, "small"sv, "span"sv, "strong"sv, "strike"sv, "sub"sv, "sup"sv, "table"sv, "tt"sv, "u"sv, "ul"sv,
    "var"sv, "font"sv };
// MathML elements whose content is read as HTML, apart from the tags mglyph and malignmark.
constexpr std::array<std::string_view, 5> mathTextPoints { "mi"sv, "mo"sv, "mn"sv, "ms"sv, "mtext"sv };
// In lower case, because readTag() lowers every name: foreignObject arrives as foreignobject.
constexpr std::array<std::string_view, 3> svgHtmlPoints { "foreignobject"sv, "desc"sv, "title"sv };

bool isHeading(std::string_view name)
{
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters only and does not depend on the locale, so the bytes of other UTF-8
// characters pass unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// What gumbo 0.10 and the tree built from its output take at least, in bytes: for each element
// (its node, the children list and our element) and for each attribute (gumbo's record and
// its copied name and value). Measured: about 210 bytes an element, 176 an attribute.
constexpr qsizetype leastBytesPerElement = 192;
// Both figures lie below the measured ones, so that the sum stays a lower bound: an element with
// two attributes counts as 192 + 320 = 512 bytes, where about 562 were measured.
constexpr qsizetype leastBytesPerAttribute = 160;

enum class Space : quint8 { html, svg, math };

// An entry of the stack of open elements. Formatting ids start at 1, so a `formatting` above 0
// means that the element has a link to m_formatting.
struct Open
{
    std::string name;
    Space space = Space::html;
    bool htmlPoint = false; // foreign element whose content is HTML
    int formatting = -1; // id of its entry in the list of formatting elements
};

// An entry stays in the list with `open` false when a block has closed its element, which is how
// reconstructFormatting() knows what to open again. An entry made without values is a marker.
struct Formatting
{
    int id = 0; // 0: a marker
    std::string name;
    std::string attributes; // as written; equal texts give equal attributes
    bool open = true;
    int attributeCount = 0;
};

// What the stack rules need to know of a tag. For a tag that the end of the text cuts off, the
// name is empty, and startTag() and endTag() do nothing.
struct Tag
{
    std::string name;
    std::string attributes;
    int attributeCount = 0;
    bool end = false;
    bool selfClosing = false;
    bool fontStyle = false; // a font with color, face or size
    bool htmlEncoding = false; // an encoding of text/html or application/xhtml+xml
};

// Good for one run(). It keeps a view of the text and a reference to the limits, so both must
// outlive it.
class Shape
{
public:
    Shape(QByteArrayView text, const ParseLimits &limits, bool fragment)
        : m_text(text.data(), std::size_t(text.size()))
        , m_limits(limits)
        , m_fragment(fragment)
        , m_quirks(!fragment)
    { }

    // Handles a stretch of text and a piece of markup in turn. markup() moves m_at forward by at
    // least one character, so the loop ends.
    std::optional<QString> run()
    {
        // In a frameset the parser drops every other tag and the tokenizer reads on as
        // markup, nesting nothing but framesets: a few of them bound it whatever their place.
        if (countFramesets() > maxFramesets)
            return QStringLiteral("more than %1 framesets").arg(maxFramesets);
        while (m_at < m_text.size() && !m_problem) {
            const std::size_t next = m_text.find('<', m_at);
            if (next != m_at)
                text();
            // Tested after text(), because what follows the last "<" is content too and can open
            // formatting elements again.
            if (next == std::string_view::npos)
                break;
            m_at = next;
            markup();
        }
        return m_problem;
    }

private:
    static constexpr int maxFramesets = 16;

    // Counts "<frameset" in any letter case and wherever it stands, in comments and attribute
    // values too, so the count can be too high but not too low. 16 pass, 17 are refused.
    [[nodiscard]] int countFramesets() const
    {
        int count = 0;
        for (std::size_t at = 0; (at = m_text.find('<', at)) != std::string_view::npos; ++at) {
            const std::string_view name = "frameset";
            std::size_t i = 0;
            while (i < name.size() && at + 1 + i < m_text.size() && lower(m_text[at + 1 + i]) == name[i])
                ++i;
            if (i == name.size())
                ++count;
        }
        return count;
    }

    // Only the top of the stack decides: an HTML element opened inside a foreign one makes this
    // false.
    [[nodiscard]] bool foreign() const { return !m_stack.empty() && m_stack.back().space != Space::html; }

    // Stands for a stretch of text, whatever its characters are. After "<p><b>x</p>y" the b is
    // open again around the y, since the end of the p had closed it.
    void text()
    {
        if (!foreign())
            reconstructFormatting();
    }

    void markup()
    {
        // The order of the tests matters: a comment or a CDATA section also begins with "<!", and
        // that branch would end it at the first ">". Outside foreign content a CDATA section does
        // end there.
        const std::string_view rest = m_text.substr(m_at);
        if (rest.starts_with("<!--")) {
            skipComment();
        } else if (rest.starts_with("<![CDATA[") && foreign()) {
            skipPast("]]>", m_at + 9);
        } else if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
            // A document type counts only before the first start tag, and any one will do. The
            // size test comes before the characters are read.
            if (!m_sawTag && rest.size() > 9 && lower(rest[2]) == 'd' && lower(rest[3]) == 'o' && lower(rest[4]) == 'c'
                && lower(rest[5]) == 't' && lower(rest[6]) == 'y' && lower(rest[7]) == 'p' && lower(rest[8]) == 'e')
                m_quirks = false;
            skipPast(">", m_at + 2);
        } else if (rest.starts_with("</")) {
            if (rest.size() > 2 && isAsciiLetter(rest[2])) {
                // An end tag is read with its attributes too, since a ">" inside a quoted value
                // does not end it.
                Tag tag = readTag(m_at + 2, true);
                endTag(tag);
            } else if (rest.size() > 2 && rest[2] == '>') {
                // "</>" vanishes whole, while "</" before any other character that is not a letter
                // begins a comment, which runs to the next ">".
                m_at += 3;
            } else {
                skipPast(">", m_at + 2);
            }
        } else if (rest.size() > 1 && isAsciiLetter(rest[1])) {
            m_sawTag = true;
            Tag tag = readTag(m_at + 1, false);
            // Each complete start tag is charged, also one for a void element, which never gets
            // onto the stack.
            if (!m_problem)
                chargeElement(tag.attributeCount);
            if (!m_problem)
                startTag(tag);
        } else {
            // A "<" that begins no tag is text, as in "1 < 2"; the scan goes on right behind it.
            ++m_at;
            text();
        }
    }

    void skipPast(std::string_view end, std::size_t from)
    {
        // Without an end the rest of the text counts as consumed. `from` may lie beyond the text,
        // for which find() gives npos as well.
        const std::size_t found = m_text.find(end, from);
        m_at = found == std::string_view::npos ? m_text.size() : found + end.size();
    }

    // A comment ends at "-->" or "--!>"; "<!-->" and "<!--->" are empty ones.
    void skipComment()
    {
        std::size_t at = m_at + 4;
        const std::string_view rest = m_text.substr(at);
        if (rest.starts_with(">") || rest.starts_with("->")) {
            m_at = at + (rest[0] == '>' ? 1 : 2);
            return;
        }
        for (;;) {
            const std::size_t dashes = m_text.find("--", at);
            if (dashes == std::string_view::npos) {
                m_at = m_text.size();
                return;
            }
            const std::string_view after = m_text.substr(dashes + 2);
            if (after.starts_with(">") || after.starts_with("!>")) {
                m_at = dashes + 2 + (after[0] == '>' ? 1 : 2);
                return;
            }
            // One step and not two, since pairs of dashes can overlap: in "--->" the first pair is
            // followed by a dash, and the pair one character further ends the comment.
            at = dashes + 1;
        }
    }

    // Reads a tag from its name on, as the tokenizer does, up to and including its ">".
    Tag readTag(std::size_t at, bool end)
    {
        Tag tag;
        tag.end = end;
        // Only a space, "/" or ">" ends the name, so "<a<b>" is one tag with the name "a<b".
        while (at < m_text.size() && !isSpace(m_text[at]) && m_text[at] != '/' && m_text[at] != '>')
            tag.name += lower(m_text[at++]);
        const std::size_t attributesStart = at;
        std::string attributeName;
        // Counts the name collected so far, if there is one, and clears it. So each place that may
        // end an attribute can call this without counting one twice. A repeated name counts again.
        const auto finishAttribute = [&](std::string_view value) {
            if (attributeName.empty())
                return;
            ++tag.attributeCount;
            if (attributeName == "color" || attributeName == "face" || attributeName == "size")
                tag.fontStyle = true;
            if (attributeName == "encoding") {
                std::string lowered;
                for (const char c : value)
                    lowered += lower(c);
                tag.htmlEncoding = lowered == "text/html" || lowered == "application/xhtml+xml";
            }
            attributeName.clear();
        };
        while (at < m_text.size()) {
            const char c = m_text[at];
            if (isSpace(c)) {
                ++at;
            } else if (c == '>') {
                finishAttribute({});
                tag.attributes = std::string(m_text.substr(attributesStart, at - attributesStart));
                // m_at moves only now, when the tag is known to be whole.
                m_at = at + 1;
                if (tag.attributeCount > m_limits.maxAttributes)
                    m_problem = QStringLiteral("more than %1 attributes on one element").arg(m_limits.maxAttributes);
                return tag;
            } else if (c == '/') {
                finishAttribute({});
                ++at;
                // The slash closes the element only right before ">": "<svg/>" is self-closing,
                // "<svg/ >" is not.
                tag.selfClosing = at < m_text.size() && m_text[at] == '>';
            } else if (c == '=' && !attributeName.empty()) {
                ++at;
                while (at < m_text.size() && isSpace(m_text[at]))
                    ++at;
                std::size_t valueStart = at;
                std::size_t valueEnd = at;
                if (at < m_text.size() && (m_text[at] == '"' || m_text[at] == '\'')) {
                    // Without a closing quote the value takes the rest of the text, the loop ends
                    // and the tag is dropped as cut off.
                    const std::size_t close = m_text.find(m_text[at], at + 1);
                    valueStart = at + 1;
                    valueEnd = close == std::string_view::npos ? m_text.size() : close;
                    at = close == std::string_view::npos ? m_text.size() : close + 1;
                } else {
                    // A slash belongs to an unquoted value: "<path d=1/>" has the value "1/" and
                    // is not self-closing.
                    while (at < m_text.size() && !isSpace(m_text[at]) && m_text[at] != '>')
                        ++at;
                    valueEnd = at;
                }
                finishAttribute(m_text.substr(valueStart, valueEnd - valueStart));
            } else {
                finishAttribute({});
                tag.selfClosing = false;
                // The first character of a name may be "=", which then belongs to it.
                attributeName += lower(c);
                ++at;
                while (at < m_text.size() && !isSpace(m_text[at]) && m_text[at] != '/' && m_text[at] != '>'
                    && m_text[at] != '=')
                    attributeName += lower(m_text[at++]);
                while (at < m_text.size() && isSpace(m_text[at]))
                    ++at;
                // When "=" follows, also after spaces, the name stays pending, and the next turn
                // of the loop reads its value.
                if (at >= m_text.size() || m_text[at] != '=')
                    finishAttribute({});
            }
        }
        // A tag cut off by the end of the text is dropped, and so is everything after it.
        m_at = m_text.size();
        return {};
    }

    // Picks foreign or HTML rules by the top of the stack. An element such as foreignObject, with
    // htmlPoint set, leads to the HTML rules although it is foreign itself.
    void startTag(const Tag &tag)
    {
        if (tag.name.empty())
            return;
        if (!m_stack.empty() && m_stack.back().space != Space::html && !m_stack.back().htmlPoint) {
            const bool mathText = m_stack.back().space == Space::math && isOneOf(m_stack.back().name, mathTextPoints)
                && tag.name != "mglyph" && tag.name != "malignmark";
            // gumbo's fragment parser treats these like any other tag inside foreign content.
            const bool breakout
                = !m_fragment && isOneOf(tag.name, foreignBreakouts) && (tag.name != "font" || tag.fontStyle);
            if (!mathText && !breakout) {
                openForeign(tag, m_stack.back().space);
                return;
            }
            if (breakout) {
                // Pops up to an element that takes HTML: in a whole document with div, svg and g
                // open, a p start tag pops g and svg and then opens inside the div.
                while (!m_stack.empty() && m_stack.back().space != Space::html && !m_stack.back().htmlPoint
                    && !(m_stack.back().space == Space::math && isOneOf(m_stack.back().name, mathTextPoints)))
                    pop();
            }
        }
        if (tag.name == "svg" || tag.name == "math") {
            // An svg or math element is content like a word of text, so closed formatting elements
            // are opened around it first.
            reconstructFormatting();
            openForeign(tag, tag.name == "svg" ? Space::svg : Space::math);
            return;
        }
        startHtmlTag(tag);
    }

    void openForeign(const Tag &tag, Space space)
    {
        // Foreign content has no fixed set of void elements; only "/>" keeps one off the stack.
        if (tag.selfClosing)
            return;
        Open element { tag.name, space };
        // An annotation-xml takes HTML only if its encoding attribute says so, whereas for the SVG
        // elements the name is enough.
        element.htmlPoint = (space == Space::svg && isOneOf(tag.name, svgHtmlPoints))
            || (space == Space::math && tag.name == "annotation-xml" && tag.htmlEncoding);
        push(std::move(element));
        // The tokenizer reads the text of foreign script and style elements as markup.
    }

    [[nodiscard]] bool isOpen(std::string_view name) const
    {
        // Looks through the whole stack and heeds no scope boundary.
        return std::any_of(m_stack.begin(), m_stack.end(),
            [name](const Open &open) { return open.space == Space::html && open.name == name; });
    }

    [[nodiscard]] bool inSelect() const
    {
        if (m_stack.empty())
            return false;
        // Another element on top, such as a template inside the select, switches the select rules
        // off until it closes. An option with no select below it does not count.
        const std::string &top = m_stack.back().name;
        return m_stack.back().space == Space::html && (top == "select" || top == "option" || top == "optgroup")
            && std::any_of(m_stack.begin(), m_stack.end(), [](const Open &open) { return open.name == "select"; });
    }

    void popToSelect()
    {
        // Takes the select off as well. With none on the stack this would empty it, so it may run
        // only where inSelect() holds.
        while (!m_stack.empty() && m_stack.back().name != "select")
            pop();
        if (!m_stack.empty())
            pop();
    }

    // Inside a select only options, groups and scripts count; the parser drops every other
    // start tag, so the tokenizer reads its text as markup.
    bool selectTag(const Tag &tag)
    {
        // True means that the tag is dealt with; false lets startHtmlTag() go on with it.
        const std::string &name = tag.name;
        if (name == "option" || name == "optgroup") {
            // The select lies below any option here, so back() stays valid after each pop. With
            // select, optgroup and option open, a new optgroup pops the option and then the old
            // group.
            if (m_stack.back().name == "option")
                pop();
            if (name == "optgroup" && m_stack.back().name == "optgroup")
                pop();
            push({ name });
            return true;
        }
        if (name == "select") {
            // A second select start tag acts as an end tag: it closes the open select and opens
            // none.
            popToSelect();
            return true;
        }
        if (name == "input" || name == "keygen" || name == "textarea"
            || (isOneOf(name, tableParts) && isOpen("table"))) {
            // These tags end the select and are then treated as if it had not been there.
            popToSelect();
            return false;
        }
        return name != "script" && name != "template";
    }

    void startHtmlTag(const Tag &tag)
    {
        // Order matters from here on: first the tag closes what it ends, then closed formatting
        // elements are opened again, and last the element itself is pushed. Done the other way
        // round, the reopened elements would land inside something that is about to close.
        const std::string &name = tag.name;
        // These never come onto the stack as HTML elements, so the depth is counted without them.
        if (name == "html" || name == "body" || name == "head")
            return;
        if (inSelect() && selectTag(tag))
            return;
        // Outside a table the parser drops the parts of one, and a form inside a form.
        if ((isOneOf(name, tableParts) && name != "table" && name != "template" && !isOpen("table")
                && !isOpen("template"))
            || (name == "form" && isOpen("form")))
            return;
        // A table ends an open p too, unless a document without a document type (quirks
        // mode) holds it.
        if (isOneOf(name, closesParagraph) || (name == "table" && !m_quirks))
            closeParagraph();
        if (name == "button") {
            // Buttons do not nest: a new one closes the open one and all that is inside it.
            if (const auto found = inScope([](std::string_view n) { return n == "button"; }, false))
                popTo(*found);
        }
        // Only a heading on top of the stack is closed: "<h1><h2>" leaves the h2 alone, while with
        // a span between them both headings stay open.
        if (isHeading(name) && !m_stack.empty() && isHeading(m_stack.back().name))
            pop();
        if (name == "li")
            closeListItem({ "li"sv });
        if (name == "dd" || name == "dt")
            closeListItem({ "dd"sv, "dt"sv });
        if ((name == "option" || name == "optgroup") && !m_stack.empty() && m_stack.back().name == "option")
            pop();
        if (name == "tr")
            closeTablePart({ "tr"sv });
        if (name == "td" || name == "th")
            closeTablePart({ "td"sv, "th"sv });
        if (name == "tbody" || name == "thead" || name == "tfoot")
            closeTablePart({ "tbody"sv, "thead"sv, "tfoot"sv, "tr"sv, "td"sv, "th"sv });
        if (name == "a" || name == "nobr")
            restartFormatting(name);
        // A block does not open formatting elements around itself: in "<p><b>x</p><div>y" the b is
        // opened again inside the div, when the y comes.
        if (!isOneOf(name, closesParagraph) && !isOneOf(name, tableParts))
            reconstructFormatting();
        if (name == "plaintext") {
            // Nothing ends a plaintext element, so the rest of the text cannot change the shape
            // any more.
            m_at = m_text.size();
            return;
        }
        // Comes after the formatting elements, since void elements are content too: in
        // "<p><b>x</p><img>" the b is opened again around the img.
        if (isOneOf(name, voidElements))
            return;
        // A formatting element carries the id of its list entry, by which pop() finds that entry.
        // A marker element puts a marker into the list instead, so that entries from outside are
        // not opened again within it.
        Open element { name };
        if (isOneOf(name, formattingElements))
            element.formatting = addFormatting(tag);
        else if (isOneOf(name, markerElements))
            m_formatting.push_back({});
        push(std::move(element));
        // m_at is already behind the start tag here. Both functions leave it on the "</" of the
        // end tag, which then goes through markup() like any other and pops the element.
        if (name == "script")
            skipScript();
        else if (isOneOf(name, rawTextElements) || name == "noframes")
            skipRawText(name);
    }

    void endTag(const Tag &tag)
    {
        if (m_problem || tag.name.empty())
            return;
        // Inside foreign content an end tag closes the nearest foreign element of its name.
        for (std::size_t index = m_stack.size(); index-- > 0 && m_stack[index].space != Space::html;) {
            if (m_stack[index].name == tag.name) {
                popTo(index);
                return;
            }
        }
        // No foreign element at the top of the stack has the name, so the HTML rules decide: with
        // div, svg and g open, an end tag for div closes all three.
        const std::string &name = tag.name;
        if (name == "p") {
            // Without an open p the parser makes an empty one, which leaves the stack as it is.
            if (const auto found = inScope([](std::string_view n) { return n == "p"; }, true))
                popTo(*found);
        } else if (isOneOf(name, formattingElements)) {
            endFormatting(name);
        } else if (name == "form") {
            // The form alone leaves the stack; what is open inside it stays open.
            if (const auto found = inScope([](std::string_view n) { return n == "form"; }, false)) {
                if (m_stack[*found].formatting <= 0)
                    m_stack.erase(m_stack.begin() + std::ptrdiff_t(*found));
            }
        } else if (isOneOf(name, blockEndTags) || isHeading(name) || name == "li" || name == "dd" || name == "dt") {
            // The end tag of any heading closes a heading of any level: one for h2 ends an open
            // h1.
            const auto matches = [&name](std::string_view n) { return n == name || (isHeading(name) && isHeading(n)); };
            if (const auto found = inScope(matches, false, name == "li"))
                popTo(*found);
        } else if (isOneOf(name, tableParts)) {
            for (std::size_t index = m_stack.size(); index-- > 0;) {
                // The name is compared before the boundary test, so that an end tag for table
                // finds the table, which is a boundary itself.
                if (m_stack[index].name == name) {
                    popTo(index);
                    return;
                }
                if (m_stack[index].name == "table" || m_stack[index].name == "template"
                    || m_stack[index].name == "html")
                    return;
            }
        } else if (name != "body" && name != "html" && name != "br") {
            // Other end tags, such as one for span, reach through ordinary elements but not
            // through a special one: in "<span><div></span>" the span stays open.
            for (std::size_t index = m_stack.size(); index-- > 0;) {
                if (m_stack[index].name == name) {
                    popTo(index);
                    return;
                }
                if (isSpecial(m_stack[index]))
                    return;
            }
        }
    }

    [[nodiscard]] static bool isSpecial(const Open &element)
    {
        // A foreign element counts as special where HTML content may stand inside it.
        return element.space == Space::html ? isOneOf(element.name, specialElements)
                                            : element.htmlPoint || isOneOf(element.name, mathTextPoints);
    }

    // The topmost open element that matches, unless a scope boundary lies above it: button
    // scope also stops at button, list item scope at ol and ul.
    template <typename Matches>
    std::optional<std::size_t> inScope(Matches matches, bool buttonScope, bool listScope = false) const
    {
        for (std::size_t index = m_stack.size(); index-- > 0;) {
            const Open &element = m_stack[index];
            // The match comes before the boundary test, so that an element which is itself a
            // boundary, such as object, can be found. The index is meant for popTo(), which takes
            // that element off too.
            if (element.space == Space::html && matches(element.name))
                return index;
            const bool boundary = element.space != Space::html
                ? isSpecial(element)
                : isOneOf(element.name, scopeBoundaries) || ((buttonScope || listScope) && element.name == "button")
                    || (listScope && (element.name == "ol" || element.name == "ul"));
            if (boundary)
                return std::nullopt;
        }
        return std::nullopt;
    }

    void closeParagraph()
    {
        // Button scope keeps a p outside a button open when a div starts inside the button.
        if (const auto found = inScope([](std::string_view n) { return n == "p"; }, true))
            popTo(*found);
    }

    // An li (or dd, dt) closes the open one of its kind unless a special element other than
    // address, div and p lies between.
    void closeListItem(std::initializer_list<std::string_view> names)
    {
        for (std::size_t index = m_stack.size(); index-- > 0;) {
            const Open &element = m_stack[index];
            if (element.space == Space::html && std::find(names.begin(), names.end(), element.name) != names.end()) {
                popTo(index);
                return;
            }
            // In a nested list the inner ul is special and ends the search, so its first li leaves
            // the outer li open.
            if (isSpecial(element) && element.name != "address" && element.name != "div" && element.name != "p")
                return;
        }
    }

    void closeTablePart(std::initializer_list<std::string_view> names)
    {
        // Looks no further than the nearest table, so a row of an inner table closes nothing
        // outside it. With table, tr and td open, a new tr pops the td and the old tr.
        for (std::size_t index = m_stack.size(); index-- > 0;) {
            const Open &element = m_stack[index];
            if (element.name == "table" || element.name == "template" || element.name == "html"
                || element.space != Space::html)
                return;
            if (std::find(names.begin(), names.end(), element.name) != names.end()) {
                popTo(index);
                return;
            }
        }
    }

    // The tokenizer's script states: "<!--" escapes the text, and a "<script" inside the
    // escaped text makes the next "</script" part of the text.
    void skipScript()
    {
        // The name has to end here: "</scripts" does not close a script.
        const auto endsName = [this](std::size_t at) {
            return at >= m_text.size() || isSpace(m_text[at]) || m_text[at] == '/' || m_text[at] == '>';
        };
        const auto startsWithScript = [this](std::size_t at) {
            if (at + 6 > m_text.size())
                return false;
            for (std::size_t i = 0; i < 6; ++i) {
                if (lower(m_text[at + i]) != "script"[i])
                    return false;
            }
            return true;
        };
        // In "<!-- <script> </script> --> </script>" the states run from data to escaped,
        // doubleEscaped, back to escaped at the first end tag and to data at the arrow, so only
        // the last end tag ends the element.
        enum { data, escaped, doubleEscaped } state = data;
        std::size_t at = m_at;
        while (at < m_text.size()) {
            const std::string_view rest = m_text.substr(at);
            if (state == data && rest.starts_with("<!--")) {
                state = escaped;
                at += 4;
            } else if (state != data && rest.starts_with("-->")) {
                state = data;
                at += 3;
            } else if (rest.starts_with("</") && startsWithScript(at + 2) && endsName(at + 8)) {
                if (state == doubleEscaped) {
                    state = escaped;
                    at += 8;
                    continue;
                }
                // Stays on the "</", so that the end tag is still to be read.
                m_at = at;
                return;
            } else if (state == escaped && rest.starts_with("<") && startsWithScript(at + 1) && endsName(at + 7)) {
                state = doubleEscaped;
                at += 7;
            } else {
                ++at;
            }
        }
        m_at = m_text.size();
    }

    // Moves m_at to the first end tag of this name in any letter case, or to the end of the text
    // when there is none. `name` must be in lower case. "</titles>" does not end a title, because
    // the name has to be followed by a space, "/", ">" or the end of the text.
    void skipRawText(std::string_view name)
    {
        for (std::size_t at = m_at; (at = m_text.find("</", at)) != std::string_view::npos; at += 2) {
            std::size_t i = 0;
            while (i < name.size() && at + 2 + i < m_text.size() && lower(m_text[at + 2 + i]) == name[i])
                ++i;
            const std::size_t after = at + 2 + i;
            if (i == name.size()
                && (after >= m_text.size() || isSpace(m_text[after]) || m_text[after] == '/' || m_text[after] == '>')) {
                m_at = at;
                return;
            }
        }
        m_at = m_text.size();
    }

    int addFormatting(const Tag &tag)
    {
        // At most three equal entries after the last marker: the oldest goes.
        int equal = 0;
        std::size_t oldest = 0;
        // Runs backwards to the last marker, so the match seen last is the oldest.
        for (std::size_t index = m_formatting.size(); index-- > 0 && m_formatting[index].id != 0;) {
            if (m_formatting[index].name == tag.name && m_formatting[index].attributes == tag.attributes) {
                ++equal;
                oldest = index;
            }
        }
        // With three equal entries one goes and the new one comes, so three remain. The element of
        // the dropped entry stays on the stack, but it cannot be opened again once it closes.
        if (equal >= 3)
            m_formatting.erase(m_formatting.begin() + std::ptrdiff_t(oldest));
        m_formatting.push_back({ ++m_lastFormattingId, tag.name, tag.attributes, true, tag.attributeCount });
        // Entries whose elements a block has closed stay in the list, so it can outgrow the stack
        // and needs a bound of its own.
        if (m_formatting.size() > std::size_t(m_limits.maxDepth) * 2)
            m_problem = QStringLiteral("more than %1 open formatting elements").arg(m_limits.maxDepth * 2);
        return m_lastFormattingId;
    }

    // The formatting elements that a block closed are opened again before the next content.
    void reconstructFormatting()
    {
        // Goes back over the closed entries at the end of the list, down to a marker or an open
        // one, and then opens them from the oldest on: with b open and i and u closed, i comes
        // first and then u.
        std::size_t first = m_formatting.size();
        while (first > 0 && m_formatting[first - 1].id != 0 && !m_formatting[first - 1].open)
            --first;
        for (std::size_t index = first; index < m_formatting.size() && !m_problem; ++index) {
            Formatting &entry = m_formatting[index];
            entry.open = true;
            // The parser makes a copy of the element, attributes included.
            chargeElement(entry.attributeCount);
            // The copy keeps the entry's id, so closing it marks the same entry as closed again.
            push({ entry.name, Space::html, false, entry.id });
        }
    }

    // A new a (or nobr) ends an open one first.
    void restartFormatting(std::string_view name)
    {
        // Stops at the last marker, so a link around a table is left alone by one inside a cell.
        for (std::size_t index = m_formatting.size(); index-- > 0 && m_formatting[index].id != 0;) {
            if (m_formatting[index].name == name) {
                endFormatting(name);
                return;
            }
        }
    }

    // The adoption agency: with only phrasing content inside, the element simply closes; with
    // a block inside, the tree is rearranged and as many elements stay open as before.
    void endFormatting(std::string_view name)
    {
        for (std::size_t index = m_stack.size(); index-- > 0;) {
            const Open &element = m_stack[index];
            if (element.space == Space::html && element.name == name) {
                const bool blockInside = std::any_of(m_stack.begin() + std::ptrdiff_t(index) + 1, m_stack.end(),
                    [](const Open &above) { return isSpecial(above); });
                if (!blockInside) {
                    // The id is read before popTo(), which destroys what `element` refers to.
                    const int id = element.formatting;
                    popTo(index);
                    // pop() has only marked the entry as closed, and it would be opened again.
                    // Entries of elements above it do stay: after "<b><i></b>x" only the i is open
                    // around the x.
                    std::erase_if(
                        m_formatting, [id](const Formatting &entry) { return entry.id != 0 && entry.id == id; });
                }
                return;
            }
            if (element.space == Space::html && isOneOf(element.name, scopeBoundaries))
                return;
        }
    }

    void push(Open element)
    {
        m_stack.push_back(std::move(element));
        // Exactly maxDepth elements are allowed. The problem is only noted here; the walk stops
        // when control is back in run().
        if (m_stack.size() > std::size_t(m_limits.maxDepth))
            m_problem = QStringLiteral("elements nested deeper than %1 levels").arg(m_limits.maxDepth);
    }

    void pop()
    {
        // Keeps the list of formatting elements in step with the stack, which must not be empty. A
        // formatting element leaves its entry behind as closed; a marker element takes all entries
        // back to its marker along, so a b left open in a table cell does not go on after the
        // cell.
        const Open &element = m_stack.back();
        if (element.formatting > 0) {
            for (auto entry = m_formatting.rbegin(); entry != m_formatting.rend(); ++entry) {
                if (entry->id == element.formatting) {
                    entry->open = false;
                    break;
                }
            }
        } else if (element.space == Space::html && isOneOf(element.name, markerElements)) {
            while (!m_formatting.empty()) {
                const bool marker = m_formatting.back().id == 0;
                m_formatting.pop_back();
                if (marker)
                    break;
            }
        }
        m_stack.pop_back();
    }

    void popTo(std::size_t index)
    {
        // The element at `index` goes too. They go one at a time through pop(), because cutting
        // the stack short would leave their formatting entries marked as open.
        while (m_stack.size() > index)
            pop();
    }

    // Adds what the parser needs at least for one element to the estimate, and refuses the
    // markup once that alone is beyond what the parse may use.
    void chargeElement(int attributeCount)
    {
        // A text of 1000 bytes whose only tag has three attributes stands at 1000 + 192 + 480 =
        // 1672.
        m_leastWorkBytes += leastBytesPerElement + leastBytesPerAttribute * attributeCount;
        if (m_leastWorkBytes > m_maxWorkBytes)
            m_problem = QStringLiteral("the markup needs more than %1 bytes to parse").arg(m_maxWorkBytes);
    }

    // The text and the limits have to be declared before the two byte counts: members are
    // initialised in the order of their declaration, and the counts are worked out from them.
    std::string_view m_text;
    const ParseLimits &m_limits;
    qsizetype m_maxWorkBytes = m_limits.workBytesFor(qsizetype(m_text.size()));
    // The text is copied once at least.
    qsizetype m_leastWorkBytes = qsizetype(m_text.size());
    bool m_fragment;
    // A whole document without a document type before its first tag is read in quirks mode.
    bool m_quirks;
    // Set by start tags only; an end tag before the document type does not count.
    bool m_sawTag = false;
    std::size_t m_at = 0;
    std::vector<Open> m_stack;
    std::vector<Formatting> m_formatting;
    int m_lastFormattingId = 0;
    std::optional<QString> m_problem;
};

} // namespace

std::optional<QString> shapeProblem(QByteArrayView utf8, const ParseLimits &limits, bool fragment)
{
    // The result owns its text, so `utf8` and `limits` are needed for the call only. Empty text
    // gives no problem.
    return Shape(utf8, limits, fragment).run();
}

} // namespace html::detail
