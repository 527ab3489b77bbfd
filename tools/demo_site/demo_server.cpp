/*
 * Serves a small imitation of a WordPress site over TLS, answering from content held in memory.
 * Every connection has its own buffer: incoming bytes collect there, takeRequest cuts off one
 * complete request head at a time, answerDemoRequest turns it into a DemoResponse, and serialise
 * writes that out as HTTP/1.1 text. REST collections are filtered and sorted first, then cut into
 * pages and trimmed to the requested fields; other paths are looked up among the content's files.
 * The answering functions keep no state of their own, so the content and the connection buffers
 * are what lives on between requests.
 */
#include "demo_server.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSslServer>
#include <QSslSocket>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Compared in serve with the bytes left over after the complete requests were taken, so it bounds
// an unfinished head and not the traffic of a connection.
constexpr qsizetype headLimit = 64 * 1024;
const QByteArray restBase = "/wp-json/wp/v2/";

DemoResponse json(int status, const QJsonDocument &document)
{
    DemoResponse response;
    response.status = status;
    response.contentType = "application/json; charset=UTF-8";
    response.body = document.toJson(QJsonDocument::Compact);
    // Only permits compression; serialise decides, once it has seen what the client accepts.
    response.compressible = true;
    return response;
}

// WordPress's error object.
DemoResponse restError(int status, const QString &code, const QString &message, QJsonObject data = {})
{
    // The status is repeated inside the body, so a 404 carries "data":{"status":404} beside
    // whatever members the caller passed.
    data.insert(QStringLiteral("status"), status);
    return json(status,
        QJsonDocument(QJsonObject { { QStringLiteral("code"), code }, { QStringLiteral("message"), message },
            { QStringLiteral("data"), data } }));
}

DemoResponse invalidParameter(const QString &name, const QString &why)
{
    return restError(400, QStringLiteral("rest_invalid_param"), QStringLiteral("Invalid parameter(s): ") + name,
        QJsonObject { { QStringLiteral("params"), QJsonObject { { name, why } } } });
}

// Gives nullopt for empty text, trailing letters or a number beyond int, which lets callers tell a
// bad value from a real 0.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The members that `_fields` names; a nested name such as "title.rendered" keeps only that
// member of the nested object.
QJsonObject withFields(const QJsonObject &item, const QString &fields)
{
    // Without a field list the item passes through whole.
    if (fields.isEmpty())
        return item;
    QJsonObject result;
    for (const QString &field : fields.split(u',', Qt::SkipEmptyParts)) {
        const QString name = field.trimmed();
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0) {
            if (item.contains(name))
                result.insert(name, item.value(name));
            continue;
        }
        const QString outer = name.left(dot);
        const QString inner = name.mid(dot + 1);
        // A missing or non-object outer member becomes an empty object here, so the name is
        // skipped below without an error.
        const QJsonObject nested = item.value(outer).toObject();
        if (!nested.contains(inner))
            continue;
        // Starts from what earlier names already kept: "title.rendered,title.raw" ends with both
        // members under one "title", where a fresh object would lose the first.
        QJsonObject kept = result.value(outer).toObject();
        kept.insert(inner, nested.value(inner));
        result.insert(outer, kept);
    }
    return result;
}

// A bare "_embed", "1" or "true" asks for every relation; any other value is a comma list that
// must hold the relation's exact name.
bool embeds(const QUrlQuery &query, const QString &relation)
{
    if (!query.hasQueryItem(QStringLiteral("_embed")))
        return false;
    const QString value = query.queryItemValue(QStringLiteral("_embed"), QUrl::FullyDecoded);
    if (value.isEmpty() || value == u"1" || value == u"true")
        return true;
    return value.split(u',').contains(relation);
}

