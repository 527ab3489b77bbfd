/*
 * Feeds the screens a catalog, first from the cache and then from the site, and reports progress
 * through signals. start reads the cache and then joins or begins a refresh; refresh hands its
 * promise to run, which swaps in the result and completes the future. m_refreshing holds the one
 * refresh in flight, and m_disposed silences everything that comes later.
 */
#include "catalog_controller.h"

#include "catalog_log.h"
#include "diagnostics.h"
#include "errors.h"

#include <QFileInfo>
#include <QPointer>

#include <qcorofuture.h>

#include <exception>

QString offlineNote(bool lastRefreshUnreachable, const QDateTime &cacheSavedAt)
{
    // An invalid time means that no cached copy is on show, so there is no age to tell.
    if (!lastRefreshUnreachable || !cacheSavedAt.isValid())
        return {};
    return QStringLiteral("Offline – Stand vom ")
        + cacheSavedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm"));
}

CatalogController::CatalogController(WordPressCatalog source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{ }

QCoro::Task<> CatalogController::start()
{
    // The controller may be destroyed while the coroutine is suspended. The QPointer then turns
    // null, and members must not be touched after the await without checking it.
    const QPointer<CatalogController> self(this);
    const CatalogRef cached = co_await m_source.readCache();
    if (!self || m_disposed)
        co_return;
    // A refresh that the user started meanwhile may have delivered a newer catalog already.
    if (!m_catalog && cached) {
        m_catalog = cached;
        // The cache is written by one safe save (renamed into place): its time is the save's.
        m_cacheSavedAt = QFileInfo(m_source.cacheFile()).lastModified();
        notify(true, false);
    }
    co_await refresh();
}

QFuture<bool> CatalogController::refresh()
{
    // Callers during a running refresh share its future, so they all get the same result.
    if (m_refreshing)
        return *m_refreshing;
    QPromise<bool> promise;
    promise.start();
    QFuture<bool> inFlight = promise.future();
    // Set before notify and run: handlers then see the refresh as running, and run, which may
    // finish before it returns, can clear it again. That is also why the local copy is returned.
    m_refreshing = inFlight;
    notify(false, true);
    run(std::move(promise));
    return inFlight;
}

QString CatalogController::offlineNote() const
{
    return ::offlineNote(m_lastRefreshUnreachable, m_cacheSavedAt);
}

QVariantList CatalogController::stories(CatalogSection section) const
{
    QVariantList list;
    if (!m_catalog)
        return list;
    for (const CatalogStoryRef &story : m_catalog->stories(section))
        list.append(QVariant::fromValue(*story));
    return list;
}

QVariant CatalogController::storyWithAudio(const QUrl &file) const
{
    const CatalogStoryRef story = m_catalog ? storyWithAudioFile(*m_catalog, file) : nullptr;
    return story ? QVariant::fromValue(*story) : QVariant();
}

void CatalogController::requestRefresh()
{
    static_cast<void>(refresh());
}

void CatalogController::dispose()
{
    m_disposed = true;
}

QCoro::Task<> CatalogController::run(QPromise<bool> promise)
{
    const QPointer<CatalogController> self(this);
    std::exception_ptr programmingError;
    bool fetched = false;
    bool replaced = false;
    bool unreachable = false;
    try {
        const CatalogRef fresh = co_await m_source.refresh();
        if (self && !m_disposed) {
            m_catalog = fresh;
            // Clearing the time keeps offlineNote empty from here on, even if a later refresh
            // cannot reach the site.
            m_cacheSavedAt = {};
            replaced = true;
        }
        // Set outside the check, so the future reports a successful fetch even when a disposed
        // controller dropped the catalog.
        fetched = true;
    } catch (const AppError &error) {
        unreachable = dynamic_cast<const NetworkError *>(&error) || dynamic_cast<const TimeoutError *>(&error);
        logDiagnostic(lcCatalog(), QStringLiteral("QUILLFEN-Katalog konnte nicht aktualisiert werden: "), error);
    } catch (...) {
        // Held back rather than rethrown, so that the refreshing state is cleared before the
        // exception goes to the future.
        programmingError = std::current_exception();
    }
    // One notification announces both the new catalog and the end of the refresh.
    if (self) {
        m_lastRefreshUnreachable = unreachable;
        // Reset before the signals, so that a handler which calls refresh starts a new one instead
        // of joining this one.
        m_refreshing.reset();
        notify(replaced, true);
        if (!m_disposed && !programmingError)
            Q_EMIT refreshed(fetched);
    }
    if (programmingError)
        promise.setException(programmingError);
    else
        promise.addResult(fetched);
    promise.finish();
}

// Sends the specific signals first and changed last in every case, since offlineNote is bound to
// changed and depends on both the catalog's age and the refresh's outcome.
void CatalogController::notify(bool catalogReplaced, bool refreshingToggled)
{
    if (m_disposed)
        return;
    if (catalogReplaced)
        Q_EMIT catalogChanged();
    if (refreshingToggled)
        Q_EMIT refreshingChanged();
    Q_EMIT changed();
}
