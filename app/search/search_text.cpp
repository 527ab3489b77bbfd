/*
 * Cuts text into words, folds each into one or two spellings and finds where a query word begins
 * one of them. The reader stores, beside each folded character, the position in the source text
 * where its letter ends, so that a match counted in folded characters can be turned back into a
 * range of the original. Queries and texts pass through the same reader and therefore fold alike.
 * Each call of next() overwrites the buffers, so views of a word must be used or copied before it.
 */
#include "search_text.h"

#include <QChar>

#include <algorithm>

namespace {

// A separator ends a word, a joiner is skipped without ending it, a mark belongs to the letter
// before it, and a word character is folded and kept.
enum class CharacterKind { separator, joiner, mark, word };

constexpr char32_t combiningDiaeresis = 0x0308;

CharacterKind kindOf(char32_t codePoint)
{
    if (codePoint < 0x80) {
        const auto c = static_cast<char>(codePoint);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return CharacterKind::word;
        return c == '\'' ? CharacterKind::joiner : CharacterKind::separator;
    }
    // Apostrophes keep "Peter’s" one word; soft hyphens and joiners are invisible.
    if (codePoint == 0x2019 || codePoint == 0x02BC || codePoint == 0x00AD)
        return CharacterKind::joiner;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Format:
        return CharacterKind::joiner;
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return CharacterKind::mark;
    default:
        return QChar::isLetterOrNumber(codePoint) ? CharacterKind::word : CharacterKind::separator;
    }
}

// Lower case is enough, since m_lastBase is set after case folding.
bool isUmlautVowel(char16_t c)
{
    return c == u'a' || c == u'o' || c == u'u';
}

// The view borrows the string's buffer, so the string must outlive it unchanged.
std::u16string_view viewOf(const QString &text)
{
    return { reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()) };
}

QString stringOf(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar *>(text.data()), static_cast<qsizetype>(text.size()));
}

} // namespace

bool SearchWordReader::next()
{
    m_plain.clear();
    m_expanded.clear();
    m_plainEnds.clear();
    m_expandedEnds.clear();
    m_hasUmlaut = false;
    m_lastBase = 0;
    const qsizetype size = m_text.size();
    while (m_position < size) {
        const qsizetype at = m_position;
        char32_t codePoint = m_text[at].unicode();
        qsizetype after = at + 1;
        if (QChar::isHighSurrogate(codePoint) && after < size && m_text[after].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(m_text[at], m_text[after]);
            ++after;
        }
        // Moved on before the character is judged, so the separator that ends a word is used up
        // and the next call starts behind it.
        m_position = after;
        switch (kindOf(codePoint)) {
        case CharacterKind::separator:
            if (!m_plain.empty())
                return true;
            break;
        case CharacterKind::joiner:
            break;
        case CharacterKind::mark:
            if (m_plain.empty())
                break;
            // "u" followed by a combining diaeresis is an umlaut written in two characters.
            if (codePoint == combiningDiaeresis && isUmlautVowel(m_lastBase)) {
                // The vowel is already in both forms and only the expanded one gains the "e": "u"
                // with U+0308 gives "u" and "ue".
                m_expanded.push_back(u'e');
                m_expandedEnds.push_back(after);
                m_hasUmlaut = true;
                // Cleared so that a second diaeresis adds no further "e".
                m_lastBase = 0;
            }
            extendLastCharacter(after);
            break;
        case CharacterKind::word:
            if (m_plain.empty())
                m_start = at;
            // Noted before folding, because one letter can give several folded characters and a
            // mark behind it must move the end of them all.
            m_lastPlainStart = m_plain.size();
            m_lastExpandedStart = m_expanded.size();
            m_lastBase = 0;
            appendFolded(codePoint, after, 0);
            break;
        }
    }
    // The text may end without a separator: the word gathered so far still counts, and the call
    // after it gives false.
    return !m_plain.empty();
}

// Text and ends grow together, so that plainEnd() and expandedEnd() can look up any matched
// length.
void SearchWordReader::append(char16_t plain, char16_t expanded, qsizetype end)
{
    m_plain.push_back(plain);
    m_plainEnds.push_back(end);
    m_expanded.push_back(expanded);
    m_expandedEnds.push_back(end);
}

// An "e" at 4 with a combining accent at 5 first ends at 5 and then at 6, so a matched range takes
// in the accent.
void SearchWordReader::extendLastCharacter(qsizetype end)
{
    std::fill(m_plainEnds.begin() + static_cast<std::ptrdiff_t>(m_lastPlainStart), m_plainEnds.end(), end);
    std::fill(m_expandedEnds.begin() + static_cast<std::ptrdiff_t>(m_lastExpandedStart), m_expandedEnds.end(), end);
}