// One page of a collection with WordPress's paging rules and headers.
DemoResponse collectionPage(const QList<QJsonObject> &items, const DemoRequest &request, const QString &route)
{
    const QString perPageText = request.query.queryItemValue(QStringLiteral("per_page"));
    const QString pageText = request.query.queryItemValue(QStringLiteral("page"));
    // An absent or empty parameter takes the default, while text that is no number yields nullopt
    // and is refused below.
    const std::optional<int> perPage = perPageText.isEmpty() ? 10 : wholeNumber(perPageText);
    if (!perPage || *perPage < 1 || *perPage > 100)
        return invalidParameter(
            QStringLiteral("per_page"), QStringLiteral("per_page must be between 1 (inclusive) and 100 (inclusive)"));
    const std::optional<int> page = pageText.isEmpty() ? 1 : wholeNumber(pageText);
    if (!page || *page < 1)
        return invalidParameter(QStringLiteral("page"), QStringLiteral("page must be greater than or equal to 1"));

    const int total = int(items.size());
    // Rounds up: 21 items at 10 a page give (21 + 9) / 10 = 3 pages, and an empty collection gives
    // 0.
    const int totalPages = (total + *perPage - 1) / *perPage;
    // Page 1 stays valid for an empty collection, which answers with an empty array. This check
    // also has to precede the loop below, since it keeps the product of page and page size near
    // the total.
    if (*page > std::max(totalPages, 1))
        return restError(400, QStringLiteral("rest_post_invalid_page_number"),
            QStringLiteral("The page number requested is larger than the number of pages available."));

    QJsonArray body;
    const QString fields = request.query.queryItemValue(QStringLiteral("_fields"), QUrl::FullyDecoded);
    // Page 3 of 21 items at 10 a page runs from index 20 to min(21, 30), so it holds one item.
    for (int i = (*page - 1) * *perPage; i < std::min(total, *page * *perPage); ++i)
        body.append(withFields(items[i], fields));

    DemoResponse response = json(200, QJsonDocument(body));
    response.headers.append({ "X-WP-Total", QByteArray::number(total) });
    response.headers.append({ "X-WP-TotalPages", QByteArray::number(totalPages) });
    if (*page < totalPages) {
        // Copies the whole query and swaps just the page number, so that filters, order and page
        // size carry over to the next page.
        QUrlQuery next = request.query;
        next.removeAllQueryItems(QStringLiteral("page"));
        next.addQueryItem(QStringLiteral("page"), QString::number(*page + 1));
        response.headers.append({ "Link",
            "<" + restBase + route.toUtf8() + "?" + next.toString(QUrl::FullyEncoded).toUtf8() + ">; rel=\"next\"" });
    }
    return response;
}

DemoResponse categories(const DemoContent &content, const DemoRequest &request)
{
    QList<QJsonObject> items;
    for (const QJsonValue &category : content.categories)
        items.append(category.toObject());
    const QString orderBy = request.query.queryItemValue(QStringLiteral("orderby"));
    const bool byId = orderBy == u"id";
    // Names are compared by the rules of the current locale, so the order can differ between
    // machines; "id" gives a plain numeric order.
    std::stable_sort(items.begin(), items.end(), [byId](const QJsonObject &a, const QJsonObject &b) {
        if (byId)
            return a.value(QStringLiteral("id")).toInt() < b.value(QStringLiteral("id")).toInt();
        return a.value(QStringLiteral("name")).toString().localeAwareCompare(b.value(QStringLiteral("name")).toString())
            < 0;
    });
    // Ascending is the default here, the opposite of posts.
    if (request.query.queryItemValue(QStringLiteral("order")) == u"desc")
        std::reverse(items.begin(), items.end());
    return collectionPage(items, request, QStringLiteral("categories"));
}

