/*
 * Keeps each book's reading position in a JSON file of its own. A save adds the chapter's title
 * and paragraph counts when the outline holds the chapter, so that a summary with a fraction can
 * be made from the file alone. Reads wait for the last write started through the same object, and
 * each save is handed the write before it. That order holds only between callers sharing one
 * object, which is why ReadingProgressStores gives out the same one for the same key.
 */
#include "reading_progress.h"

#include "app_data.h"
#include "book_key.h"
#include "errors.h"
#include "text_input.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <qcorofuture.h>

std::shared_ptr<ReadingProgress> ReadingProgress::forBook(const QString &folder, const QString &key)
{
    // The key becomes part of the file's path, so it is checked before the path is put together.
    requireValidBookKey(key);
    return std::make_shared<ReadingProgress>(folder + u'/' + key + QStringLiteral(".json"));
}

ReadingProgress::ReadingProgress(QString file)
    : m_file(std::move(file))
    , m_lastWrite(QtFuture::makeReadyFuture())
{ }

QCoro::Task<std::optional<ReadingPosition>> ReadingProgress::read()
{
    // Without this wait, a read soon after save() could find the file as it was before.
    co_await settled(m_lastWrite);
    // A book never opened has no file, and perhaps no folder either.
    if (!QFileInfo::exists(m_file))
        co_return std::nullopt;
    // The result of requireUtf8 is dropped because the call is made for its check only; decode
    // takes the bytes themselves.
    const QByteArray bytes = readWholeFile(m_file, QStringLiteral("Lesestand konnte nicht gelesen werden"));
    (void)requireUtf8(bytes, QStringLiteral("Lesestand ") + m_file);
    co_return decode(bytes);
}

QCoro::Task<std::optional<ReadingSummary>> ReadingProgress::readSummary()
{
    co_await settled(m_lastWrite);
    if (!QFileInfo::exists(m_file))
        co_return std::nullopt;
    const QByteArray bytes = readWholeFile(m_file, QStringLiteral("Lesestand konnte nicht gelesen werden"));
    (void)requireUtf8(bytes, QStringLiteral("Lesestand ") + m_file);
    co_return decodeSummary(bytes);
}

QFuture<void> ReadingProgress::save(const ReadingPosition &position)
{
    // The position is encoded now, with the outline as it stands at this call. The new future
    // replaces the old one, so that the next read or save follows this write.
    m_lastWrite = saveAppFileAfter(m_lastWrite, m_file, encode(position, m_outline));
    return m_lastWrite;
}

QByteArray ReadingProgress::encode(const ReadingPosition &position)
{
    // QJsonObject keeps its keys sorted, which gives exactly the file's member order.
    const QJsonObject object { { QStringLiteral("chapter"), position.chapter },
        { QStringLiteral("paragraph"), position.paragraph } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray ReadingProgress::encode(const ReadingPosition &position, const QList<ChapterExtent> &outline)
{
    qint64 total = 0;
    std::optional<qint64> before;
    QString chapterTitle;
    // The loop goes on after the match, since the total needs every chapter. With chapters of 10,
    // 20 and 5 paragraphs, paragraph 4 of the second gives 14 before and 35 in all. If an id
    // occurs twice, the first one counts.
    for (const ChapterExtent &chapter : outline) {
        if (!before && chapter.id == position.chapter) {
            // Only the count is clamped; the paragraph itself is written as given. The chapter's
            // number of paragraphs must not be negative, or the clamp's bounds would be reversed.
            before = total + std::clamp<qint64>(position.paragraph, 0, chapter.paragraphs);
            chapterTitle = chapter.title;
        }
        total += chapter.paragraphs;
    }
    // Without the chapter in the outline, or without any paragraphs, there is no fraction to
    // store, so only the position is written.
    if (!before || total <= 0)
        return encode(position);
    const QJsonObject object { { QStringLiteral("chapter"), position.chapter },
        { QStringLiteral("chapterTitle"), chapterTitle }, { QStringLiteral("paragraph"), position.paragraph },
        { QStringLiteral("paragraphsBefore"), *before }, { QStringLiteral("paragraphsInBook"), total } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ReadingSummary> ReadingProgress::decodeSummary(const QByteArray &json)
{
    const std::optional<ReadingPosition> position = decode(json);
    if (!position)
        return std::nullopt;
    ReadingSummary summary { *position, 0, 0, {} };
    // Parsed a second time because decode returns only the position; its success means that the
    // content is a JSON object.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const std::optional<qint64> before = wholeNumber(object.value(QStringLiteral("paragraphsBefore")));
    const std::optional<qint64> total = wholeNumber(object.value(QStringLiteral("paragraphsInBook")));
    // Anything that does not add up is left out; the position stands on its own.
    if (before && total && *before >= 0 && *total > 0 && *before <= *total) {
        summary.paragraphsBefore = *before;
        summary.paragraphsInBook = *total;
    }
    const QJsonValue title = object.value(QStringLiteral("chapterTitle"));
    if (title.isString())
        summary.chapterTitle = title.toString();
    return summary;
}

std::optional<double> ReadingSummary::fraction() const
{
    // A total of 0 is what decodeSummary leaves when the counts are missing or do not fit
    // together. Otherwise 14 of 35 gives 0.4.
    if (paragraphsInBook <= 0)
        return std::nullopt;
    return double(paragraphsBefore) / double(paragraphsInBook);
}

std::optional<ReadingPosition> ReadingProgress::decode(const QByteArray &json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue chapter = object.value(QStringLiteral("chapter"));
    const std::optional<qint64> paragraph = wholeNumber(object.value(QStringLiteral("paragraph")));
    // Damaged content gives no position, just as a missing file does. There is no upper limit
    // here, as the chapter's length is not known; readerStart clamps to it.
    if (!chapter.isString() || !paragraph || *paragraph < 0)
        return std::nullopt;
    return ReadingPosition { chapter.toString(), *paragraph };
}

ReadingProgressStores::ReadingProgressStores(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{ }

std::shared_ptr<ReadingProgress> ReadingProgressStores::forKey(const QString &key)
{
    auto found = m_stores.constFind(key);
    if (found != m_stores.cend())
        return *found;
    // Inserted only once forBook has returned, so a key it throws on leaves no entry behind.
    auto store = ReadingProgress::forBook(m_folder, key);
    m_stores.insert(key, store);
    return store;
}
