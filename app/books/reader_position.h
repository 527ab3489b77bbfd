#pragma once

// The reader's rules for where a book opens, which paragraph counts as the reading position
// and when a position is worth saving.

#include "book_chapters.h"
#include "reading_progress.h"

#include <QList>
#include <QString>

#include <optional>

// `paragraph` clamped to 0 .. count - 1 (0 for an empty chapter).
[[nodiscard]] int clampParagraph(qint64 paragraph, qsizetype count);

// Where a book opens: the saved chapter at its saved paragraph (clamped), else the start
// chapter from its beginning, else the first chapter.
struct ReaderStart
{
    int chapterIndex = 0;
    int initialParagraph = 0;

    bool operator==(const ReaderStart &) const = default;
};
[[nodiscard]] ReaderStart readerStart(
    const QList<Chapter> &chapters, const std::optional<ReadingPosition> &saved, const QString &startChapter);

// The position the list shows: the chapter with the paragraph at the top of the view, or with
// `initialParagraph` while the list has reported none.
[[nodiscard]] ReadingPosition shownPosition(
    const QString &chapterId, std::optional<int> firstShown, int initialParagraph);

// The position to write, or none when it is the one last saved (or read).
[[nodiscard]] std::optional<ReadingPosition> positionToSave(
    const ReadingPosition &shown, const std::optional<ReadingPosition> &lastSaved);
