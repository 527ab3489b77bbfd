#include "story_book.h"

void StoryBook::setStory(const QVariant &story)
{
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
