#pragma once

// What a story page hands the book reader: the story and the app-wide book cache and
// reading-progress stores, from which the reader makes its BookOpener and ReadingProgressStore.
// Also what the page says of the book's copy on this PC.

#include "book_cache.h"
#include "reading_progress.h"
#include "story.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The book's copy on this PC as the story page shows it.
struct BookCopy
{
    bool kept = false;
    bool downloading = false;
    // 0 to 1 while a download with a known size runs, else -1.
    double downloadFraction = -1;

    // "✓ Auf diesem PC" for a kept copy (also while a new one comes down), "Wird auf diesen
    // PC geladen" while the first one does; empty without either.
    [[nodiscard]] QString text() const;
    // "Vom PC entfernen" is offered for a kept copy that no download is replacing.
    [[nodiscard]] bool removable() const { return kept && !downloading; }

    bool operator==(const BookCopy &) const = default;
};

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
    // The book's copy in the book cache (see BookCopy).
    Q_PROPERTY(bool kept READ isKept NOTIFY copyChanged)
    Q_PROPERTY(bool downloading READ isDownloading NOTIFY copyChanged)
    Q_PROPERTY(double downloadFraction READ downloadFraction NOTIFY copyChanged)
    Q_PROPERTY(QString copyText READ copyText NOTIFY copyChanged)
    Q_PROPERTY(bool removable READ isRemovable NOTIFY copyChanged)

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

    [[nodiscard]] const BookCopy &copy() const { return m_copy; }
    [[nodiscard]] bool isKept() const { return m_copy.kept; }
    [[nodiscard]] bool isDownloading() const { return m_copy.downloading; }
    [[nodiscard]] double downloadFraction() const { return m_copy.downloadFraction; }
    [[nodiscard]] QString copyText() const { return m_copy.text(); }
    [[nodiscard]] bool isRemovable() const { return m_copy.removable(); }
    // Deletes the kept copy (its reading position stays); false when there was none to delete.
    Q_INVOKABLE bool removeCopy();

Q_SIGNALS:
    void storyChanged();
    void bookCacheChanged();
    void readingProgressChanged();
    void copyChanged();

private:
    void updateCopy();

    Story m_story;
    QPointer<BookCache> m_bookCache;
    QPointer<ReadingProgressStores> m_readingProgress;
    BookCopy m_copy;
    QMetaObject::Connection m_booksConnection;
    QMetaObject::Connection m_progressConnection;
};
