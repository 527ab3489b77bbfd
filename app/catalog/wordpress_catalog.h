#pragma once

// The app's one connection to the label's WordPress site: reads its categories and posts page
// by page, builds the catalog from them and keeps the raw answers in a cache file, so that the
// next start can show the catalog before the network answers.

#include "catalog.h"
#include "http_client.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <utility>

// Every exchange with the site: connection, opening the request, the response head, and each
// wait for a piece of the body.
inline constexpr HttpLimits wordPressLimits { std::chrono::seconds(6), std::chrono::seconds(12),
    std::chrono::seconds(12), std::chrono::seconds(12) };

// The items of a collection, and the same items as the site wrote them: the compact JSON text
// of each item, members in the order received, joined with ",". The cache file keeps that text.
struct WordPressItems
{
    QJsonArray items;
    QByteArray json;

    void append(const QJsonArray &pageItems, const QByteArray &compactPageArray);
    [[nodiscard]] QByteArray arrayText() const { return '[' + json + ']'; }
};

// Query entries of a collection request, sent in this order.
using WordPressQuery = QList<std::pair<QString, QString>>;

class WordPressCatalog
{
public:
    WordPressCatalog(QUrl apiBase, QString cacheFile, HttpLimits limits = wordPressLimits);

    // The site of the build's catalog host, cached in the app data directory. Throws the
    // FileSystemError of appDataDirectory() when that cannot be resolved.
    [[nodiscard]] static WordPressCatalog quillfen();

    // "https://" + host + "/wp-json/wp/v2/".
    [[nodiscard]] const QUrl &apiBase() const { return m_apiBase; }
    // App data directory + "/Katalog/wordpress.json".
    [[nodiscard]] const QString &cacheFile() const { return m_cacheFile; }

    // The catalog of the cache file, null for a file that is missing or unusable in any way.
    // The file is read from the event loop, after the caller has run on.
    [[nodiscard]] QCoro::Task<CatalogRef> readCache() const;

    // Fetches categories and posts with one client of its own, builds the catalog and saves the
    // answers as the new cache file. A save that fails for the file system is logged and does
    // not fail the refresh; every other failure does, and leaves the cache file as it was.
    [[nodiscard]] QCoro::Task<CatalogRef> refresh() const;

    // Every item of every page of the collection `endpoint` (relative to the API base), one
    // page after another, 100 items a page. Throws HttpError for a status other than 200,
    // FormatError for a body that is not a JSON array in UTF-8 or a repeated page count,
    // TimeoutError and NetworkError from the exchange.
    [[nodiscard]] QCoro::Task<WordPressItems> pages(HttpClient &client, QString endpoint, WordPressQuery query) const;

private:
    // Runs on a copy of the site, so that a refresh in flight does not depend on the object
    // it was started from.
    static QCoro::Task<CatalogRef> fetchCatalog(WordPressCatalog site);

    QUrl m_apiBase;
    QString m_cacheFile;
    HttpLimits m_limits;
};
