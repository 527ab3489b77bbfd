#pragma once

// How search reads a text: words are runs of letters and digits, folded the way people type
// them (case and diacritics ignored, "ß" as "ss", German umlauts as the plain vowel or as
// vowel + "e"), and a query word matches the start of a word.

#include <QList>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

// Walks the words of a text one at a time, without allocating once its buffers have grown.
// Apostrophes, soft hyphens and combining marks stay inside a word; every other character
// that is no letter or digit separates words.
class SearchWordReader
{
public:
    explicit SearchWordReader(QStringView text)
        : m_text(text)
    { }

    // Moves to the next word; false at the end of the text.
    bool next();

    // Lower case, diacritics dropped, "ß" as "ss": "Brücke" → "brucke", "Straße" → "strasse".
    [[nodiscard]] std::u16string_view plain() const { return m_plain; }
    // The umlauts as vowel + "e" ("bruecke"); empty when the word has no umlaut.
    [[nodiscard]] std::u16string_view expanded() const
    {
        return m_hasUmlaut ? std::u16string_view(m_expanded) : std::u16string_view();
    }
    // Where the word starts in the text.
    [[nodiscard]] qsizetype start() const { return m_start; }
    // Where the text behind the first `length` (at least 1) folded characters ends.
    [[nodiscard]] qsizetype plainEnd(std::size_t length) const { return m_plainEnds[length - 1]; }
    [[nodiscard]] qsizetype expandedEnd(std::size_t length) const { return m_expandedEnds[length - 1]; }

private:
    void append(char16_t plain, char16_t expanded, qsizetype end);
    void appendFolded(char32_t codePoint, qsizetype end, int depth);
    void extendLastCharacter(qsizetype end);

    QStringView m_text;
    qsizetype m_position = 0;
    qsizetype m_start = 0;
    std::u16string m_plain;
    std::u16string m_expanded;
    std::vector<qsizetype> m_plainEnds;
    std::vector<qsizetype> m_expandedEnds;
    // Where the folded characters of the last letter begin, so that a combining mark behind
    // it joins its end.
    std::size_t m_lastPlainStart = 0;
    std::size_t m_lastExpandedStart = 0;
    char16_t m_lastBase = 0;
    bool m_hasUmlaut = false;
};

// One word of a query in both folded forms.
struct SearchWord
{
    QString plain;
    // Empty when the word has no umlaut.
    QString expanded;

    bool operator==(const SearchWord &) const = default;
};

// The words of a query, in order; empty for an empty query or one of only spaces and
// punctuation.
[[nodiscard]] QList<SearchWord> searchWords(QStringView query);

// Whether a query word matches the start of a text word, given both words' forms: each form
// of the text word against each form of the query word. Returns the folded length matched in
// the text word's form, 0 for no match; `expandedForm` tells which form matched.
struct WordMatch
{
    std::size_t length = 0;
    bool expandedForm = false;
};
[[nodiscard]] WordMatch matchWordStart(const SearchWordReader &textWord, const SearchWord &queryWord);

// A part of a text, [start, end) in UTF-16 code units.
struct TextRange
{
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const TextRange &) const = default;
};

// The parts of `text` that the query's words matched: for each word of the text, the part
// from its start to the end of the longest matched prefix; in text order, never overlapping.
[[nodiscard]] QList<TextRange> matchedRanges(QStringView text, const QList<SearchWord> &query);
