/*
 * Cuts long paragraph markup into pieces of similar layout weight and reads the plain text out of
 * such markup, both by running a MarkupCursor over it token by token. splitParagraphs asks
 * paragraphPieces for the cuts of each paragraph, builds each piece with pieceHtml and reads its
 * text with readableTextOfMarkup. A piece is a pair of offsets plus the tags that balance the part
 * between them, so it has meaning only together with the string it was cut from. Markup that the
 * cursor can't follow is not cut at all, whereas the text reader returns what it had read up to
 * that point.
 */
#include "paragraph_pieces.h"

#include "readable_text.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Offsets into the markup instead of copies: the start tag can be repeated with its attributes,
// and the end tag built from the name, at the next cut.
struct OpenElement
{
    qsizetype tagStart = 0; // where its start tag begins; the name follows the '<'
    qsizetype tagLength = 0;
    qsizetype nameLength = 0;
};

// Elements that have no end tag and so never go on the stack of open elements. The comparison is
// case-sensitive, which fits lower-case markup.
bool isVoidElement(QStringView name)
{
    static const QSet<QString> names {
        QStringLiteral("area"),
        QStringLiteral("base"),
        QStringLiteral("basefont"),
        QStringLiteral("bgsound"),
        QStringLiteral("br"),
        QStringLiteral("col"),
        QStringLiteral("embed"),
        QStringLiteral("frame"),
        QStringLiteral("hr"),
        QStringLiteral("img"),
        QStringLiteral("input"),
        QStringLiteral("keygen"),
        QStringLiteral("link"),
        QStringLiteral("meta"),
        QStringLiteral("param"),
        QStringLiteral("source"),
        QStringLiteral("track"),
        QStringLiteral("wbr"),
    };
    return names.contains(name.toString());
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

// The no-break space is left out on purpose of the cut rules: a piece does not end between two
// words that it holds together.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\f';
}

// Looks through one closing quote or bracket. For `end."` the last character is the quote and the
// one before it the full stop, so it counts; for `end.")` the one before is a quote, so it
// doesn't.
bool endsSentence(QChar last, QChar beforeLast)
{
    static const QString ends = QStringLiteral(".!?…");
    static const QString closers = QStringLiteral("\"'»«“”‘’)]");
    return ends.contains(last) || (closers.contains(last) && ends.contains(beforeLast));
}

// A piece may start at any character but the second half of a surrogate pair or a mark that
// belongs to the character before it.
bool mayStartPiece(const QString &html, qsizetype position)
{
    // A cut at either end of the markup would make an empty piece.
    if (position <= 0 || position >= html.size())
        return false;
    const QChar c = html[position];
    if (c.isLowSurrogate())
        return false;
    const QChar::Category category = c.category();
    return category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
        && category != QChar::Mark_Enclosing;
}

// The character a reference names ("amp", "#233", "#x1F600"), or nothing for a name not
// among those the HTML serializer writes, which is then read as it stands.
QString decodedReference(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "#x1F600" is read from its third character in base 16, "#233" from its second in base
        // 10.
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                  : name.mid(1).toUInt(&ok, 10);
        // Zero, surrogates and numbers past the Unicode range give the replacement character and
        // not an empty string, because callers take an empty string to mean an unknown name.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar::ReplacementCharacter);
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    }
    static const QList<std::pair<QString, QChar>> named {
        { QStringLiteral("amp"), u'&' },
        { QStringLiteral("lt"), u'<' },
        { QStringLiteral("gt"), u'>' },
        { QStringLiteral("quot"), u'"' },
        { QStringLiteral("apos"), u'\'' },
        { QStringLiteral("nbsp"), QChar(0xA0) },
    };
    for (const auto &[reference, character] : named) {
        if (name == reference)
            return QString(character);
    }
    return {};
}

