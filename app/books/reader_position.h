#pragma once

// The reader's rules for where a book opens, which paragraph counts as the reading position,
// when a position is worth saving and how far the keys scroll.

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

// What a key does to the paragraph list.
enum class ReaderKey {
    lineUp,
    lineDown,
    pageUp,
    pageDown,
    toBeginning,
    toEnd,
};

// The reading keys: Up/Down, Page Up/Page Down, Home/End, Space (Shift+Space goes back a
// page). None for any other key or a key held with Ctrl, Alt or Meta.
[[nodiscard]] std::optional<ReaderKey> readerKey(int key, int modifiers);

inline constexpr double readerLineStep = 48;
// A page keeps this much of the previous view in sight, so that the eye finds its line.
inline constexpr double readerPageOverlap = 48;

// The distance a line or page key moves the content for a viewport of `viewportHeight`
// (negative: back); 0 for the keys that jump to an end.
[[nodiscard]] double keyScrollDistance(ReaderKey key, double viewportHeight);

// The content offset after moving by `distance`, kept inside the content: from `origin` to
// origin + contentHeight - viewportHeight (the origin itself when the content is shorter).
[[nodiscard]] double scrolledOffset(double offset, double distance, double origin, double contentHeight,
                                    double viewportHeight);
