#pragma once

// The one place where the app speaks HTTP: a client made for one operation, with a time
// limit for every stage of an exchange, that turns what happens on the wire into a
// response or one of the named errors (TimeoutError, NetworkError).

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;
class QNetworkReply;
class ReplyWatch;

struct HttpLimits
{
    std::chrono::milliseconds connect; // from sending until the connection stands (TLS included)
    std::chrono::milliseconds open; // from sending until the request is out
    std::chrono::milliseconds head; // from the request being out until the response head
    std::chrono::milliseconds chunkGap; // from the head to the first body chunk, and between chunks
};

struct HttpClientOptions
{
    HttpLimits limits;
    bool followRedirects = false;
    // How much of a body Qt may hold before it is read; a caller with a size cap keeps this
    // near the cap, so that an oversized body never occupies much more memory than that.
    qint64 bufferBytes = 256 * 1024;
};

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// A response whose head has arrived; the body is read chunk by chunk. Move-only.
class HttpResponse
{
public:
    HttpResponse();
    explicit HttpResponse(std::unique_ptr<ReplyWatch> watch);
    HttpResponse(HttpResponse &&) noexcept;
    HttpResponse &operator=(HttpResponse &&) noexcept;
    ~HttpResponse();

    [[nodiscard]] int status() const;
    [[nodiscard]] const QUrl &url() const;
    // The Content-Length the server gave, none when it gave none.
    [[nodiscard]] std::optional<qint64> contentLength() const;
    // A response header by name (any letter case), none when absent.
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    // Whether the server sent the header more than once. Qt's client joins repeats into one
    // value separated by ", ", so a single value holding ", " counts as repeated too.
    [[nodiscard]] bool headerRepeated(const QByteArray &name) const;

    // The next piece of the body, none at its end. Throws TimeoutError when no piece comes
    // within the chunk gap, NetworkError when the body breaks off or the client was closed.
    QCoro::Task<std::optional<QByteArray>> nextChunk();
    // The rest of the body, read to its end.
    QCoro::Task<QByteArray> readAll();
    // Stops reading and drops the rest of the body with its connection.
    void cancel();

private:
    std::unique_ptr<ReplyWatch> m_watch;
};

// An HTTP client for one operation. Its connections are cut when it is closed or destroyed,
// whatever is still running. Only the headers a caller gives are added to Qt's own.
class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Sends a GET with the given headers (replacing Qt's value for the same name) and waits
    // for the response head, whatever its status. Throws TimeoutError or NetworkError.
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers = {});
    // Aborts every exchange and drops every connection at once. Safe to call twice.
    void close();

private:
    HttpClientOptions m_options;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
