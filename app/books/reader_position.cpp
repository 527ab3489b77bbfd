/*
 * Works out where a book opens and which position to store, without keeping state between calls. A
 * saved paragraph passes through clampParagraph, so one beyond the chapter's end opens at the last
 * paragraph.
 */
#include "reader_position.h"

#include <Qt>

#include <algorithm>

int clampParagraph(qint64 paragraph, qsizetype count)
{
    if (count <= 0)
        return 0;
    // With a count of 5, 9 becomes 4 and -1 becomes 0. The bounds are in order only because empty
    // chapters have returned above.
    return static_cast<int>(std::clamp<qint64>(paragraph, 0, count - 1));
}

ReaderStart readerStart(
    const QList<Chapter> &chapters, const std::optional<ReadingPosition> &saved, const QString &startChapter)
{
    const auto indexOf = [&chapters](const QString &id) -> std::optional<int> {
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            if (chapters[i].id == id)
                return static_cast<int>(i);
        }
        return std::nullopt;
    };
    if (saved) {
        if (const std::optional<int> savedIndex = indexOf(saved->chapter))
            return { *savedIndex, clampParagraph(saved->paragraph, chapters[*savedIndex].paragraphs.size()) };
    }
    // An unknown start chapter gives index 0, even when the list is empty.
    return { indexOf(startChapter).value_or(0), 0 };
}

ReadingPosition shownPosition(const QString &chapterId, std::optional<int> firstShown, int initialParagraph)
{
    return { chapterId, firstShown.value_or(initialParagraph) };
}

std::optional<ReadingPosition> positionToSave(
    const ReadingPosition &shown, const std::optional<ReadingPosition> &lastSaved)
{
    if (lastSaved && *lastSaved == shown)
        return std::nullopt;
    return shown;
}
