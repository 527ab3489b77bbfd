#pragma once

// How a story page opens its book in the reader: a loader that takes the reader's progress
// callback and returns the chapters from the app-wide book cache, keyed by the story's slug,
// and the story's store in the app-wide reading-progress stores.

#include "book_cache.h"
#include "book_chapters.h"
#include "reading_progress.h"
#include "story.h"

#include <QList>

#include <qcorotask.h>

#include <functional>
#include <memory>

using BookLoader = std::function<QCoro::Task<QList<Chapter>>(DownloadProgress onProgress)>;

// Opens the story's book through `cache` when called. A story whose EPUB text is no absolute
// address fails with FormatError then, before the cache is asked.
[[nodiscard]] BookLoader storyBookLoader(BookCache *cache, const Story &story);

// The story's reading-progress store: the same object for every opening of its book in a run.
[[nodiscard]] std::shared_ptr<ReadingProgress> storyProgress(ReadingProgressStores &stores, const Story &story);
