/*
 * Ties a story to the book cache and the progress stores, with the slug as the key for both.
 * Making a loader does no work yet: the address check and the request to the cache happen when the
 * loader is called.
 */
#include "story_book.h"

#include "errors.h"

#include <QUrl>

#include <stdexcept>

namespace {

// Takes its arguments by value, as references could dangle once the coroutine is suspended. Errors
// thrown here reach the caller when it awaits the task.
QCoro::Task<QList<Chapter>> loadBook(BookCache *cache, QString slug, QString epub, DownloadProgress onProgress)
{
    if (!cache)
        throw std::logic_error("a story's book needs the book cache");
    const QUrl address(epub, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative())
        throw FormatError(QStringLiteral("Keine gültige EPUB-Adresse: ") + epub);
    co_return co_await cache->open(std::move(slug), address, std::move(onProgress));
}

} // namespace

BookLoader storyBookLoader(BookCache *cache, const Story &story)
{
    // The slug and address are copied, so a later setStory does not change a loader already handed
    // out.
    return [cache, slug = story.slug, epub = story.epub](DownloadProgress onProgress) {
        return loadBook(cache, slug, epub, std::move(onProgress));
    };
}

std::shared_ptr<ReadingProgress> storyProgress(ReadingProgressStores &stores, const Story &story)
{
    return stores.forKey(story.slug);
}

void StoryBook::setStory(const QVariant &story)
{
    // A variant that cannot be read as a Story yields a default one, which clears the current
    // story.
    const Story next = story.value<Story>();
    if (next == m_story)
        return;
    m_story = next;
    Q_EMIT storyChanged();
}

void StoryBook::setBookCache(BookCache *cache)
{
    if (m_bookCache == cache)
        return;
    m_bookCache = cache;
    Q_EMIT bookCacheChanged();
}

void StoryBook::setReadingProgress(ReadingProgressStores *stores)
{
    if (m_readingProgress == stores)
        return;
    m_readingProgress = stores;
    Q_EMIT readingProgressChanged();
}

BookLoader StoryBook::loader() const
{
    return storyBookLoader(m_bookCache, m_story);
}

std::shared_ptr<ReadingProgress> StoryBook::progress() const
{
    return m_readingProgress ? storyProgress(*m_readingProgress, m_story) : nullptr;
}