void SearchWordReader::appendFolded(char32_t codePoint, qsizetype end, int depth)
{
    if (codePoint < 0x80) {
        auto c = static_cast<char16_t>(codePoint);
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + (u'a' - u'A'));
        append(c, c, end);
        m_lastBase = c;
        return;
    }
    // One letter becomes two expanded characters with the same end: "ü" at 0 gives "u" with end 1
    // and "ue" with ends 1 and 1.
    const auto umlaut = [&](char16_t vowel) {
        m_plain.push_back(vowel);
        m_plainEnds.push_back(end);
        m_expanded.push_back(vowel);
        m_expanded.push_back(u'e');
        m_expandedEnds.push_back(end);
        m_expandedEnds.push_back(end);
        m_hasUmlaut = true;
    };
    const auto letters = [&](std::u16string_view folded) {
        for (const char16_t c : folded)
            append(c, c, end);
    };
    // These come before decomposition: "ä" would fall apart into "a" and a mark and lose its "ae"
    // form, while "ø", "ł" and "ß" have no decomposition.
    switch (codePoint) {
    case 0x00DF: // ß
    case 0x1E9E: // ẞ
        return letters(u"ss");
    case 0x00E4: // ä
    case 0x00C4:
        return umlaut(u'a');
    case 0x00F6: // ö
    case 0x00D6:
    case 0x00F8: // ø, written "oe" as well
    case 0x00D8:
        return umlaut(u'o');
    case 0x00FC: // ü
    case 0x00DC:
        return umlaut(u'u');
    case 0x00E6: // æ
    case 0x00C6:
        return letters(u"ae");
    case 0x0153: // œ
    case 0x0152:
        return letters(u"oe");
    case 0x0111: // đ
    case 0x0110:
    case 0x00F0: // ð
    case 0x00D0:
        return letters(u"d");
    case 0x0142: // ł
    case 0x0141:
        return letters(u"l");
    case 0x00FE: // þ
    case 0x00DE:
        return letters(u"th");
    case 0x0131: // dotless i
        return letters(u"i");
    default:
        break;
    }
    // Letters with accents, ligatures and the like fold to the letters they are made of.
    const QString decomposed = depth < 4 ? QChar::decomposition(codePoint) : QString();
    if (!decomposed.isEmpty()) {
        const auto parts = decomposed.toUcs4();
        // Marks among the parts are dropped, so "é" leaves "e". The parts share the end of the
        // source letter: "ﬁ" gives "f" and "i", and a match on "f" alone covers the whole
        // ligature.
        for (const char32_t part : parts) {
            if (kindOf(part) == CharacterKind::word)
                appendFolded(part, end, depth + 1);
        }
        return;
    }
    const char32_t folded = QChar::toCaseFolded(codePoint);
    // The forms are UTF-16, so a letter beyond U+FFFF takes two units, both ending behind the
    // whole letter.
    if (QChar::requiresSurrogates(folded)) {
        append(QChar::highSurrogate(folded), QChar::highSurrogate(folded), end);
        append(QChar::lowSurrogate(folded), QChar::lowSurrogate(folded), end);
    } else {
        append(static_cast<char16_t>(folded), static_cast<char16_t>(folded), end);
    }
}

QList<SearchWord> searchWords(QStringView query)
{
    QList<SearchWord> words;
    SearchWordReader reader(query);
    while (reader.next())
        words.append(SearchWord { stringOf(reader.plain()), stringOf(reader.expanded()) });
    return words;
}

WordMatch matchWordStart(const SearchWordReader &textWord, const SearchWord &queryWord)
{
    WordMatch best;
    const auto consider = [&](std::u16string_view form, bool expandedForm) {
        if (form.empty())
            return;
        for (const QString *queryForm : { &queryWord.plain, &queryWord.expanded }) {
            const std::u16string_view prefix = viewOf(*queryForm);
            // Only a longer prefix replaces the best, so the plain form wins a tie. For the text
            // "Brücke" and the query "brü", plain matches "bru" with 3, then expanded matches
            // "brue" with 4 and is kept.
            if (!prefix.empty() && prefix.size() > best.length && form.starts_with(prefix))
                best = WordMatch { prefix.size(), expandedForm };
        }
    };
    consider(textWord.plain(), false);
    consider(textWord.expanded(), true);
    return best;
}

QList<TextRange> matchedRanges(QStringView text, const QList<SearchWord> &query)
{
    QList<TextRange> ranges;
    if (query.isEmpty())
        return ranges;
    SearchWordReader reader(text);
    while (reader.next()) {
        qsizetype end = -1;
        for (const SearchWord &word : query) {
            const WordMatch match = matchWordStart(reader, word);
            if (match.length == 0)
                continue;
            // The length counts characters of the form that matched, so the end comes from that
            // form's table. In "Die Brücke" the word starts at 4; "brü" ends at 7 and "br" at 6,
            // which gives the range [4, 7).
            end = std::max(end, match.expandedForm ? reader.expandedEnd(match.length) : reader.plainEnd(match.length));
        }
        // Without a match the end is still -1, below any start, and the word adds no range.
        if (end > reader.start())
            ranges.append(TextRange { reader.start(), end });
    }
    return ranges;
}
