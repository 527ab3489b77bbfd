#pragma once

// Holds the catalog that the screens show and keeps it current: the cached catalog at start,
// then one refresh from the site at a time, keeping the last good catalog when one fails.

#include "catalog.h"
#include "wordpress_catalog.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QVariantList>

#include <qcorotask.h>

#include <optional>

// The line that tells the user the catalog on show is an old copy: "Offline – Stand vom
// 02.01.2027, 14:03" (when the copy was saved, in local time) while the last refresh could not
// reach the site and the catalog on show is the cached one saved at `cacheSavedAt`; empty
// otherwise (a site that answered with an error is no sign of being offline, and without a
// cached catalog the empty screens say enough).
[[nodiscard]] QString offlineNote(bool lastRefreshUnreachable, const QDateTime &cacheSavedAt);

class CatalogController : public QObject
{
    Q_OBJECT
    // Null until the cache or a refresh delivers a catalog, never null again afterwards.
    Q_PROPERTY(CatalogRef catalog READ catalog NOTIFY catalogChanged)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY catalogChanged)
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY refreshingChanged)
    // offlineNote() of the catalog on show; empty once a refresh has delivered a catalog.
    Q_PROPERTY(QString offlineNote READ offlineNote NOTIFY changed)

public:
    explicit CatalogController(WordPressCatalog source, QObject *parent = nullptr);

    [[nodiscard]] CatalogRef catalog() const { return m_catalog; }
    [[nodiscard]] bool hasCatalog() const { return m_catalog != nullptr; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing.has_value(); }
    [[nodiscard]] QString offlineNote() const;

    // The stories of a section on show, as CatalogStory records; empty without a catalog.
    Q_INVOKABLE QVariantList stories(CatalogSection section) const;
    // The story on show that holds the audio file, as a CatalogStory record; undefined when
    // no story does (or there is no catalog).
    Q_INVOKABLE QVariant storyWithAudio(const QUrl &file) const;
    // refresh() for QML: the result arrives as refreshed().
    Q_INVOKABLE void requestRefresh();

    // Shows the cached catalog unless one is on show already, then refreshes. Called once,
    // right after construction; nothing is started when the controller is disposed meanwhile.
    QCoro::Task<> start();
    // The refresh in flight, or a new one: true when a new catalog is on show, false when the
    // refresh failed (logged). A programming error inside the refresh is the future's exception.
    QFuture<bool> refresh();
    // Ends the controller: nothing is replaced or announced afterwards. A refresh in flight
    // runs to its end and is dropped.
    void dispose();

Q_SIGNALS:
    // The cached catalog was applied, a refresh started, or a refresh ended.
    void changed();
    // A new catalog is on show.
    void catalogChanged();
    void refreshingChanged();
    // A refresh ended: true when it put a new catalog on show.
    void refreshed(bool succeeded);

private:
    QCoro::Task<> run(QPromise<bool> promise);
    void notify(bool catalogReplaced, bool refreshingToggled);

    WordPressCatalog m_source;
    CatalogRef m_catalog;
    // When the cache file on show was saved; invalid once the site's catalog is on show.
    QDateTime m_cacheSavedAt;
    bool m_lastRefreshUnreachable = false;
    std::optional<QFuture<bool>> m_refreshing;
    bool m_disposed = false;
};
