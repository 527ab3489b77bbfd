/*
 * Builds the row of books and audio files that can be continued. reload() gathers candidates from
 * the reading files and the listening entries, matches them with the catalog, and lets
 * continueCards() drop the removed ones, sort by last use and cut to the limit. A change of
 * catalog, listening positions, reading folder or removals file runs reload(), and so does
 * removing a card. ContinueRemovals keeps the removals as JSON on disk. Playing a card looks its
 * listening entry up again instead of using the position held in the card.
 */
#include "continue_row.h"

#include "album_return.h"
#include "app_data.h"
#include "assets.h"
#include "book_progress.h"
#include "diagnostics.h"
#include "errors.h"
#include "screens_log.h"
#include "story.h"
#include "text_input.h"
#include "track_functions.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcorotask.h>

#include <algorithm>

namespace {

const QString removalsReadFailure = QStringLiteral("Weiter-Reihe konnte nicht gelesen werden: ");
const QString removalsSaveFailure = QStringLiteral("Weiter-Reihe konnte nicht gespeichert werden: ");

// Returns the first match in the order of allCatalogSections, so a story filed in two sections is
// found once; null when nothing matches.
template <typename Match> CatalogStoryRef findStory(const Catalog &catalog, Match match)
{
    for (const CatalogSection section : allCatalogSections) {
        for (const CatalogStoryRef &story : catalog.stories(section)) {
            if (match(*story))
                return story;
        }
    }
    return nullptr;
}

// Takes its arguments by value, because a coroutine's reference parameters can dangle once it
// suspends. The caller drops the task, so a failure has to end here, in the log.
QCoro::Task<> saveLogged(QString file, QByteArray bytes)
{
    try {
        co_await saveAppFile(std::move(file), std::move(bytes));
    } catch (const std::exception &failure) {
        logDiagnostic(lcScreens(), removalsSaveFailure, failure);
    }
}

} // namespace