// The value of an attribute of a start tag, its references decoded; empty when it has none.
QString attributeValue(QStringView tag, QStringView name)
{
    qsizetype at = 1;
    while (at < tag.size() && isNameCharacter(tag[at]))
        ++at;
    while (at < tag.size()) {
        while (at < tag.size() && (tag[at].isSpace() || tag[at] == u'/'))
            ++at;
        const qsizetype nameStart = at;
        while (at < tag.size() && isNameCharacter(tag[at]))
            ++at;
        // No name where one should begin, as at the closing '>', ends the search.
        if (at == nameStart)
            return {};
        const QStringView attribute = tag.mid(nameStart, at - nameStart);
        QStringView value;
        if (at < tag.size() && tag[at] == u'=') {
            ++at;
            const QChar quote = at < tag.size() ? tag[at] : QChar();
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = tag.indexOf(quote, at + 1);
                if (close < 0)
                    return {};
                value = tag.mid(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const qsizetype valueStart = at;
                while (at < tag.size() && !tag[at].isSpace() && tag[at] != u'>')
                    ++at;
                value = tag.mid(valueStart, at - valueStart);
            }
        }
        if (attribute == name) {
            QString decoded;
            for (qsizetype i = 0; i < value.size(); ++i) {
                // For `a &amp; b` the text between '&' and ';' is decoded and `i` jumps to the
                // ';'. With an unknown name only the '&' is copied here, and the following rounds
                // copy the rest as it stands.
                const qsizetype end = value[i] == u'&' ? value.indexOf(u';', i) : -1;
                const QString character = end > i ? decodedReference(value.mid(i + 1, end - i - 1)) : QString();
                if (character.isEmpty()) {
                    decoded += value[i];
                } else {
                    decoded += character;
                    i = end;
                }
            }
            return decoded;
        }
    }
    return {};
}

// Reads markup in the form the HTML serializer writes, one token at a time: a character of
// text (a character reference counts as one), a tag, a comment.
class MarkupCursor
{
public:
    // `other` is a comment. `end` and `malformed` leave the position where it was, so a loop that
    // doesn't stop on them would run for ever.
    enum class Token { text, startTag, endTag, other, end, malformed };

    // `open` must be the elements open at `position`, outermost first, with offsets into this same
    // `html`; otherwise the first end tag would look malformed. The string is held by reference
    // and has to outlive the cursor.
    MarkupCursor(const QString &html, qsizetype position, QList<OpenElement> open)
        : m_html(html)
        , m_position(position)
        , m_open(std::move(open))
    { }

    [[nodiscard]] qsizetype position() const { return m_position; }
    [[nodiscard]] const QList<OpenElement> &open() const { return m_open; }
    // Of the last token: the element's name and its tag, or the text, a character reference
    // decoded.
    [[nodiscard]] QStringView name() const { return m_name; }
    // The views stay as they were when a token of another kind comes: after an end tag, tag() is
    // still the last start tag. text() may point into m_buffer, which the next character reference
    // overwrites.
    [[nodiscard]] QStringView tag() const { return m_tag; }
    [[nodiscard]] QStringView text() const { return m_text; }

    Token next()
    {
        if (m_position >= m_html.size())
            return Token::end;
        const QChar c = m_html[m_position];
        if (c == u'&')
            return reference();
        if (c != u'<') {
            m_text = QStringView(m_html).mid(m_position, 1);
            ++m_position;
            return Token::text;
        }
        const QStringView rest = QStringView(m_html).mid(m_position);
        if (rest.startsWith(u"</"))
            return endTag();
        if (rest.startsWith(u"<!--")) {
            const qsizetype close = m_html.indexOf(u"-->", m_position + 4);
            if (close < 0)
                return Token::malformed;
            m_position = close + 3;
            return Token::other;
        }
        if (rest.size() > 1 && rest[1].isLetter())
            return startTag();
        return Token::malformed;
    }

private:
    Token reference()
    {
        // At most "&thetasym;" or "&#x10FFFF;"; a lone ampersand is a character of its own.
        qsizetype end = m_position + 1;
        while (end < m_html.size() && end - m_position <= 10 && (m_html[end].isLetterOrNumber() || m_html[end] == u'#'))
            ++end;
        if (end < m_html.size() && m_html[end] == u';' && end > m_position + 1) {
            m_buffer = decodedReference(QStringView(m_html).mid(m_position + 1, end - m_position - 1));
            // An unknown reference is still one token, but its text is the whole of it, such as
            // `&thetasym;`, so text() can be longer than one character.
            m_text = m_buffer.isEmpty() ? QStringView(m_html).mid(m_position, end + 1 - m_position)
                                        : QStringView(m_buffer);
            m_position = end + 1;
        } else {
            m_text = QStringView(m_html).mid(m_position, 1);
            ++m_position;
        }
        return Token::text;
    }

