#include "catalog_controller.h"

#include "diagnostics.h"
#include "errors.h"

#include <QPointer>

#include <qcorofuture.h>

#include <exception>

CatalogController::CatalogController(WordPressCatalog source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

QCoro::Task<> CatalogController::start()
{
    const QPointer<CatalogController> self(this);
    const CatalogRef cached = co_await m_source.readCache();
    if (!self || m_disposed)
        co_return;
    // A refresh that the user started meanwhile may have delivered a newer catalog already.
    if (!m_catalog && cached) {
        m_catalog = cached;
        notify();
    }
    co_await refresh();
}

QFuture<bool> CatalogController::refresh()
{
    if (m_refreshing)
        return *m_refreshing;
    QPromise<bool> promise;
    promise.start();
    QFuture<bool> inFlight = promise.future();
    m_refreshing = inFlight;
    notify();
    run(std::move(promise));
    return inFlight;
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
    try {
        const CatalogRef fresh = co_await m_source.refresh();
        if (self && !m_disposed)
            m_catalog = fresh;
        fetched = true;
    } catch (const AppError &error) {
        logDiagnostic(QStringLiteral("QUILLFEN-Katalog konnte nicht aktualisiert werden: "), error);
    } catch (...) {
        programmingError = std::current_exception();
    }
    // One notification announces both the new catalog and the end of the refresh.
    if (self) {
        m_refreshing.reset();
        notify();
    }
    if (programmingError)
        promise.setException(programmingError);
    else
        promise.addResult(fetched);
    promise.finish();
}

void CatalogController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}
