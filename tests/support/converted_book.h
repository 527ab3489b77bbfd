#pragma once

// A book opener that hands the reader chapters converted beforehand: for tests and benchmarks
// of the reader screen that are about the screen, not about opening or converting the book.

#include "book_opener.h"

#include <utility>

namespace testsupport {

class ConvertedBook : public BookOpener
{
public:
    explicit ConvertedBook(QList<Chapter> chapters)
        : m_chapters(std::move(chapters))
    { }

    QCoro::Task<QList<Chapter>> open(DownloadProgress) override { co_return m_chapters; }

private:
    QList<Chapter> m_chapters;
};

} // namespace testsupport