    qsizetype nameEnd(qsizetype from) const
    {
        while (from < m_html.size() && isNameCharacter(m_html[from]))
            ++from;
        return from;
    }

    Token endTag()
    {
        const qsizetype nameStart = m_position + 2;
        const qsizetype end = nameEnd(nameStart);
        // An end tag has to be just `</name>`, without spaces, and something must be open for it
        // to close.
        if (end >= m_html.size() || m_html[end] != u'>' || m_open.isEmpty())
            return Token::malformed;
        m_name = QStringView(m_html).mid(nameStart, end - nameStart);
        const OpenElement &top = m_open.last();
        // Only the innermost element may be closed, so overlapping tags such as `<b><i></b>` count
        // as malformed. The stack therefore describes the nesting exactly at every position
        // reached.
        if (QStringView(m_html).mid(top.tagStart + 1, top.nameLength) != m_name)
            return Token::malformed;
        m_open.removeLast();
        m_position = end + 1;
        return Token::endTag;
    }

    Token startTag()
    {
        const qsizetype nameStart = m_position + 1;
        const qsizetype nameStop = nameEnd(nameStart);
        qsizetype end = nameStop;
        // Quoted values are jumped over as a whole, because a '>' may stand inside one, as in
        // `alt="a > b"`.
        while (end < m_html.size() && m_html[end] != u'>') {
            if (m_html[end] == u'"' || m_html[end] == u'\'') {
                end = m_html.indexOf(m_html[end], end + 1);
                if (end < 0)
                    return Token::malformed;
            }
            ++end;
        }
        if (end >= m_html.size())
            return Token::malformed;
        m_name = QStringView(m_html).mid(nameStart, nameStop - nameStart);
        m_tag = QStringView(m_html).mid(m_position, end + 1 - m_position);
        // Void and self-closed elements have nothing to close later, and on the stack they would
        // make the next end tag fail to match.
        if (!isVoidElement(m_name) && m_html[end - 1] != u'/')
            m_open.append({ m_position, end + 1 - m_position, nameStop - nameStart });
        m_position = end + 1;
        return Token::startTag;
    }

    const QString &m_html;
    qsizetype m_position;
    QList<OpenElement> m_open;
    QStringView m_name;
    QStringView m_tag;
    QStringView m_text;
    QString m_buffer;
};

QString openingTags(const QString &html, const QList<OpenElement> &open)
{
    QString tags;
    for (const OpenElement &element : open)
        tags += QStringView(html).mid(element.tagStart, element.tagLength);
    return tags;
}

// Goes through the stack backwards: with `<p><b>` open it gives `</b></p>`, the mirror image of
// what openingTags gives for the next piece.
QString closingTags(const QString &html, const QList<OpenElement> &open)
{
    QString tags;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        tags += u"</";
        tags += QStringView(html).mid(it->tagStart + 1, it->nameLength);
        tags += u'>';
    }
    return tags;
}

// Where a piece may end, by preference: anywhere, beside a word or picture, after a sentence,
// where a line ends anyway.
enum Rank { anywhere, betweenWords, afterSentence, lineEnd, rankCount };

// A place where the current piece could end. A negative position means none has been found for
// that rank since the last cut.
struct Candidate
{
    qsizetype position = -1;
    qsizetype weight = 0; // of the piece if it ended here
    bool insideBlock = true;
};

} // namespace

