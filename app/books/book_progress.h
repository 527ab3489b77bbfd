#pragma once

// How far a book is read: the paragraphs before the reading position over all paragraphs of
// the book, and the text the reader shows for it.

#include "reading_progress.h"

#include <QList>
#include <QString>

#include <optional>

struct Chapter;

[[nodiscard]] QList<ChapterExtent> chapterExtents(const QList<Chapter> &chapters);

// Paragraphs before `position` over all paragraphs, from 0 up to below 1; none when the
// book has no paragraphs or the position's chapter is not among them. A paragraph index past
// its chapter's end counts as the chapter's end.
[[nodiscard]] std::optional<double> readingFraction(
    const QList<ChapterExtent> &chapters, const ReadingPosition &position);

// "34 %": whole percent, rounded down, so that "100 %" is shown only for a fraction of 1;
// empty for none or a value that is not a number.
[[nodiscard]] QString progressPercentText(std::optional<double> fraction);
