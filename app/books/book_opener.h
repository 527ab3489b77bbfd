#pragma once

// What the story page hands the reader screen: the action that delivers a book's chapters,
// and the book's reading-progress store, as objects that QML can pass along.

#include "book_cache.h"
#include "reading_progress.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

#include <memory>

// Opens one story's book through a BookCache: the story's slug is the cache key, its EPUB
// address the download address. In QML:
//     BookOpener { key: story.slug; address: story.epub; cache: QuillfenAppState.bookCache }
class BookOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(BookCache *cache READ cache WRITE setCache NOTIFY cacheChanged)
public:
    explicit BookOpener(QObject *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    void setKey(const QString &key);
    [[nodiscard]] const QString &address() const { return m_address; }
    void setAddress(const QString &address);

    [[nodiscard]] BookCache *cache() const { return m_cache; }
    void setCache(BookCache *cache);

    // The chapters, or the cache's error; FormatError "Ungültige EPUB-Adresse: …" for an
    // address that is not an http or https address, FormatError without a cache.
    [[nodiscard]] virtual QCoro::Task<QList<Chapter>> open(DownloadProgress onProgress);

Q_SIGNALS:
    void keyChanged();
    void addressChanged();
    void cacheChanged();

private:
    QString m_key;
    QString m_address;
    QPointer<BookCache> m_cache;
};

// The address a story's EPUB text names. Throws FormatError "Ungültige EPUB-Adresse: " + text
// unless it is an absolute http or https address.
[[nodiscard]] QUrl epubAddress(const QString &text);

// One book's reading-progress store: the store of `key` among `stores`, looked up when the
// reader first needs it, so that every reader of a book shares one store. In QML:
//     ReadingProgressStore { key: story.slug; stores: QuillfenAppState.readingProgress }
class ReadingProgressStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(ReadingProgressStores *stores READ stores WRITE setStores NOTIFY storesChanged)
public:
    explicit ReadingProgressStore(QObject *parent = nullptr);
    explicit ReadingProgressStore(std::shared_ptr<ReadingProgress> store, QObject *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    void setKey(const QString &key);
    [[nodiscard]] ReadingProgressStores *stores() const { return m_stores; }
    void setStores(ReadingProgressStores *stores);

    // The store. Throws the app data folder's error or FormatError for a key that is no
    // valid book key, and FormatError when neither stores with a key nor a store was given.
    [[nodiscard]] std::shared_ptr<ReadingProgress> store();

Q_SIGNALS:
    void keyChanged();
    void storesChanged();

private:
    QString m_key;
    QPointer<ReadingProgressStores> m_stores;
    std::shared_ptr<ReadingProgress> m_store;
};
