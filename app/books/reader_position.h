#pragma once

// The reader's rules for where a book opens, which paragraph counts as the reading position
// and when a position is worth saving.

#include "book_chapters.h"
#include "reading_progress.h"

#include <QList>
#include <QString>

#include <optional>

// One item of the paragraph list as the list reports it: its index and its leading and
// trailing edge as fractions of the viewport (0 at the top, 1 at the bottom).
struct ItemPosition
{
    int index = 0;
    double leading = 0;
    double trailing = 0;

    bool operator==(const ItemPosition &) const = default;
};

// Whether any part of the item lies inside the viewport.
[[nodiscard]] bool isInView(const ItemPosition &item);

// The smallest index among the items in view, or none when no item is in view.
[[nodiscard]] std::optional<int> firstParagraphInView(const QList<ItemPosition> &items);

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
[[nodiscard]] ReaderStart readerStart(const QList<Chapter> &chapters, const std::optional<ReadingPosition> &saved,
                                      const QString &startChapter);

// The position the list shows: the chapter with its first paragraph in view, or with
// `initialParagraph` while the list has reported no item in view.
[[nodiscard]] ReadingPosition shownPosition(const QString &chapterId, const QList<ItemPosition> &items,
                                            int initialParagraph);

// The position to write, or none when it is the one last saved (or read).
[[nodiscard]] std::optional<ReadingPosition> positionToSave(const ReadingPosition &shown,
                                                            const std::optional<ReadingPosition> &lastSaved);
