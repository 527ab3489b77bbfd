#pragma once

// How a story page opens its book in the reader: a loader that takes the reader's progress
// callback and returns the chapters from the app-wide book cache, keyed by the story's slug,
// and the story's store in the app-wide reading-progress stores.

#include "book_cache.h"
#include "book_chapters.h"
#include "reading_progress.h"
#include "story.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <functional>
#include <memory>

using BookLoader = std::function<QCoro::Task<QList<Chapter>>(DownloadProgress onProgress)>;

// Opens the story's book through `cache` when called. A story whose EPUB text is no absolute
// address fails with FormatError then, before the cache is asked.
[[nodiscard]] BookLoader storyBookLoader(BookCache *cache, const Story &story);

// The story's reading-progress store: the same object for every opening of its book in a run.
[[nodiscard]] std::shared_ptr<ReadingProgress> storyProgress(ReadingProgressStores &stores, const Story &story);

// What the story page hands the book reader (QML type StoryBook): the story's title and start
// chapter, the loader over the app-wide book cache and the story's reading-progress store.
class StoryBook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A Story value.
    Q_PROPERTY(QVariant story READ storyValue WRITE setStory NOTIFY storyChanged)
    Q_PROPERTY(BookCache *bookCache READ bookCache WRITE setBookCache NOTIFY bookCacheChanged)
    Q_PROPERTY(ReadingProgressStores *readingProgress READ readingProgress WRITE setReadingProgress
                   NOTIFY readingProgressChanged)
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

    // The book's chapters through the book cache (see storyBookLoader).
    [[nodiscard]] BookLoader loader() const;
    // The story's store, made in the app-wide stores the first time it is asked for.
    [[nodiscard]] std::shared_ptr<ReadingProgress> progress() const;

Q_SIGNALS:
    void storyChanged();
    void bookCacheChanged();
    void readingProgressChanged();

private:
    Story m_story;
    QPointer<BookCache> m_bookCache;
    QPointer<ReadingProgressStores> m_readingProgress;
};
