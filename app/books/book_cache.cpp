#include "book_cache.h"

#include "app_data.h"
#include "book_key.h"
#include "books_log.h"
#include "diagnostics.h"
#include "errors.h"
#include "text_input.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <qcorofuture.h>

#include <algorithm>

namespace {

FormatError incompleteDownload()
{
    return FormatError(QStringLiteral("Unvollständiger EPUB-Download"));
}

} // namespace

BookCache::BookCache(QString directory, HttpLimits limits, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_limits(limits)
{ }

QString BookCache::fileFor(const QString &key) const
{
    return m_directory + QLatin1Char('/') + key + QStringLiteral(".epub");
}

bool BookCache::holds(const QString &key) const
{
    return isValidBookKey(key) && QFileInfo::exists(fileFor(key));
}

bool BookCache::removeBook(const QString &key)
{
    if (!holds(key))
        return false;
    if (!QFile::remove(fileFor(key)))
        return false;
    ++m_revision;
    Q_EMIT booksChanged();
    return true;
}

qint64 BookCache::bytesUsed() const
{
    qint64 total = 0;
    QDirIterator it(m_directory, { QStringLiteral("*.epub") }, QDir::Files);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void BookCache::setDownload(const QString &key, std::optional<double> fraction, bool running)
{
    if (running)
        m_downloads.insert(key, fraction.value_or(-1.0));
    else if (!m_downloads.remove(key))
        return;
    ++m_progressRevision;
    Q_EMIT progressChanged();
}

QCoro::Task<QList<Chapter>> BookCache::open(QString key, QUrl address, DownloadProgress onProgress)
{
    // The key becomes part of a file name in fileFor(), so it is checked before any use.
    requireValidBookKey(key);
    QFuture<QList<Chapter>> loading;
    // A caller that joins a running load gets its result; its own address and progress callback
    // are not used.
    if (const auto pending = m_pending.constFind(key); pending != m_pending.cend()) {
        loading = *pending;
    } else {
        QPromise<QList<Chapter>> promise;
        promise.start();
        loading = promise.future();
        // Registered before runLoad() starts, because the task runs at once and may remove the key
        // before it returns; inserting afterwards would leave a finished entry behind.
        m_pending.insert(key, loading);
        runLoad(key, std::move(address), std::move(onProgress), std::move(promise));
    }
    co_return co_await loading;
}

QCoro::Task<> BookCache::runLoad(
    QString key, QUrl address, DownloadProgress onProgress, QPromise<QList<Chapter>> promise)
{
    // The cache may end while its load runs (its owner goes first): the waiting callers still
    // hear the outcome, but nothing of the cache is touched any more.
    const QPointer<BookCache> self(this);
    std::exception_ptr error;
    QList<Chapter> chapters;
    try {
        chapters = co_await load(key, std::move(address), std::move(onProgress));
    } catch (...) {
        error = std::current_exception();
    }
    // The key is free before anyone hears the outcome, so a caller may try again at once.
    if (self)
        self->m_pending.remove(key);
    if (error)
        promise.setException(error);
    else
        promise.addResult(chapters);
    promise.finish();
}

QCoro::Task<QList<Chapter>> BookCache::load(QString key, QUrl address, DownloadProgress onProgress)
{
    const QString file = fileFor(key);
    if (QFileInfo::exists(file)) {
        try {
            co_return co_await parseEpubOnWorker(
                readWholeFile(file, QStringLiteral("EPUB-Kopie konnte nicht gelesen werden")));
        } catch (const std::exception &error) {
            logDiagnostic(lcBooks(), QStringLiteral("Lokale EPUB-Kopie wird erneut geladen: "), error);
        }
    }
    if (onProgress)
        onProgress(std::nullopt);
    // The download's progress is the caller's and, for the story pages, the cache's.
    const QPointer<BookCache> self(this);
    setDownload(key, std::nullopt, true);
    const DownloadProgress both = [self, key, onProgress](std::optional<double> fraction) {
        if (self)
            self->setDownload(key, fraction, true);
        if (onProgress)
            onProgress(fraction);
    };
    QByteArray bytes;
    try {
        bytes = co_await download(std::move(address), both);
    } catch (...) {
        if (self)
            setDownload(key, std::nullopt, false);
        throw;
    }
    if (self)
        setDownload(key, std::nullopt, false);
    // Parsed before it is saved: a download that is no readable book never replaces a copy.
    QList<Chapter> chapters = co_await parseEpubOnWorker(bytes);
    co_await saveAppFile(file, bytes);
    if (self) {
        ++m_revision;
        Q_EMIT booksChanged();
    }
    co_return chapters;
}

QCoro::Task<QByteArray> BookCache::download(QUrl address, DownloadProgress onProgress)
{
    HttpClient client(HttpClientOptions { m_limits, true });
    const HttpHeaders headers { { QByteArray("accept-encoding"), QByteArray("identity") } };
    HttpResponse response = co_await client.get(address, headers);
    if (response.status() != 200) {
        throw HttpError(QStringLiteral("EPUB-Download: HTTP %1").arg(response.status()), response.status(), address);
    }
    const std::optional<qint64> length = response.contentLength();
    QByteArray bytes;
    try {
        while (const std::optional<QByteArray> chunk = co_await response.nextChunk()) {
            bytes += *chunk;
            if (onProgress && length && *length >= 1)
                onProgress(std::clamp(static_cast<double>(bytes.size()) / static_cast<double>(*length), 0.0, 1.0));
        }
    } catch (const NetworkError &) {
        // A body that breaks off before the length the server gave is an incomplete file.
        // Leaving this frame cancels the rest and drops the connection on every path.
        if (length && bytes.size() < *length)
            throw incompleteDownload();
        throw;
    }
    if (bytes.isEmpty() || (length && *length != bytes.size()))
        throw incompleteDownload();
    co_return bytes;
}
