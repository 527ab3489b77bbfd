#pragma once

// What the story page hands the reader screen: the action that delivers a book's chapters,
// and the book's reading-progress store, as objects that QML can pass along.

#include "book_cache.h"
#include "reading_progress.h"

#include <QObject>
#include <QtQmlIntegration>

#include <memory>

// Opens one story's book through a BookCache: the story's slug is the cache key, its EPUB
// address the download address.
class BookLoader : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
public:
    explicit BookLoader(QObject *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    void setKey(const QString &key);
    [[nodiscard]] const QString &address() const { return m_address; }
    void setAddress(const QString &address);

    // The cache to open books through; by default the app-wide one, made at the first open.
    void setCache(BookCache *cache) { m_cache = cache; }

    // The chapters, or the cache's error; FormatError "Ungültige EPUB-Adresse: …" for an
    // address that is not an http or https address.
    [[nodiscard]] virtual QCoro::Task<QList<Chapter>> open(DownloadProgress onProgress);

Q_SIGNALS:
    void keyChanged();
    void addressChanged();

private:
    QString m_key;
    QString m_address;
    BookCache *m_cache = nullptr;
};

// The address a story's EPUB text names. Throws FormatError "Ungültige EPUB-Adresse: " + text
// unless it is an absolute http or https address.
[[nodiscard]] QUrl epubAddress(const QString &text);

// One book's reading-progress store. Given a key, it is the app-wide store of that book,
// looked up when the reader first needs it.
class ReadingProgressStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
public:
    explicit ReadingProgressStore(QObject *parent = nullptr);
    explicit ReadingProgressStore(std::shared_ptr<ReadingProgress> store, QObject *parent = nullptr);

    [[nodiscard]] const QString &key() const { return m_key; }
    void setKey(const QString &key);

    // The store. Throws the app data folder's error or FormatError for a key that is no
    // valid book key, and FormatError when neither a key nor a store was given.
    [[nodiscard]] std::shared_ptr<ReadingProgress> store();

Q_SIGNALS:
    void keyChanged();

private:
    QString m_key;
    std::shared_ptr<ReadingProgress> m_store;
};
