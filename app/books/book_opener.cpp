/*
 * Gives QML two small objects, one that opens a book through a cache and one that finds its
 * reading-progress store. Both hold what QML has set and do no work until open() or store() is
 * called, which fail with FormatError when something needed is not set. Changing the key or the
 * stores makes the next store() call look again.
 */
#include "book_opener.h"

#include "errors.h"

BookOpener::BookOpener(QObject *parent)
    : QObject(parent)
{ }

void BookOpener::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT keyChanged();
}

void BookOpener::setAddress(const QString &address)
{
    if (address == m_address)
        return;
    m_address = address;
    Q_EMIT addressChanged();
}

void BookOpener::setCache(BookCache *cache)
{
    if (cache == m_cache)
        return;
    m_cache = cache;
    Q_EMIT cacheChanged();
}

QCoro::Task<QList<Chapter>> BookOpener::open(DownloadProgress onProgress)
{
    // Everything taken from this object is copied before the first suspension: the loader
    // may go before the load ends (the cache is app-wide and stays).
    BookCache *cache = m_cache;
    // Thrown inside a coroutine, this reaches the caller when it awaits the task.
    if (!cache)
        throw FormatError(QStringLiteral("Kein Buch-Cache angegeben"));
    const QString key = m_key;
    const QUrl address = epubAddress(m_address);
    co_return co_await cache->open(key, address, std::move(onProgress));
}

QUrl epubAddress(const QString &text)
{
    const QUrl address(text, QUrl::StrictMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        throw FormatError(QStringLiteral("Ungültige EPUB-Adresse: ") + text);
    }
    return address;
}

ReadingProgressStore::ReadingProgressStore(QObject *parent)
    : QObject(parent)
{ }

ReadingProgressStore::ReadingProgressStore(std::shared_ptr<ReadingProgress> store, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
{ }

void ReadingProgressStore::setKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    m_store.reset();
    Q_EMIT keyChanged();
}

void ReadingProgressStore::setStores(ReadingProgressStores *stores)
{
    if (stores == m_stores)
        return;
    m_stores = stores;
    m_store.reset();
    Q_EMIT storesChanged();
}

std::shared_ptr<ReadingProgress> ReadingProgressStore::store()
{
    if (!m_store) {
        if (!m_stores || m_key.isEmpty())
            throw FormatError(QStringLiteral("Kein Lesestand-Speicher angegeben"));
        // A lookup that throws leaves m_store empty, so the next call tries again.
        m_store = m_stores->forKey(m_key);
    }
    return m_store;
}
