/*
 * Keeps a story page's view of the book's copy in step with the book cache. A new story, a new
 * cache and the cache's own signals all lead to updateCopy(), which asks the cache again by slug.
 */
#include "story_book.h"

QString BookCopy::text() const
{
    if (kept)
        return QStringLiteral("✓ Auf diesem PC");
    if (downloading)
        return QStringLiteral("Wird auf diesen PC geladen");
    return {};
}

void StoryBook::setStory(const QVariant &story)
{
    // A variant that cannot be converted to a Story yields a default one, which empties the page's
    // book.
    const Story next = story.value<Story>();
    if (next == m_story)
        return;
    m_story = next;
    Q_EMIT storyChanged();
    updateCopy();
}

void StoryBook::setBookCache(BookCache *cache)
{
    if (m_bookCache == cache)
        return;
    // Before the first cache both handles are default-constructed, and disconnecting them does
    // nothing.
    disconnect(m_booksConnection);
    disconnect(m_progressConnection);
    m_bookCache = cache;
    if (cache) {
        m_booksConnection = connect(cache, &BookCache::booksChanged, this, &StoryBook::updateCopy);
        m_progressConnection = connect(cache, &BookCache::progressChanged, this, &StoryBook::updateCopy);
    }
    Q_EMIT bookCacheChanged();
    updateCopy();
}

void StoryBook::setReadingProgress(ReadingProgressStores *stores)
{
    if (m_readingProgress == stores)
        return;
    m_readingProgress = stores;
    Q_EMIT readingProgressChanged();
}

bool StoryBook::removeCopy()
{
    return m_bookCache && m_bookCache->removeBook(m_story.slug);
}

void StoryBook::updateCopy()
{
    // Without a cache these defaults stand: not kept, not downloading, fraction -1.
    BookCopy next;
    if (m_bookCache) {
        next.kept = m_bookCache->holds(m_story.slug);
        next.downloading = m_bookCache->isDownloading(m_story.slug);
        next.downloadFraction = m_bookCache->downloadFraction(m_story.slug);
    }
    if (next == m_copy)
        return;
    m_copy = next;
    Q_EMIT copyChanged();
}
