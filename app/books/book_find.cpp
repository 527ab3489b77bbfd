/*
 * Finds a reader's query in a chapter's readable text while ignoring case and accents, and maps
 * every match back to the unfolded text. A chapter is prepared first, giving each paragraph's text
 * beside its folded form, and the query goes through the same folding, so the search itself is a
 * plain substring search. Positions found in folded text are translated through the origin list
 * before they become hits with a context line. The last functions word the number of hits and
 * choose which hit to show next, wrapping at both ends.
 */
#include "book_find.h"

#include "paragraph_model.h"

#include <QLocale>

#include <algorithm>
#include <tuple>

namespace {

bool isLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n' || c == u'\r' || c == u'\t';
}

} // namespace

namespace {

// The catalog search's folding of one character: its letters without marks, in lower case.
QString foldCharacter(char32_t codePoint, int depth)
{
    // These letters have no Unicode decomposition, so the general path below would leave them as
    // they are. Both cases are listed because this switch runs before any case folding.
    switch (codePoint) {
    case 0x00DF: // ß
    case 0x1E9E: // ẞ
        return QStringLiteral("ss");
    case 0x00F8: // ø
    case 0x00D8:
        return QStringLiteral("o");
    case 0x00E6: // æ
    case 0x00C6:
        return QStringLiteral("ae");
    case 0x0153: // œ
    case 0x0152:
        return QStringLiteral("oe");
    case 0x0111: // đ
    case 0x0110:
    case 0x00F0: // ð
    case 0x00D0:
        return QStringLiteral("d");
    case 0x0142: // ł
    case 0x0141:
        return QStringLiteral("l");
    case 0x00FE: // þ
    case 0x00DE:
        return QStringLiteral("th");
    case 0x0131: // dotless i
        return QStringLiteral("i");
    default:
        break;
    }
    // Marks fold to nothing, so "e" followed by a combining acute gives "e", just as the single
    // character "é" does.
    const QChar::Category category = QChar::category(codePoint);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing)
        return {};
    // Letters with accents, ligatures and the like fold to the letters they are made of.
    const QString decomposed
        = depth < 4 && QChar::isLetterOrNumber(codePoint) ? QChar::decomposition(codePoint) : QString();
    // Each part is folded again, since it may be a capital or decompose further; the depth limit
    // of 4 bounds the recursion. Parts that are neither letters, numbers nor marks are dropped:
    // "½" becomes "12" without its fraction slash.
    if (!decomposed.isEmpty()) {
        QString folded;
        for (const char32_t part : decomposed.toUcs4()) {
            if (QChar::isLetterOrNumber(part) || QChar::isMark(part))
                folded += foldCharacter(part, depth + 1);
        }
        return folded;
    }
    return QString::fromUcs4(&codePoint, 1).toCaseFolded();
}

} // namespace

QString foldForFind(QStringView character)
{
    const QList<uint> codePoints = character.toUcs4();
    QString folded;
    for (const uint codePoint : codePoints)
        folded += foldCharacter(char32_t(codePoint), 0);
    return folded;
}

// Origin stays empty as long as folded and original indexes agree, which spares plain text the
// list. From the first character whose folding changes length, it holds one original index per
// folded code unit: "aßb" gives "assb" with origins 0, 1, 1, 2.
FoldedText foldText(QStringView text, const FindFolding &fold)
{
    FoldedText folded;
    folded.text.reserve(text.size());
    bool identity = true;
    const auto diverge = [&] {
        if (!identity)
            return;
        identity = false;
        folded.origin.reserve(text.size());
        for (qsizetype i = 0; i < folded.text.size(); ++i)
            folded.origin.append(i);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // ASCII is lower-cased here without calling fold, so a fold function passed in has no say
        // over these characters.
        if (c.unicode() < 0x80) {
            const char16_t lower
                = c.unicode() >= u'A' && c.unicode() <= u'Z' ? char16_t(c.unicode() + 32) : c.unicode();
            folded.text.append(QChar(lower));
            if (!identity)
                folded.origin.append(i);
            continue;
        }
        const qsizetype width = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString part = fold(text.mid(i, width));
        // Must run before the part is appended: diverge fills in the identity indexes for exactly
        // the units already written.
        if (part.size() != width)
            diverge();
        folded.text.append(part);
        if (!identity) {
            for (qsizetype k = 0; k < part.size(); ++k)
                folded.origin.append(part.size() == width ? i + k : i);
        }
        i += width - 1;
    }
    return folded;
}

QString foldQuery(const QString &query, const FindFolding &fold)
{
    return foldText(query.trimmed(), fold).text;
}

PreparedChapter prepareChapter(const Chapter &chapter, const FindFolding &fold)
{
    PreparedChapter prepared;
    prepared.texts.reserve(chapter.paragraphs.size());
    prepared.folded.reserve(chapter.paragraphs.size());
    for (const QString &html : chapter.paragraphs) {
        QString text = readableText(html);
        prepared.characters += text.size();
        // Folded before the text is moved away on the next line; both lists share the paragraph
        // index.
        prepared.folded.append(foldText(text, fold));
        prepared.texts.append(std::move(text));
    }
    return prepared;
}

