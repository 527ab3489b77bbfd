#pragma once

// The rules of finding a word in an open book: folding text so that case and diacritics do
// not matter, the hits of one chapter with their offsets and a line of context, the count
// shown, and which hit comes next. Pure functions, safe on any thread.

#include "book_chapters.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

// Folds one character (one UTF-16 unit, or both halves of a surrogate pair) for comparing:
// the result may be empty (a combining mark) or longer than the character ("ß" gives "ss").
// Folding a text character by character keeps every folded unit's place in the original.
using FindFolding = std::function<QString(QStringView character)>;

// Case- and diacritics-insensitive as the catalog search's plain form of a word: the letters
// a character is made of, case-folded; "ß" gives "ss", "ø" "o", "æ" "ae", "ł" "l"; combining
// marks give nothing.
[[nodiscard]] QString foldForFind(QStringView character);

// A text folded for comparing, with the place in the original text of every folded unit.
struct FoldedText
{
    QString text;
    // origin[i] is the index in the original of the character folded unit i came from;
    // empty when the folded text has the original's length and places.
    QList<qsizetype> origin;

    [[nodiscard]] qsizetype originOf(qsizetype folded) const { return origin.isEmpty() ? folded : origin[folded]; }
};
// ASCII is folded here directly; `fold` is asked for every other character.
[[nodiscard]] FoldedText foldText(QStringView text, const FindFolding &fold);
// The whole query folded the same way; white space at its ends dropped.
[[nodiscard]] QString foldQuery(const QString &query, const FindFolding &fold);

// One chapter's paragraphs as found in: their readable text and its folded form.
struct PreparedChapter
{
    QStringList texts;
    QList<FoldedText> folded;
    qsizetype characters = 0;
};
[[nodiscard]] PreparedChapter prepareChapter(const Chapter &chapter, const FindFolding &fold);

struct FindHit
{
    int chapter = 0;
    int paragraph = 0;
    // The match in the paragraph's readable text.
    qsizetype start = 0;
    qsizetype length = 0;
    // Which match of its paragraph this is, counting from 0.
    int occurrence = 0;
    // A line around the match, and the match's place in it.
    QString context;
    qsizetype contextStart = 0;
    qsizetype contextLength = 0;

    bool operator==(const FindHit &) const = default;
};

// The hits of a folded query in one chapter, in reading order, at most `limit` of them.
// Matches do not overlap; an empty query has none.
[[nodiscard]] QList<FindHit> findInChapter(
    const PreparedChapter &chapter, int chapterIndex, const QString &foldedQuery, qsizetype limit);

inline constexpr qsizetype contextBefore = 40;
inline constexpr qsizetype contextLength = 110;
// A single line of the text around [start, start + length): about `contextBefore` characters
// before the match, cut at a space where one is near, "…" where the text goes on, line and
// paragraph breaks as spaces. `contextStart` gets the match's place in the line.
[[nodiscard]] QString contextLine(const QString &text, qsizetype start, qsizetype length, qsizetype *contextStart);

// "Keine Treffer", "1 Treffer in 1 Kapitel", "12 Treffer in 4 Kapiteln", and with `more`
// (the search stopped at its limit) "Mehr als 1.000 Treffer in 4 Kapiteln".
[[nodiscard]] QString findCountText(qsizetype hits, qsizetype chapters, bool more);

// F3 / Enter (forward) and Shift+F3 / Shift+Enter (backwards) from hit `current` of `count`,
// round the ends; from no hit (-1) the first or the last. -1 when there is none.
[[nodiscard]] int steppedHit(int current, int count, bool backwards);
// The hit to go to first from a reading position: forward, the first hit at or after the
// paragraph; backwards, the last hit before it; round the ends. -1 without hits.
[[nodiscard]] int hitFromPosition(const QList<FindHit> &hits, int chapter, int paragraph, bool backwards);
