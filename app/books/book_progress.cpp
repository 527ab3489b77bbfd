/*
 * Turns a book's chapters and a reading position into a fraction and a percent text; the fraction
 * comes from encoding the position and reading its summary back, so it is reckoned as for a stored
 * position.
 */
#include "book_progress.h"

#include "book_chapters.h"

#include <algorithm>
#include <cmath>

QList<ChapterExtent> chapterExtents(const QList<Chapter> &chapters)
{
    QList<ChapterExtent> extents;
    extents.reserve(chapters.size());
    for (const Chapter &chapter : chapters)
        extents.append({ chapter.id, chapter.title, chapter.paragraphs.size() });
    return extents;
}

std::optional<double> readingFraction(const QList<ChapterExtent> &chapters, const ReadingPosition &position)
{
    return ReadingProgress::decodeSummary(ReadingProgress::encode(position, chapters))->fraction();
}

QString progressPercentText(std::optional<double> fraction)
{
    // Not-a-number would not survive the conversion to int below.
    if (!fraction || !std::isfinite(*fraction))
        return {};
    // A small epsilon keeps 0.29 (stored as 0.28999…) at 29.
    const int percent = int(std::clamp(std::floor(*fraction * 100.0 + 1e-9), 0.0, 100.0));
    return QString::number(percent) + QStringLiteral(" %");
}