QString remainingTimeText(qint64 positionMs, std::optional<qint64> durationMs)
{
    // Without a known length there is no rest to name, and the card's progress stays empty.
    if (!durationMs || *durationMs <= 0)
        return {};
    // A negative position counts as the start, and one past the end leaves a rest of 0.
    const qint64 restMs = std::max<qint64>(0, *durationMs - std::max<qint64>(0, positionMs));
    // Rounds up to whole minutes and shows at least one: 61,000 ms left give 120,999 / 60,000 = 2,
    // and 0 ms left still give 1.
    const qint64 minutes = std::max<qint64>(1, (restMs + 59'999) / 60'000);
    return QStringLiteral("noch %1 Min.").arg(minutes);
}

QString continueCardName(const ContinueCard &card)
{
    QStringList parts { card.title, card.detail, card.progress };
    // A card without a detail then reads as title and progress, with no doubled comma.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString continueRemoveName(const ContinueCard &card)
{
    return continueRemoveText + QStringLiteral(": ") + card.title;
}

QList<ContinueCard> continueCards(
    QList<ContinueCard> candidates, const QHash<QString, qint64> &removedAtUse, qsizetype limit)
{
    candidates.removeIf([&](const ContinueCard &card) {
        const auto removed = removedAtUse.constFind(card.key);
        // A removal holds only for the use it was made at. With 1,000 stored, the card stays out
        // while its usedAtMs is 1,000 and returns once it is 1,001.
        return removed != removedAtUse.cend() && card.usedAtMs <= *removed;
    });
    // Newest first; cards with equal times keep the order they came in, which from reload() means
    // books before audio.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const ContinueCard &a, const ContinueCard &b) { return a.usedAtMs > b.usedAtMs; });
    // The cut comes last, so removed cards take up no place and the oldest uses are the ones that
    // fall away.
    if (candidates.size() > limit)
        candidates.resize(limit);
    return candidates;
}

QList<ContinueCard> bookCards(const Catalog &catalog, const QString &readingFolder)
{
    QList<ContinueCard> cards;
    // QDir takes an empty path as the working directory, whose JSON files are no reading
    // positions.
    if (readingFolder.isEmpty())
        return cards;
    const QFileInfoList files = QDir(readingFolder).entryInfoList({ QStringLiteral("*.json") }, QDir::Files);
    for (const QFileInfo &file : files) {
        // The file name without its last suffix is the book's key: "abc.json" gives "abc", which
        // has to be a slug in the catalog or the key of a built-in story.
        const QString key = file.completeBaseName();
        const CatalogStoryRef story = findStory(
            catalog, [&](const CatalogStory &candidate) { return candidate.epub && candidate.slug == key; });
        // The catalog goes first; a built-in story is looked up only when no catalog story with an
        // EPUB has this slug. A file that matches neither gets no card.
        const Story *builtIn = story ? nullptr : builtInStory(key);
        if (!story && !builtIn)
            continue;
        std::optional<ReadingSummary> summary;
        try {
            summary = ReadingProgress::decodeSummary(
                readWholeFile(file.filePath(), QStringLiteral("Lesestand konnte nicht gelesen werden")));
        } catch (const AppError &) {
            // The reader shows its note when the book is opened; the row leaves it out.
        }
        // Covers both the failed read above and a decode that gave no summary.
        if (!summary)
            continue;
        ContinueCard card;
        card.kind = ContinueCard::Kind::book;
        // The prefix keeps books and audio files apart, since the keys of both go into the same
        // map of removals.
        card.key = QStringLiteral("buch:") + key;
        // When story is null, the check above has already made sure that builtIn is set.
        card.book = story ? storyFromCatalog(*story) : *builtIn;
        card.title = card.book->title;
        card.detail = summary->chapterTitle;
        card.progress = progressPercentText(summary->fraction());
        card.cover = card.book->imageUrl.value_or(QUrl());
        card.coverAsset = card.book->coverAsset();
        // The file's modification time stands for the last use, so a later write to the file
        // brings a removed book back into the row.
        card.usedAtMs = file.lastModified().toMSecsSinceEpoch();
        card.story = story;
        cards.append(std::move(card));
    }
    return cards;
}

QList<ContinueCard> audioCards(const Catalog &catalog, const QList<ListeningEntry> &entries)
{
    QList<ContinueCard> cards;
    for (const ListeningEntry &entry : entries) {
        // An entry belongs to the first story that has the same audio file among its own. If the
        // catalog no longer holds the file, the entry makes no card.
        const CatalogStoryRef story = findStory(catalog, [&](const CatalogStory &candidate) {
            return std::any_of(candidate.audio.cbegin(), candidate.audio.cend(),
                [&](const AudioItem &audio) { return audio.isSameFile(entry.item.audio); });
        });
        if (!story)
            continue;
        ContinueCard card;
        card.kind = ContinueCard::Kind::audio;
        card.key = QStringLiteral("audio:") + audioFileKey(entry.url());
        card.title = story->title;
        card.detail = currentTrackTitle(entry.item.audio, entry.positionMs, entry.item.albumTitle);
        card.progress = remainingTimeText(entry.positionMs, entry.durationMs);
        // The cover stored with the entry wins over the story's picture. With neither, the address
        // stays empty and data() can turn to coverAsset.
        card.cover = entry.item.cover.value_or(story->image.value_or(QUrl()));
        card.coverAsset = entry.item.coverAsset.value_or(QString());
        card.usedAtMs = entry.usedAtMs;
        card.story = story;
        card.audio = entry.item.audio;
        card.startMs = entry.positionMs;
        cards.append(std::move(card));
    }
    return cards;
}

QString ContinueRemovals::userFile()
{
    return appDataDirectory() + QStringLiteral("/Weiter.json");
}

ContinueRemovals::ContinueRemovals(QString file)
    : m_file(std::move(file))
{
    // A missing file is the normal state before the first removal, so it is not logged.
    if (!QFileInfo::exists(m_file))
        return;
    try {
        const QByteArray bytes = readWholeFile(m_file, QStringLiteral("Datei konnte nicht gelesen werden"));
        const QJsonDocument document = QJsonDocument::fromJson(requireUtf8(bytes, m_file).toUtf8());
        const QJsonValue removed = document.object().value(QStringLiteral("removed"));
        // JSON that does not parse gives an empty document, where "removed" is missing, so it ends
        // in this error too.
        if (!removed.isObject())
            throw FormatError(QStringLiteral("Weiter-Reihe: removed"));
        const QJsonObject object = removed.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::optional<qint64> usedAtMs = wholeNumber(it.value());
            if (!usedAtMs)
                throw FormatError(QStringLiteral("Weiter-Reihe: ") + it.key());
            m_removed.insert(it.key(), *usedAtMs);
        }
    } catch (const std::exception &failure) {
        // Entries read before the bad one are dropped as well: the file counts as a whole or not
        // at all.
        m_removed.clear();
        logDiagnostic(lcScreens(), removalsReadFailure, failure);
    }
}

void ContinueRemovals::remove(const ContinueCard &card)
{
    // Keeps the card's time of use, not the time of removal, because continueCards() compares
    // against exactly that. A second removal of the same card overwrites the first, and the whole
    // map is written each time.
    m_removed.insert(card.key, card.usedAtMs);
    QJsonObject removed;
    for (auto it = m_removed.cbegin(); it != m_removed.cend(); ++it)
        removed.insert(it.key(), it.value());
    // Runs to its end at once: the safe save works on the calling thread.
    saveLogged(
        m_file, QJsonDocument(QJsonObject { { QStringLiteral("removed"), removed } }).toJson(QJsonDocument::Compact));
}

ContinueRowModel::ContinueRowModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void ContinueRowModel::setCatalog(CatalogController *catalog)
{
    if (catalog == m_catalog)
        return;
    // Without this, a replaced catalog would go on triggering reloads.
    disconnect(m_catalogConnection);
    m_catalog = catalog;
    if (catalog)
        m_catalogConnection = connect(catalog, &CatalogController::catalogChanged, this, &ContinueRowModel::reload);
    Q_EMIT sourcesChanged();
    reload();
}

void ContinueRowModel::setListening(ListeningPositions *listening)
{
    if (listening == m_listening)
        return;
    disconnect(m_listeningConnection);
    m_listening = listening;
    if (listening)
        m_listeningConnection = connect(listening, &ListeningPositions::changed, this, &ContinueRowModel::reload);
    Q_EMIT sourcesChanged();
    reload();
}

void ContinueRowModel::setReadingFolder(const QString &folder)
{
    if (folder == m_readingFolder)
        return;
    m_readingFolder = folder;
    Q_EMIT sourcesChanged();
    reload();
}

void ContinueRowModel::setRemovalsFile(const QString &file)
{
    if (file == m_removalsFile)
        return;
    m_removalsFile = file;
    // Reads the new file at once and discards the removals of the old one. It has to come before
    // reload(), which filters by them.
    m_removals.emplace(file);
    Q_EMIT sourcesChanged();
    reload();
}

int ContinueRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant ContinueRowModel::data(const QModelIndex &index, int role) const
{
    // Rows outside the current cards, as from an index kept across a reload, give an empty value
    // instead of reaching at().
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ContinueCard &card = m_cards.at(index.row());
    switch (role) {
    case KindRole:
        return card.kind == ContinueCard::Kind::book ? QStringLiteral("book") : QStringLiteral("audio");
    case TitleRole:
        return card.title;
    case DetailRole:
        return card.detail;
    case ProgressRole:
        return card.progress;
    case CoverRole:
        // The asset picture steps in only when the card has no cover address.
        if (card.cover.isEmpty() && !card.coverAsset.isEmpty())
            return assetPictureUrl(card.coverAsset);
        return card.cover;
    case CoverAssetRole:
        return card.coverAsset;
    case StoryRole:
        // The reader takes the screens' record of a book, the album page the catalog's.
        if (card.book)
            return QVariant::fromValue(*card.book);
        // Hands out the story itself, not the shared pointer; a card without one gives an invalid
        // value.
        return card.story ? QVariant::fromValue(*card.story) : QVariant();
    case AudioUrlRole:
        return card.audio.url;
    case StartMsRole:
        return card.startMs;
    case AccessibleNameRole:
        return continueCardName(card);
    case RemoveNameRole:
        return continueRemoveName(card);
    default:
        return {};
    }
}

QHash<int, QByteArray> ContinueRowModel::roleNames() const
{
    return { { KindRole, "kind" }, { TitleRole, "title" }, { DetailRole, "detail" }, { ProgressRole, "progress" },
        { CoverRole, "cover" }, { CoverAssetRole, "coverAsset" }, { StoryRole, "story" }, { AudioUrlRole, "audioUrl" },
        { StartMsRole, "startMs" }, { AccessibleNameRole, "accessibleName" }, { RemoveNameRole, "removeName" } };
}

void ContinueRowModel::reload()
{
    // The default file is looked up only at the first reload that finds none set, so a file named
    // before then takes its place.
    if (!m_removals && m_removalsFile.isEmpty()) {
        try {
            m_removalsFile = ContinueRemovals::userFile();
            m_removals.emplace(m_removalsFile);
        } catch (const AppError &failure) {
            logDiagnostic(lcScreens(), removalsReadFailure, failure);
            // An empty set stands in after the failure. The filter below needs one to read, and
            // later reloads neither try nor log again.
            m_removals.emplace(QString());
        }
    }
    QList<ContinueCard> candidates;
    // Until a catalog is on show the row stays empty, even for built-in books.
    if (m_catalog && m_catalog->catalog()) {
        candidates = bookCards(*m_catalog->catalog(), m_readingFolder);
        if (m_listening)
            candidates.append(audioCards(*m_catalog->catalog(), m_listening->entries()));
    }
    // Taken before the reset, because countChanged goes out only when the number differs. New
    // contents in the same number of cards show through the model reset alone.
    const int before = count();
    beginResetModel();
    m_cards = continueCards(std::move(candidates), m_removals->removedAtUse());
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void ContinueRowModel::remove(int row)
{
    // QML passes the row, so a number that no longer fits the list is ignored.
    if (row < 0 || row >= count() || !m_removals)
        return;
    m_removals->remove(m_cards.at(row));
    // The next card, if any, moves up into the row.
    reload();
}

void ContinueRowModel::play(int row, QQuickItem *albumPage, const QUrl &albumPageUrl)
{
    if (row < 0 || row >= count() || !m_playback || !m_listening)
        return;
    // Refers into m_cards, which reload() replaces, so it must not be used after any call that
    // could reload the row.
    const ContinueCard &card = m_cards.at(row);
    if (card.kind != ContinueCard::Kind::audio || !card.story)
        return;
    // Looked up afresh, so a file whose entry has gone is not played.
    const std::optional<ListeningEntry> entry = m_listening->entry(card.audio.url);
    if (!entry)
        return;
    PlaybackItem item = entry->item;
    // Set on a copy of the stored item, so the entry itself stays unchanged. The page builder
    // carries this card's story as the album page's "story" property.
    item.openAlbum = albumReturn(
        albumPage, PageBuilder { albumPageUrl, { { QStringLiteral("story"), QVariant::fromValue(*card.story) } } });
    // Without a position of its own it goes on from the stored one; a file waiting in the bar
    // since the start is started afresh from there as well.
    m_playback->playItem(item);
}