QList<FindHit> findInChapter(
    const PreparedChapter &chapter, int chapterIndex, const QString &foldedQuery, qsizetype limit)
{
    QList<FindHit> hits;
    // An empty query matches at every position and would never advance the search below.
    if (foldedQuery.isEmpty())
        return hits;
    for (qsizetype p = 0; p < chapter.folded.size() && hits.size() < limit; ++p) {
        const FoldedText &folded = chapter.folded[p];
        const QString &text = chapter.texts[p];
        qsizetype previousEnd = 0;
        int occurrence = 0;
        for (qsizetype at = folded.text.indexOf(foldedQuery); at >= 0 && hits.size() < limit;
             at = folded.text.indexOf(foldedQuery, at + foldedQuery.size())) {
            const qsizetype start = folded.originOf(at);
            qsizetype end = folded.originOf(at + foldedQuery.size() - 1) + 1;
            // The origin may be the first half of a surrogate pair; the hit then takes in the
            // second half too.
            if (end < text.size() && text[end - 1].isHighSurrogate())
                ++end;
            // Two matches inside one expanded character ("s" twice in "ß") are one hit.
            if (start < previousEnd)
                continue;
            previousEnd = end;
            FindHit hit;
            hit.chapter = chapterIndex;
            hit.paragraph = int(p);
            hit.start = start;
            hit.length = end - start;
            hit.occurrence = occurrence++;
            hit.context = contextLine(text, start, hit.length, &hit.contextStart);
            hit.contextLength = hit.length;
            hits.append(std::move(hit));
        }
    }
    return hits;
}

QString contextLine(const QString &text, qsizetype start, qsizetype length, qsizetype *contextStart)
{
    constexpr qsizetype cutReach = 15;
    qsizetype from = std::max<qsizetype>(0, start - contextBefore);
    if (from > 0) {
        const qsizetype space = text.indexOf(u' ', from);
        // The cut moves to a word start only if a space lies close by and before the hit, so the
        // hit is never trimmed.
        if (space >= 0 && space < std::min(from + cutReach, start))
            from = space + 1;
    }
    qsizetype to = std::min(text.size(), std::max(from + contextLength, start + length));
    if (to < text.size()) {
        const qsizetype space = text.lastIndexOf(u' ', to);
        if (space > std::max(to - cutReach, start + length))
            to = space;
    }
    QString line = text.mid(from, to - from);
    // One character replaces one, so offsets into the line stay valid.
    for (QChar &c : line) {
        if (isLineBreak(c))
            c = u' ';
    }
    if (from > 0)
        line.prepend(QChar(0x2026));
    if (to < text.size())
        line.append(QChar(0x2026));
    *contextStart = start - from + (from > 0 ? 1 : 0);
    return line;
}

QString findCountText(qsizetype hits, qsizetype chapters, bool more)
{
    if (hits == 0)
        return QStringLiteral("Keine Treffer");
    const QLocale german(QLocale::German, QLocale::Germany);
    const QString inChapters = chapters == 1 ? QStringLiteral("in 1 Kapitel")
                                             : QStringLiteral("in %1 Kapiteln").arg(german.toString(chapters));
    const QString count = german.toString(hits);
    return (more ? QStringLiteral("Mehr als %1 Treffer ") : QStringLiteral("%1 Treffer ")).arg(count) + inChapters;
}

int steppedHit(int current, int count, bool backwards)
{
    if (count <= 0)
        return -1;
    // Without a valid current hit, stepping starts at the first hit, or at the last when going
    // backwards.
    if (current < 0 || current >= count)
        return backwards ? count - 1 : 0;
    // Adding count first keeps the remainder from going negative: from 0 of 5 backwards, (0 + 5 -
    // 1) % 5 is 4.
    return backwards ? (current + count - 1) % count : (current + 1) % count;
}

// Needs hits sorted by chapter, then paragraph. Forwards, a hit in the given paragraph itself
// counts; backwards, only earlier paragraphs do. With hits in (1,4), (2,0) and (2,7), position
// (2,0) gives 1 forwards and 0 backwards.
int hitFromPosition(const QList<FindHit> &hits, int chapter, int paragraph, bool backwards)
{
    if (hits.isEmpty())
        return -1;
    const auto atOrAfter
        = [&](const FindHit &hit) { return std::tie(hit.chapter, hit.paragraph) >= std::tie(chapter, paragraph); };
    const auto first = std::find_if(hits.cbegin(), hits.cend(), atOrAfter);
    if (!backwards)
        return first == hits.cend() ? 0 : int(first - hits.cbegin());
    return first == hits.cbegin() ? int(hits.size()) - 1 : int(first - hits.cbegin()) - 1;
}
