#pragma once

// Where the reader of one book stopped, kept in a small JSON file per book so that the book
// reopens there, also after the app was closed. The position never leaves the device.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

// A chapter id and the index of its first visible paragraph.
struct ReadingPosition
{
    QString chapter;
    qint64 paragraph = 0;

    bool operator==(const ReadingPosition &) const = default;
};

// One chapter's size as the book had it when it was last opened.
struct ChapterExtent
{
    QString id;
    QString title;
    qint64 paragraphs = 0;

    bool operator==(const ChapterExtent &) const = default;
};

// What a position file tells besides the position, as counted when the book was last opened:
// the paragraphs before the position, all paragraphs of the book, the chapter's title.
struct ReadingSummary
{
    ReadingPosition position;
    qint64 paragraphsBefore = 0;
    qint64 paragraphsInBook = 0; // 0 when the file does not tell
    QString chapterTitle;

    // Paragraphs before the position over all paragraphs; none when the file does not tell.
    [[nodiscard]] std::optional<double> fraction() const;
    bool operator==(const ReadingSummary &) const = default;
};

// The position store of one book. Saves run strictly one after another in the order they
// were asked for; a read sees every save asked for before it.
class ReadingProgress
{
public:
    // The store of the book with this key: `folder` + "/" + key + ".json". Touches no file.
    // Throws FormatError for a key that is not a valid book key.
    [[nodiscard]] static std::shared_ptr<ReadingProgress> forBook(const QString &folder, const QString &key);

    explicit ReadingProgress(QString file);
    ReadingProgress(const ReadingProgress &) = delete;
    ReadingProgress &operator=(const ReadingProgress &) = delete;

    [[nodiscard]] const QString &file() const { return m_file; }

    // The saved position, or none when there is no usable one (no file or folder, not JSON,
    // wrong shape). Throws FileSystemError or FormatError for any other failure of reading.
    QCoro::Task<std::optional<ReadingPosition>> read();

    // Queues the write of `position` behind every earlier save and returns its completion,
    // which carries its error. A failed save never holds up the next one.
    QFuture<void> save(const ReadingPosition &position);

    // The book's chapters as it was just opened: from now on each save also writes how far
    // the book is read and the chapter's title.
    void setOutline(QList<ChapterExtent> chapters) { m_outline = std::move(chapters); }
    // The saved position with what the file tells besides, or none as `read` gives it.
    QCoro::Task<std::optional<ReadingSummary>> readSummary();

    // The file's content for a position: {"chapter":"…","paragraph":N} without white space.
    [[nodiscard]] static QByteArray encode(const ReadingPosition &position);
    // With the summary's members when the outline knows the position's chapter.
    [[nodiscard]] static QByteArray encode(const ReadingPosition &position, const QList<ChapterExtent> &outline);
    [[nodiscard]] static std::optional<ReadingSummary> decodeSummary(const QByteArray &json);
    // The position a file's content holds, or none.
    [[nodiscard]] static std::optional<ReadingPosition> decode(const QByteArray &json);

private:
    QString m_file;
    QFuture<void> m_lastWrite;
    QList<ChapterExtent> m_outline;
};

// The app-wide stores in one folder (the app's: app data folder + "/Lesestand"): one per book
// key, made the first time a reader of that book is built, and reused for every later opening
// in the same run.
class ReadingProgressStores : public QObject
{
    Q_OBJECT

public:
    explicit ReadingProgressStores(QString folder, QObject *parent = nullptr);

    [[nodiscard]] const QString &folder() const { return m_folder; }
    [[nodiscard]] std::shared_ptr<ReadingProgress> forKey(const QString &key);

private:
    QString m_folder;
    QHash<QString, std::shared_ptr<ReadingProgress>> m_stores;
};