// Goes through the markup once, remembering the latest good place of each rank, and cuts at the
// best of them as soon as the piece has its full weight. Checks on the total weight and on a short
// last piece come after the walk, since they need weights that are known only then.
QList<ParagraphPiece> paragraphPieces(const QString &html, qsizetype pieceWeight)
{
    // Nothing weighs more than its markup's length.
    if (pieceWeight <= 0 || html.size() <= 2 * pieceWeight)
        return {};

    QList<ParagraphPiece> pieces { ParagraphPiece {} };
    // One entry behind `pieces` during the walk: the weight of the piece in progress is added
    // after the loop.
    QList<qsizetype> weights;
    qsizetype cutAt = 0;
    QList<OpenElement> openAtCut;
    qsizetype weight = 0; // since the last cut
    std::array<Candidate, rankCount> best {};
    QChar last;
    QChar beforeLast;

    // A later place replaces an earlier one of the same rank, so pieces come out as full as they
    // can. Places before half the weight (4096 of 8192) are ignored, or an early sentence end
    // would win over later places and leave a tiny piece.
    const auto offer = [&](qsizetype position, Rank rank, bool insideBlock = true) {
        if (position > cutAt && weight >= pieceWeight / 2)
            best[rank] = { position, weight, insideBlock };
    };
    const auto cut = [&](const Candidate &at) {
        // The elements open there: read again from the last cut, whose open elements are known.
        MarkupCursor replay(html, cutAt, openAtCut);
        // The main cursor is usually past the place chosen by now, and its stack no longer tells
        // what was open there. The replay stops exactly on the place, since each place offered was
        // a token boundary.
        while (replay.position() < at.position)
            replay.next();
        pieces.last().end = at.position;
        pieces.last().closing = closingTags(html, replay.open());
        pieces.last().joinsNext = at.insideBlock;
        weights.append(at.weight);
        pieces.append({ .start = at.position, .end = 0, .opening = openingTags(html, replay.open()), .closing = {} });
        cutAt = at.position;
        openAtCut = replay.open();
        // What was read after the cut already belongs to the new piece: with the cursor at weight
        // 8192 and a cut at 6000, the new piece starts with 2192.
        weight -= at.weight;
        // The other places go as well, because their weights were counted from the old cut.
        best = {};
    };

    // What came before the place looked at, and what follows it.
    MarkupCursor::Token previous = MarkupCursor::Token::startTag;
    QString previousName;
    bool afterSpace = false;
    bool afterSentenceEnd = false;
    MarkupCursor cursor(html, 0, {});
    for (;;) {
        const qsizetype before = cursor.position();
        const MarkupCursor::Token token = cursor.next();
        if (token == MarkupCursor::Token::end)
            break;
        if (token == MarkupCursor::Token::malformed)
            return {};
        // After a text or comment token this is still the name of an earlier tag, so each use
        // below looks at the kind of token first.
        const QStringView name = cursor.name();

        // A piece ends neither right after a start tag nor right before an end tag, which would
        // leave an empty element (an empty line) behind.
        const bool previousOpened = previous == MarkupCursor::Token::startTag && !isVoidElement(previousName);
        if (!previousOpened && token != MarkupCursor::Token::endTag
            && (token != MarkupCursor::Token::text || mayStartPiece(html, before))) {
            const bool previousBlock = (previous == MarkupCursor::Token::endTag && isBlockElement(previousName))
                || (previous == MarkupCursor::Token::startTag && isBlockElement(previousName));
            // A line break ends the line after it, not before.
            const bool blockFollows = token == MarkupCursor::Token::startTag && isBlockElement(name) && name != u"br";
            const bool pictureBeside = (previous == MarkupCursor::Token::startTag && previousName == u"img")
                || (token == MarkupCursor::Token::startTag && name == u"img");
            if (previousBlock || blockFollows)
                offer(before, lineEnd, !blockFollows && previousName == u"br");
            else if (afterSpace)
                offer(before, afterSentenceEnd ? afterSentence : betweenWords);
            else if (pictureBeside)
                offer(before, betweenWords);
            else
                offer(before, anywhere);
            if (weight >= pieceWeight) {
                // Searched from the highest rank down, so a sentence end at weight 5000 beats a
                // gap between words at 8190. A place of rank `anywhere` is taken only if nothing
                // better came up in the second half of the piece.
                const auto chosen = std::find_if(
                    best.crbegin(), best.crend(), [](const Candidate &candidate) { return candidate.position >= 0; });
                if (chosen != best.crend())
                    cut(*chosen);
            }
        }

        switch (token) {
        case MarkupCursor::Token::text: {
            ++weight;
            const QChar c = cursor.text().front();
            if (isSpace(c)) {
                // Decided at the first space of a run and kept for the rest of it, so a cut after
                // several spaces still counts as a sentence end.
                if (!afterSpace)
                    afterSentenceEnd = endsSentence(last, beforeLast);
                afterSpace = true;
            } else {
                afterSpace = false;
                beforeLast = last;
                last = c;
            }
            break;
        }
        case MarkupCursor::Token::startTag:
            // A picture tag of 3200 characters weighs 1 + 100 = 101.
            weight += 1 + (cursor.position() - before) / 32;
            afterSpace = false;
            break;
        case MarkupCursor::Token::endTag:
            ++weight;
            break;
        case MarkupCursor::Token::other:
        case MarkupCursor::Token::end:
        case MarkupCursor::Token::malformed:
            break;
        }
        // Comments leave no trace in what came before. Text changes only the kind and leaves the
        // name, which is why `previousName` is read together with `previous` where it matters.
        if (token != MarkupCursor::Token::other && token != MarkupCursor::Token::text) {
            previous = token;
            previousName = name.toString();
        } else if (token == MarkupCursor::Token::text) {
            previous = token;
        }
    }
    // An element left open means the markup isn't balanced, and the closing tags of the pieces
    // would not fit it.
    if (!cursor.open().isEmpty())
        return {};
    pieces.last().end = html.size();
    weights.append(weight);

    qsizetype total = 0;
    for (const qsizetype pieceWeightOf : std::as_const(weights))
        total += pieceWeightOf;
    // The check at the top used the length of the markup. A paragraph with a long picture tag can
    // pass that and still weigh little, and then it is laid out whole.
    if (total <= 2 * pieceWeight)
        return {};
    // A short last piece joins the one before it.
    if (pieces.size() > 1 && weights.last() < pieceWeight / 2) {
        // The piece before now runs to the end of the markup, where nothing is open, so it needs
        // no closing tags and has no next piece to join. With the default weight this happens
        // below 4096.
        pieces.removeLast();
        pieces.last().end = html.size();
        pieces.last().closing.clear();
        pieces.last().joinsNext = false;
    }
    if (pieces.size() < 2)
        return {};
    return pieces;
}