DemoResponse posts(const DemoContent &content, const DemoRequest &request)
{
    // Unset means that no category filter was asked for, which differs from a set that holds no
    // ids.
    std::optional<QSet<int>> wanted;
    if (request.query.hasQueryItem(QStringLiteral("categories"))) {
        wanted.emplace();
        const QString list = request.query.queryItemValue(QStringLiteral("categories"), QUrl::FullyDecoded);
        for (const QString &id : list.split(u',', Qt::SkipEmptyParts)) {
            const std::optional<int> number = wholeNumber(id.trimmed());
            if (!number)
                return invalidParameter(
                    QStringLiteral("categories"), QStringLiteral("categories[0] is not of type integer."));
            wanted->insert(*number);
        }
    }
    const bool embedMedia = embeds(request.query, QStringLiteral("wp:featuredmedia"));
    QList<QJsonObject> items;
    for (const DemoPost &post : content.posts) {
        if (wanted) {
            const QJsonArray categories = post.post.value(QStringLiteral("categories")).toArray();
            // One shared category is enough: a post in 3 and 7 passes the filter "7,9".
            if (std::none_of(categories.begin(), categories.end(),
                    [&wanted](const QJsonValue &id) { return wanted->contains(id.toInt()); }))
                continue;
        }
        // Works on a copy, because "_embedded" belongs to this answer and must not end up in the
        // stored post.
        QJsonObject item = post.post;
        if (embedMedia && !post.media.isEmpty())
            item.insert(QStringLiteral("_embedded"),
                QJsonObject { { QStringLiteral("wp:featuredmedia"), QJsonArray { post.media } } });
        items.append(item);
    }
    const QString orderBy = request.query.queryItemValue(QStringLiteral("orderby"));
    const QString key = orderBy.isEmpty() || orderBy == u"date" ? QStringLiteral("date") : orderBy;
    // The dates are ISO texts of one length, so comparing the texts compares the times.
    std::stable_sort(items.begin(), items.end(), [&key](const QJsonObject &a, const QJsonObject &b) {
        // The sort key doubles as the member name in the post object. Numbers such as an id must
        // be compared as numbers, since as text "9" would come after "10".
        const QJsonValue left = a.value(key);
        const QJsonValue right = b.value(key);
        return left.isDouble() ? left.toDouble() > right.toDouble() : left.toString() > right.toString();
    });
    // The sort above puts the greatest first, so newest first is the default and "asc" turns the
    // finished list round.
    if (request.query.queryItemValue(QStringLiteral("order")) == u"asc")
        std::reverse(items.begin(), items.end());
    // Paging comes last, so the totals count the filtered posts and a page is a slice of the
    // sorted list.
    return collectionPage(items, request, QStringLiteral("posts"));
}

