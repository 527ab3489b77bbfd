#include "wordpress_catalog.h"

#include "app_data.h"
#include "catalog_index.h"
#include "catalog_log.h"
#include "catalog_parser.h"
#include "diagnostics.h"
#include "errors.h"
#include "text_input.h"
#include "worker.h"

#include "build_settings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <coroutine>
#include <memory>
#include <optional>

namespace {

constexpr int itemsPerPage = 100;
const QByteArray totalPagesHeader = QByteArrayLiteral("x-wp-totalpages");

// Resumes the awaiting coroutine from a queued event of the application object: the caller
// runs on first, and nothing is resumed inside another object's signal.
struct NextEventLoopTurn
{
    [[nodiscard]] bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept { }
};

// Form encoding in which only ASCII letters, digits and "-._~" stand for themselves.
QString formEncoded(const WordPressQuery &query)
{
    QByteArrayList entries;
    for (const auto &[key, value] : query)
        entries.append(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return QString::fromLatin1(entries.join('&'));
}

QUrl pageUrl(const QUrl &collection, WordPressQuery query, qint64 page)
{
    query.append({ QStringLiteral("per_page"), QString::number(itemsPerPage) });
    query.append({ QStringLiteral("page"), QString::number(page) });
    QUrl url = collection;
    url.setQuery(formEncoded(query));
    return url;
}

// Valid JSON text without the white space between its tokens. Unlike decoding and encoding
// again with Qt, whose objects sort their members, this keeps every member where the site put it.
QByteArray compactJson(const QByteArray &json)
{
    QByteArray compact;
    compact.reserve(json.size());
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            compact += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            compact += c;
            inString = c == '"';
        }
    }
    return compact;
}

struct Page
{
    QJsonArray items;
    QByteArray compactText;
};

// A body holding, say, a bare number is JSON that is no array, not malformed text.
Page itemsOfPage(const QByteArray &body)
{
    const QString text = requireUtf8(body, QStringLiteral("WordPress-Antwort"));
    const std::optional<QJsonValue> items = parseJsonValue(text);
    if (!items)
        throw FormatError(QStringLiteral("WordPress-Antwort ist kein gültiges JSON"));
    if (!items->isArray())
        throw FormatError(QStringLiteral("Ungültige WordPress-Antwort"));
    return { items->toArray(), compactJson(text.toUtf8()) };
}

// The page count that page 1 announces; 1 when it announces none that reads as a number.
qint64 totalPages(const HttpResponse &response)
{
    if (response.headerRepeated(totalPagesHeader))
        throw FormatError(QStringLiteral("WordPress-Antwort nennt x-wp-totalpages mehrfach"));
    bool isNumber = false;
    const qint64 count = response.header(totalPagesHeader).value_or(QByteArray()).toLongLong(&isNumber, 10);
    return isNumber ? count : 1;
}

// The posts' category filter: the ids of all four sections in section order, each once.
QString categoryFilter(const CatalogIndex &index)
{
    CategoryIdSet ids;
    for (const CatalogSection section : allCatalogSections) {
        for (const qint64 id : index.section(section).ids())
            ids.insert(id);
    }
    QStringList texts;
    for (const qint64 id : ids.ids())
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

QByteArray cacheBytes(const WordPressItems &categories, const WordPressItems &posts)
{
    return "{\"categories\":" + categories.arrayText() + ",\"posts\":" + posts.arrayText() + '}';
}

CatalogRef catalogOfCacheFile(const QString &file)
{
    QByteArray bytes;
    try {
        bytes = readWholeFile(file, QStringLiteral("Katalog-Cache konnte nicht gelesen werden"));
    } catch (const FileSystemError &) {
        return nullptr;
    }
    const std::optional<QString> text = decodeUtf8Strictly(bytes);
    if (!text)
        return nullptr;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    const QJsonValue categories = document.object().value(QLatin1String("categories"));
    const QJsonValue posts = document.object().value(QLatin1String("posts"));
    if (!document.isObject() || !categories.isArray() || !posts.isArray())
        return nullptr;
    try {
        return std::make_shared<const Catalog>(parseCatalog(catalogIndex(categories.toArray()), posts.toArray()));
    } catch (const FormatError &) {
        // Cached categories that lack a section are as unusable as a broken file.
        return nullptr;
    }
}

// The lambdas are made outside the coroutines: g++ 12 mishandles a lambda made inside a
// coroutine that captures one of its values, destroying the coroutine's copy.
QCoro::Task<CatalogRef> cacheFileOnWorker(const QString &file)
{
    return onWorker([file] { return catalogOfCacheFile(file); });
}

QCoro::Task<CatalogIndex> indexOnWorker(const QJsonArray &categories)
{
    return onWorker([categories] { return catalogIndex(categories); });
}

QCoro::Task<CatalogRef> catalogOnWorker(const CatalogIndex &index, const QJsonArray &posts)
{
    return onWorker([index, posts] { return std::make_shared<const Catalog>(parseCatalog(index, posts)); });
}

QCoro::Task<CatalogRef> readCacheFile(QString file)
{
    // Reading and parsing a large cache takes a while; the caller (the app's start) goes on
    // first, and the window stays responsive meanwhile.
    co_await NextEventLoopTurn {};
    co_return co_await cacheFileOnWorker(file);
}

} // namespace

