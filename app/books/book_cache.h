#pragma once

// Delivers the chapters of a book and keeps every downloaded EPUB file on the device, so that
// a book is fetched once and read offline afterwards. A local copy that opens is used for
// good; one that no longer opens is downloaded again and replaced.

#include "book_chapters.h"
#include "http_client.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

// Called with no value when a download begins, then with the fraction received (0 to 1)
// after each chunk, when the server gave the file's length.
using DownloadProgress = std::function<void(std::optional<double> fraction)>;

inline constexpr HttpLimits bookDownloadLimits { std::chrono::seconds(25), std::chrono::seconds(25),
    std::chrono::seconds(25), std::chrono::seconds(25) };

// A QObject so that QML can hand the app-wide cache to the screens that read books.
class BookCache : public QObject
{
    Q_OBJECT
    // Counts every change of which books are kept (a download saved, a copy removed), so
    // that bindings over holds() are evaluated again.
    Q_PROPERTY(int revision READ revision NOTIFY booksChanged)
    // Counts every change of a running download's progress.
    Q_PROPERTY(int progressRevision READ progressRevision NOTIFY progressChanged)

public:
    explicit BookCache(QString directory, HttpLimits limits = bookDownloadLimits, QObject *parent = nullptr);

    [[nodiscard]] const QString &directory() const { return m_directory; }
    // The local copy of the book with this key.
    [[nodiscard]] QString fileFor(const QString &key) const;
    // Whether a load of this key is running.
    [[nodiscard]] bool isPending(const QString &key) const { return m_pending.contains(key); }

    // Whether a copy of the book with this key is kept on the device (false for an invalid key).
    Q_INVOKABLE [[nodiscard]] bool holds(const QString &key) const;
    // Deletes the kept copy of the book (nothing else: its reading position stays); the next
    // open downloads it again. False when there was none or it could not be deleted.
    Q_INVOKABLE bool removeBook(const QString &key);
    // Whether a download of the book is running, and how far it is: 0 to 1, or -1 while the
    // size is unknown (also when none runs).
    Q_INVOKABLE [[nodiscard]] bool isDownloading(const QString &key) const { return m_downloads.contains(key); }
    Q_INVOKABLE [[nodiscard]] double downloadFraction(const QString &key) const { return m_downloads.value(key, -1.0); }
    // What the kept copies take on the device, in bytes.
    [[nodiscard]] qint64 bytesUsed() const;

    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] int progressRevision() const { return m_progressRevision; }

    // The book's chapters. Joins the load already running for the key (whose progress goes
    // to its first caller only) or starts one. Throws the load's error; FormatError for a key
    // that is not a valid book key, before anything is read or fetched.
    QCoro::Task<QList<Chapter>> open(QString key, QUrl address, DownloadProgress onProgress);

    // The EPUB file's bytes, fetched with a client of its own. Throws HttpError
    // "EPUB-Download: HTTP <status>", TimeoutError, NetworkError, or FormatError
    // "Unvollständiger EPUB-Download" for an empty body or one whose length differs from the
    // length the server gave.
    QCoro::Task<QByteArray> download(QUrl address, DownloadProgress onProgress);

Q_SIGNALS:
    void booksChanged();
    void progressChanged();

private:
    void setDownload(const QString &key, std::optional<double> fraction, bool running);

    // One load of a key that open() has checked: the local copy if it opens, else a download
    // that is parsed before it is saved.
    QCoro::Task<QList<Chapter>> load(QString key, QUrl address, DownloadProgress onProgress);
    QCoro::Task<> runLoad(QString key, QUrl address, DownloadProgress onProgress, QPromise<QList<Chapter>> promise);

    QString m_directory;
    HttpLimits m_limits;
    QHash<QString, QFuture<QList<Chapter>>> m_pending;
    QHash<QString, double> m_downloads;
    int m_revision = 0;
    int m_progressRevision = 0;
};