// A file, whole or the one byte range asked for.
DemoResponse file(const DemoFile &file, const DemoRequest &request)
{
    DemoResponse response;
    response.contentType = file.contentType;
    response.headers.append({ QByteArray("Accept-Ranges"), QByteArray("bytes") });
    const QByteArray range = request.header("range");
    const qint64 size = file.bytes.size();
    if (range.isEmpty()) {
        response.body = file.bytes;
        // Text and JSON shrink well, whereas other types are sent as they are.
        response.compressible = file.contentType.startsWith("text/") || file.contentType.startsWith("application/json");
        return response;
    }
    static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch match = rangePattern.match(QString::fromLatin1(range).trimmed());
    // Stays -1 until a usable start is found, and the check below rejects that value. Both bounds
    // are inclusive, hence size - 1 as the default end.
    qint64 first = -1;
    qint64 last = size - 1;
    if (match.hasMatch() && !match.captured(1).isEmpty()) {
        first = match.captured(1).toLongLong();
        // An end beyond the file is cut back: "bytes=900-5000" of 1000 bytes becomes 900 to 999.
        if (!match.captured(2).isEmpty())
            last = std::min(match.captured(2).toLongLong(), size - 1);
    } else if (match.hasMatch() && !match.captured(2).isEmpty()) {
        // Without a start the number counts from the end: "bytes=-200" of 1000 bytes gives 800 to
        // 999. Asking for more than the file holds starts at 0.
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    }
    // An empty file fails here for any range, as does "bytes=-0", whose start equals the size.
    if (first < 0 || first >= size || last < first) {
        response.status = 416;
        response.body.clear();
        // The star form names no range but tells the client the real size, so that it can ask
        // again.
        response.headers.append({ "Content-Range", "bytes */" + QByteArray::number(size) });
        return response;
    }
    response.status = 206;
    // The end is inclusive, so "bytes=0-99" takes 99 - 0 + 1 = 100 bytes.
    response.body = file.bytes.mid(first, last - first + 1);
    response.headers.append({ "Content-Range",
        "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size) });
    return response;
}

// Returns an empty array on failure. That is unambiguous, because even empty input compresses to a
// gzip header and trailer.
QByteArray gzip(const QByteArray &bytes)
{
    z_stream stream {};
    // 16 added to the window bits asks zlib for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the largest size the output can reach, which lets the single deflate call
    // with Z_FINISH complete without a loop.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    // The cast satisfies zlib's non-const pointer type; deflate only reads its input.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// The first gzip entry decides: "gzip, br" accepts and "gzip;q=0" refuses. A missing header
// arrives as empty text and counts as a refusal.
bool acceptsGzip(const DemoRequest &request)
{
    for (const QByteArray &coding : request.header("accept-encoding").split(',')) {
        const QList<QByteArray> parts = coding.split(';');
        if (parts.first().trimmed().toLower() != "gzip")
            continue;
        return parts.size() < 2 || parts[1].trimmed() != "q=0";
    }
    return false;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Status";
    }
}

// Takes the response by value, because compression replaces the body and adds headers.
QByteArray serialise(DemoResponse response, const DemoRequest &request, bool keepAlive)
{
    if (response.compressible && acceptsGzip(request)) {
        // Must happen before Content-Length is written, which has to count the bytes that are
        // really sent. If gzip fails, the plain body goes out.
        const QByteArray compressed = gzip(response.body);
        if (!compressed.isEmpty()) {
            response.body = compressed;
            response.headers.append({ QByteArray("Content-Encoding"), QByteArray("gzip") });
        }
    }
    // Sent even when this answer stayed plain, so that a cache keeps the two forms apart.
    if (response.compressible)
        response.headers.append({ QByteArray("Vary"), QByteArray("Accept-Encoding") });
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    head += "Server: QUILLFEN-Demo-Site\r\n";
    head += "Date: "
        + QLocale::c()
              .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
              .toLatin1()
        + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : std::as_const(response.headers))
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += "\r\n";
    // HEAD gets the same headers as GET, including the length of the body that is left out.
    return request.method == "HEAD" ? head : head + response.body;
}

// The request line and headers of one request, when the buffer holds all of them.
std::optional<DemoRequest> takeRequest(QByteArray &buffer)
{
    // The blank line ends the head. Until it has arrived the buffer stays untouched and the caller
    // waits for more bytes.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    // Removes just this head; what follows may be the start of the next request.
    buffer.remove(0, end + 4);
    DemoRequest request;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        return DemoRequest {};
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    // The query is split off before decoding, so an encoded "%3F" in the path is not taken for its
    // start.
    request.path = QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Splits at the first colon, so "Host: localhost:8443" keeps its port. Names are stored in
        // lower case, which DemoRequest::header relies on.
        if (colon > 0)
            request.headers.append({ lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed() });
    }
    return request;
}

} // namespace

// Compares exactly, so callers must pass the name in lower case. The first match wins, and an
// absent header looks the same as an empty one.
QByteArray DemoRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

