#pragma once

// What a story page hands the book reader: the story and the app-wide book cache and
// reading-progress stores, from which the reader makes its BookOpener and ReadingProgressStore.

#include "book_cache.h"
#include "reading_progress.h"
#include "story.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The book of a story page (QML type StoryBook): the story's title, slug and start chapter, its
// EPUB address in `story`, and the app-wide stores the reader opens it with.
class StoryBook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A Story value.
    Q_PROPERTY(QVariant story READ storyValue WRITE setStory NOTIFY storyChanged)
    Q_PROPERTY(BookCache *bookCache READ bookCache WRITE setBookCache NOTIFY bookCacheChanged)
    Q_PROPERTY(ReadingProgressStores *readingProgress READ readingProgress WRITE setReadingProgress NOTIFY
            readingProgressChanged)
    Q_PROPERTY(QString title READ title NOTIFY storyChanged)
    Q_PROPERTY(QString slug READ slug NOTIFY storyChanged)
    Q_PROPERTY(QString startChapter READ startChapter NOTIFY storyChanged)

public:
    using QObject::QObject;

    [[nodiscard]] const Story &story() const { return m_story; }
    [[nodiscard]] QVariant storyValue() const { return QVariant::fromValue(m_story); }
    void setStory(const QVariant &story);
    [[nodiscard]] BookCache *bookCache() const { return m_bookCache; }
    void setBookCache(BookCache *cache);
    [[nodiscard]] ReadingProgressStores *readingProgress() const { return m_readingProgress; }
    void setReadingProgress(ReadingProgressStores *stores);

    [[nodiscard]] QString title() const { return m_story.title; }
    [[nodiscard]] QString slug() const { return m_story.slug; }
    [[nodiscard]] QString startChapter() const { return m_story.startChapter; }

Q_SIGNALS:
    void storyChanged();
    void bookCacheChanged();
    void readingProgressChanged();

private:
    Story m_story;
    QPointer<BookCache> m_bookCache;
    QPointer<ReadingProgressStores> m_readingProgress;
};
