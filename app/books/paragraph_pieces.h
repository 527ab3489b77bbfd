#pragma once

// Long paragraphs cut into pieces for the reader's layout. Qt's text layout takes time that
// grows with a block's length, and with the square of a run of letters that has no place to
// break, so the reader lays out a long paragraph one piece at a time, and only the pieces
// near what it shows. The paragraph stays one for the reading position; screen readers read
// each piece the list shows, and each character in one piece only.

#include <QList>
#include <QString>
#include <QStringList>

// The layout weight of a piece: one for each character of text, and for each tag one plus a
// 32nd of its length, so that a picture's data counts too.
inline constexpr qsizetype defaultPieceWeight = 8192;

// One piece of a paragraph's markup: the markup from `start` to `end`, inside the elements
// that are open there.
struct ParagraphPiece
{
    qsizetype start = 0;
    qsizetype end = 0;
    QString opening; // the start tags of the elements open at `start`, outermost first
    QString closing; // the end tags of the elements open at `end`, innermost first
    // Whether it is cut inside a block (a paragraph, a list item) whose lines go on at the
    // start of the next piece, rather than between blocks.
    bool joinsNext = false;

    bool operator==(const ParagraphPiece &) const = default;
};

// A paragraph of a chapter that the reader lays out in pieces.
struct SplitParagraph
{
    int paragraph = 0; // its index in the chapter
    QList<ParagraphPiece> pieces; // two or more, in order, together the whole markup
    // What screen readers read out of each piece, in order: together the paragraph's text.
    QStringList pieceTexts;

    bool operator==(const SplitParagraph &) const = default;
};

// The pieces a paragraph is laid out in; none when its weight is at most twice `pieceWeight`
// (it is laid out whole), and none for markup that is not of the form the chapter conversion
// writes (balanced tags, escaped text, quoted attributes). Pieces weigh about `pieceWeight`
// and are cut, in this order of preference, where a line ends anyway (around a block, after
// a line break), after a sentence, between words or beside a picture, and only inside a run
// of letters longer than a piece at any character.
[[nodiscard]] QList<ParagraphPiece> paragraphPieces(const QString &html, qsizetype pieceWeight = defaultPieceWeight);

// The markup of one piece of `html`: its part, the elements open at its start opened again
// before it and those open at its end closed after it.
[[nodiscard]] QString pieceHtml(const QString &html, const ParagraphPiece &piece);

// The paragraphs of a chapter that the reader lays out in pieces, each with its pieces and
// their readable texts, in paragraph order.
[[nodiscard]] QList<SplitParagraph> splitParagraphs(
    const QStringList &paragraphs, qsizetype pieceWeight = defaultPieceWeight);

// The same text as readableText() (readable_text.h) gives, for markup in the form the chapter
// conversion writes, read in one pass without parsing it again: a paragraph of megabytes
// takes milliseconds, and no memory beyond the text.
[[nodiscard]] QString readableTextOfMarkup(const QString &html);