WordPressCatalog::WordPressCatalog(QUrl apiBase, QString cacheFile, HttpLimits limits)
    : m_apiBase(std::move(apiBase))
    , m_cacheFile(std::move(cacheFile))
    , m_limits(limits)
{ }

WordPressCatalog WordPressCatalog::quillfen()
{
    QUrl apiBase;
    apiBase.setScheme(QStringLiteral("https"));
    apiBase.setAuthority(BuildSettings::catalogHost());
    apiBase.setPath(QStringLiteral("/wp-json/wp/v2/"));
    return { apiBase, appDataDirectory() + QStringLiteral("/Katalog/wordpress.json") };
}

QCoro::Task<CatalogRef> WordPressCatalog::readCache() const
{
    return readCacheFile(m_cacheFile);
}

QCoro::Task<CatalogRef> WordPressCatalog::refresh() const
{
    return fetchCatalog(*this);
}

QCoro::Task<CatalogRef> WordPressCatalog::fetchCatalog(WordPressCatalog site)
{
    // Closed on every path when the frame ends, failures included: connections still open are cut.
    HttpClient client(HttpClientOptions { site.m_limits, false });
    const WordPressQuery categoryQuery { { QStringLiteral("_fields"), QStringLiteral("id,parent,slug,name") } };
    const WordPressItems categories = co_await site.pages(client, QStringLiteral("categories"), categoryQuery);
    // Building the catalog runs on a worker, which hands back plain immutable values.
    const CatalogIndex index = co_await indexOnWorker(categories.items);
    const WordPressQuery postQuery { { QStringLiteral("categories"), categoryFilter(index) },
        { QStringLiteral("_embed"), QStringLiteral("wp:featuredmedia") },
        { QStringLiteral("_fields"), QStringLiteral("slug,title,excerpt,content,link,categories,_links,_embedded") },
        { QStringLiteral("orderby"), QStringLiteral("date") }, { QStringLiteral("order"), QStringLiteral("desc") } };
    const WordPressItems posts = co_await site.pages(client, QStringLiteral("posts"), postQuery);
    const CatalogRef catalog = co_await catalogOnWorker(index, posts.items);
    try {
        co_await saveAppFile(site.m_cacheFile, cacheBytes(categories, posts));
    } catch (const FileSystemError &error) {
        logDiagnostic(lcCatalog(), QStringLiteral("Katalog konnte nicht gespeichert werden: "), error);
    }
    co_return catalog;
}

void WordPressItems::append(const QJsonArray &pageItems, const QByteArray &compactPageArray)
{
    for (const auto &item : pageItems)
        items.append(item);
    // The page's own brackets go; an empty page adds nothing.
    const QByteArray inner = compactPageArray.mid(1, compactPageArray.size() - 2);
    if (inner.isEmpty())
        return;
    if (!json.isEmpty())
        json += ',';
    json += inner;
}

QCoro::Task<WordPressItems> WordPressCatalog::pages(HttpClient &client, QString endpoint, WordPressQuery query) const
{
    const HttpHeaders headers { { QByteArrayLiteral("accept"), QByteArrayLiteral("application/json") },
        { QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache") } };
    const QUrl collection = m_apiBase.resolved(QUrl(endpoint));
    WordPressItems items;
    qint64 pageCount = 1;
    for (qint64 page = 1; page <= pageCount; ++page) {
        const QUrl url = pageUrl(collection, query, page);
        HttpResponse response = co_await client.get(url, headers);
        if (response.status() != 200)
            throw HttpError(QStringLiteral("WordPress HTTP %1").arg(response.status()), response.status(), url);
        if (page == 1)
            pageCount = totalPages(response);
        // A failure while reading leaves this scope, and the response's end aborts the rest
        // of the body at once.
        const Page received = itemsOfPage(co_await response.readAll());
        items.append(received.items, received.compactText);
    }
    co_return items;
}