// `piece` must come from this very `html`, as its offsets are used unchecked. An element that is
// cut through appears in both pieces, with the attributes of its start tag repeated.
QString pieceHtml(const QString &html, const ParagraphPiece &piece)
{
    QString markup;
    markup.reserve(piece.opening.size() + piece.end - piece.start + piece.closing.size());
    markup += piece.opening;
    markup += QStringView(html).mid(piece.start, piece.end - piece.start);
    markup += piece.closing;
    return markup;
}

// Feeds the builder token by token. Malformed markup ends the reading without an error, and the
// text gathered until then is returned.
QString readableTextOfMarkup(const QString &html)
{
    ReadableTextBuilder text;
    MarkupCursor cursor(html, 0, {});
    for (;;) {
        switch (cursor.next()) {
        case MarkupCursor::Token::end:
        case MarkupCursor::Token::malformed:
            return text.take();
        case MarkupCursor::Token::text:
            text.addText(cursor.text());
            break;
        // Blocks break the line at their start and at their end, so text standing next to a block
        // without a tag of its own is kept apart from it too.
        case MarkupCursor::Token::startTag:
            if (isBlockElement(cursor.name()))
                text.breakLine();
            if (cursor.name() == u"img")
                text.addPicture(attributeValue(cursor.tag(), u"alt"));
            break;
        case MarkupCursor::Token::endTag:
            if (isBlockElement(cursor.name()))
                text.breakLine();
            break;
        case MarkupCursor::Token::other:
            break;
        }
    }
}

// Paragraphs that stay whole get no entry, so an entry's `paragraph` can't be taken from its place
// in the result. Entries come out in ascending order, which ParagraphModel::setParagraphs relies
// on.
QList<SplitParagraph> splitParagraphs(const QStringList &paragraphs, qsizetype pieceWeight)
{
    QList<SplitParagraph> split;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        QList<ParagraphPiece> pieces = paragraphPieces(paragraphs[index], pieceWeight);
        if (pieces.isEmpty())
            continue;
        QStringList texts;
        texts.reserve(pieces.size());
        // The texts are read from the finished piece markup, with the repeated tags around it, and
        // before `pieces` is moved into the result.
        for (const ParagraphPiece &piece : std::as_const(pieces))
            texts.append(readableTextOfMarkup(pieceHtml(paragraphs[index], piece)));
        split.append({ .paragraph = int(index), .pieces = std::move(pieces), .pieceTexts = std::move(texts) });
    }
    return split;
}