DemoResponse answerDemoRequest(const DemoContent &content, const DemoRequest &request)
{
    // HEAD is answered like GET from here on; serialise drops the body.
    if (request.method != "GET" && request.method != "HEAD") {
        DemoResponse response = restError(405, QStringLiteral("rest_no_route"),
            QStringLiteral("No route was found matching the URL and request method."));
        response.headers.append({ QByteArray("Allow"), QByteArray("GET, HEAD") });
        return response;
    }
    QByteArray path = request.path;
    if (path.startsWith("/wp-json/")) {
        // Makes "posts/" and "posts" the same route. The size check leaves the bare base path with
        // its slash.
        if (path.endsWith('/') && path.size() > restBase.size())
            path.chop(1);
        if (path == restBase + "categories")
            return categories(content, request);
        if (path == restBase + "posts")
            return posts(content, request);
        // Ends the REST branch, so a content file stored below "/wp-json/" would not be reached.
        return restError(404, QStringLiteral("rest_no_route"),
            QStringLiteral("No route was found matching the URL and request method."));
    }
    // The decoded path must equal a key of the map; nothing is read from disk here.
    const auto found = content.files.constFind(path);
    if (found != content.files.cend())
        return file(*found, request);
    DemoResponse missing;
    missing.status = 404;
    missing.contentType = "text/html; charset=UTF-8";
    missing.body = "<!DOCTYPE html><html lang=\"de\"><body><h1>Seite nicht gefunden</h1></body></html>";
    missing.compressible = true;
    return missing;
}

DemoServer::DemoServer(DemoContent content, QSslConfiguration tls, QObject *parent)
    : QObject(parent)
    , m_content(std::move(content))
    , m_server(new QSslServer(this))
{
    m_server->setSslConfiguration(tls);
    // For a QSslServer this signal comes once the TLS handshake is done, so the sockets that
    // accept takes are already encrypted.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &DemoServer::accept);
}

DemoServer::~DemoServer() = default;

bool DemoServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

void DemoServer::setContent(DemoContent content)
{
    // Open connections see the new content from their next request on, because serve reads
    // m_content afresh for each one.
    m_content = std::move(content);
}

quint16 DemoServer::port() const
{
    // When listen was given port 0, this is the port the system picked.
    return m_server->serverPort();
}

QString DemoServer::errorString() const
{
    return m_server->errorString();
}

void DemoServer::accept()
{
    // Several connections may be waiting by the time this runs, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection())
        serve(socket);
}

void DemoServer::serve(QTcpSocket *socket)
{
    // Shared with the lambda below, which keeps it alive between reads for as long as the
    // connection exists.
    auto buffer = std::make_shared<QByteArray>();
    // Without this, closed sockets would pile up as children of the server until it is destroyed.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // One read may bring part of a request or several at once. The loop answers the complete
        // ones in the order they came and leaves the rest buffered.
        while (std::optional<DemoRequest> request = takeRequest(*buffer)) {
            if (request->method.isEmpty()) {
                socket->disconnectFromHost();
                return;
            }
            // HTTP/1.1 keeps connections open unless told otherwise, so a missing header means
            // keep-alive.
            const bool keepAlive = request->header("connection").toLower() != "close";
            const DemoResponse response = answerDemoRequest(m_content, *request);
            // One line a request, for whoever watches the demo.
            std::fprintf(stderr, "%s %s%s%s -> %d\n", request->method.constData(), request->path.constData(),
                request->query.isEmpty() ? "" : "?", qPrintable(request->query.toString(QUrl::FullyEncoded)),
                response.status);
            socket->write(serialise(response, *request, keepAlive));
            if (!keepAlive) {
                // Closes after the pending bytes are written, so the answer still gets out.
                socket->disconnectFromHost();
                return;
            }
        }
        // Checked after the loop, so what remains is a head without its end. Checking before it
        // could reject a burst of complete small requests.
        if (buffer->size() > headLimit) {
            DemoResponse tooLarge;
            tooLarge.status = 431;
            // No request could be parsed, so an empty one stands in; it accepts no gzip and is not
            // HEAD.
            socket->write(serialise(tooLarge, DemoRequest {}, false));
            socket->disconnectFromHost();
        }
    });
}
