/*
 * Searches the open book's chapters in batches on a worker and publishes the hits as rows of a
 * list model. A new query or book goes through setQuery(), which raises m_generation, empties the
 * list and starts search(). That coroutine takes a few chapters at a time, awaits batchWork() and
 * appends what it found. After each wait the generation and book counters tell a result still
 * wanted from a late one. The current hit is an index into m_hits; the paragraph to mark follows
 * from it and the reader's chapter.
 */
#include "book_finder.h"

#include "books_log.h"
#include "diagnostics.h"
#include "worker.h"

#include <QPointer>

#include <algorithm>

namespace {

// What one worker run hands back: prepared[i] belongs to chapter from + i, while the hits carry
// book-wide chapter numbers.
struct BatchResult
{
    QList<std::shared_ptr<const PreparedChapter>> prepared;
    QList<FindHit> hits;
};

// Converting a chapter's markup costs far more than searching its prepared text.
constexpr qsizetype preparedCostDivisor = 8;

qsizetype markupSize(const Chapter &chapter)
{
    qsizetype size = 0;
    for (const QString &paragraph : chapter.paragraphs)
        size += paragraph.size();
    return size;
}

// Made outside the coroutine: g++ 12 mishandles a lambda in a coroutine that captures the
// coroutine's parameters.
auto batchWork(QList<Chapter> chapters, QList<std::shared_ptr<const PreparedChapter>> prepared, FindFolding folding,
    QString foldedQuery, int from, qsizetype limit)
{
    // The callable owns all it uses, so nothing of the finder is read while it runs. It moves its
    // prepared list out at the end, which makes it good for one run only.
    return [chapters = std::move(chapters), prepared = std::move(prepared), folding = std::move(folding),
               foldedQuery = std::move(foldedQuery), from, limit]() mutable {
        BatchResult batch;
        for (qsizetype i = 0; i < chapters.size(); ++i) {
            // Each chapter of the run is prepared, even when the hits are already full, because
            // search() stores a prepared form for every one.
            if (!prepared[i])
                prepared[i] = std::make_shared<const PreparedChapter>(prepareChapter(chapters[i], folding));
            if (batch.hits.size() < limit)
                batch.hits += findInChapter(*prepared[i], from + int(i), foldedQuery, limit - batch.hits.size());
        }
        batch.prepared = std::move(prepared);
        return batch;
    };
}

} // namespace

BookFinder::BookFinder(QObject *parent)
    : QAbstractListModel(parent)
    , m_folding(foldForFind)
{ }

BookFinder::~BookFinder() = default;

void BookFinder::setReader(BookReaderState *reader)
{
    if (reader == m_reader)
        return;
    if (m_reader)
        disconnect(m_reader, nullptr, this, nullptr);
    m_reader = reader;
    if (reader) {
        connect(reader, &BookReaderState::chaptersChanged, this, [this] { setChapters(m_reader->chapters()); });
        connect(reader, &BookReaderState::chapterChanged, this, &BookFinder::updateShownHit);
        setChapters(reader->chapters());
    }
    // A null reader skips setChapters(): the chapters and hits stay, and this call takes the mark
    // away.
    updateShownHit();
    Q_EMIT readerChanged();
}

void BookFinder::setChapters(const QList<Chapter> &chapters)
{
    ++m_book;
    m_chapters = chapters;
    m_prepared = QList<std::shared_ptr<const PreparedChapter>>(chapters.size());
    const QString query = m_query;
    // setQuery() ignores an unchanged query, so the member is emptied first to make the same words
    // search the new book. An empty query stays a no-op and has no hits to drop.
    m_query.clear();
    setQuery(query);
}

void BookFinder::setFolding(FindFolding folding)
{
    m_folding = std::move(folding);
    m_prepared = QList<std::shared_ptr<const PreparedChapter>>(m_chapters.size());
}

void BookFinder::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    ++m_generation;
    clearHits();
    const QString folded = foldQuery(query, m_folding);
    if (folded.isEmpty() || m_chapters.isEmpty()) {
        setSearching(false);
        return;
    }
    setSearching(true);
    search(m_generation, folded);
}

QString BookFinder::countText() const
{
    if (m_query.trimmed().isEmpty())
        return {};
    if (m_searching && m_hits.isEmpty())
        return QStringLiteral("Suche läuft …");
    return findCountText(m_hits.size(), m_chaptersWithHits, m_more);
}

QString BookFinder::fieldName()
{
    return QStringLiteral("Im Buch suchen");
}

QString BookFinder::nextText()
{
    return QStringLiteral("Nächster Treffer");
}

QString BookFinder::previousText()
{
    return QStringLiteral("Vorheriger Treffer");
}

QString BookFinder::closeText()
{
    return QStringLiteral("Suche schließen");
}

int BookFinder::step(bool backwards, int chapter, int paragraph)
{
    // The reading position matters only while no hit is current; after that, stepping goes from
    // hit to hit, wherever the reader has scrolled.
    const int next = m_current < 0 ? hitFromPosition(m_hits, chapter, paragraph, backwards)
                                   : steppedHit(m_current, int(m_hits.size()), backwards);
    setCurrent(next);
    return m_current;
}

void BookFinder::select(int index)
{
    if (index >= 0 && index < m_hits.size())
        setCurrent(index);
}

void BookFinder::goToHit(bool backwards)
{
    if (!m_reader)
        return;
    const int top = m_reader->firstShown().value_or(m_reader->initialParagraph());
    if (step(backwards, m_reader->chapterIndex(), top) >= 0)
        showCurrentHit();
}

void BookFinder::openHit(int index)
{
    select(index);
    showCurrentHit();
}

void BookFinder::showCurrentHit()
{
    // A jump to another chapter makes the reader emit chapterChanged, which runs updateShownHit()
    // and so sets the mark that was -1 until then.
    if (m_reader && m_current >= 0)
        m_reader->showParagraph(currentChapter(), currentParagraph());
}

int BookFinder::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant BookFinder::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const FindHit &hit = m_hits[index.row()];
    switch (role) {
    case chapterTitleRole: {
        const QString &title = m_chapters[hit.chapter].title;
        return title.isEmpty() ? QStringLiteral("Kapitel %1").arg(hit.chapter + 1) : title;
    }
    case contextRole:
        return hit.context;
    case contextStartRole:
        return int(hit.contextStart);
    case contextLengthRole:
        return int(hit.contextLength);
    case chapterRole:
        return hit.chapter;
    case paragraphRole:
        return hit.paragraph;
    default:
        return {};
    }
}

QHash<int, QByteArray> BookFinder::roleNames() const
{
    return { { chapterTitleRole, "chapterTitle" }, { contextRole, "context" }, { contextStartRole, "contextStart" },
        { contextLengthRole, "contextLength" }, { chapterRole, "chapter" }, { paragraphRole, "paragraph" } };
}

QCoro::Task<> BookFinder::search(quint64 generation, QString foldedQuery)
{
    QPointer<BookFinder> self(this);
    const quint64 book = m_book;
    try {
        int next = 0;
        bool first = true;
        while (next < m_chapters.size() && m_hits.size() < m_hitLimit) {
            // The first run is small, so that the first hits show early.
            const qsizetype budget = first ? m_batchCharacters / 4 : m_batchCharacters;
            // At least one chapter goes in, so one larger than the budget cannot stall the loop.
            // By default the first run stops growing at 131,072 characters, later ones at 524,288;
            // a prepared chapter of 80,000 counts as 10,000.
            int end = next;
            qsizetype cost = 0;
            while (end < m_chapters.size() && (end == next || cost < budget)) {
                cost += m_prepared[end] ? m_prepared[end]->characters / preparedCostDivisor
                                        : markupSize(m_chapters[end]);
                ++end;
            }
            const int from = next;
            QList<Chapter> chapters = m_chapters.mid(from, end - from);
            QList<std::shared_ptr<const PreparedChapter>> prepared = m_prepared.mid(from, end - from);
            // One hit more than fits is asked for, to learn whether there are further ones. With
            // 990 of 1,000 listed the limit is 11; if 11 come back, 10 are kept and m_more is set.
            const qsizetype limit = m_hitLimit - m_hits.size() + 1;
            BatchResult result = co_await onWorker(
                batchWork(std::move(chapters), std::move(prepared), m_folding, foldedQuery, from, limit));
            if (!self)
                co_return;
            // Chapters prepared for an earlier query of the same book serve later ones.
            if (book == m_book) {
                for (int i = from; i < end; ++i) {
                    if (!m_prepared[i])
                        m_prepared[i] = result.prepared[i - from];
                }
            }
            // Checked after the prepared chapters are stored, because they outlast the query, but
            // before the list is touched, which by now belongs to a newer one.
            if (generation != m_generation)
                co_return;
            next = end;
            first = false;
            if (result.hits.size() + m_hits.size() > m_hitLimit) {
                result.hits.resize(m_hitLimit - m_hits.size());
                m_more = true;
            }
            if (!result.hits.isEmpty()) {
                const bool firstHits = m_hits.isEmpty();
                // Hits come in reading order, so each change of chapter is a new chapter: 2, 2, 5
                // counts two.
                int lastChapter = m_hits.isEmpty() ? -1 : m_hits.back().chapter;
                for (const FindHit &hit : std::as_const(result.hits)) {
                    if (hit.chapter != lastChapter)
                        ++m_chaptersWithHits;
                    lastChapter = hit.chapter;
                }
                beginInsertRows({}, int(m_hits.size()), int(m_hits.size() + result.hits.size() - 1));
                m_hits += result.hits;
                endInsertRows();
                Q_EMIT hitsChanged();
                if (firstHits)
                    Q_EMIT firstHitsShown();
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        logDiagnostic(lcBooks(), QStringLiteral("Suche im Buch fehlgeschlagen: "), error);
        // An error in the current search ends it like a complete one, with the hits found so far;
        // an outdated search must not clear the newer one's flag.
        if (generation != m_generation)
            co_return;
    }
    setSearching(false);
    // countText depends on m_searching too but is notified by hitsChanged, so the signal is sent
    // again at the end, even when nothing was found.
    Q_EMIT hitsChanged();
    Q_EMIT finished();
}

void BookFinder::clearHits()
{
    const bool hadCurrent = m_current >= 0;
    // Reset before the hits go, as currentChapter() indexes m_hits with it and listeners to the
    // model reset may ask for it.
    m_current = -1;
    if (!m_hits.isEmpty()) {
        beginResetModel();
        m_hits.clear();
        endResetModel();
    }
    m_chaptersWithHits = 0;
    m_more = false;
    Q_EMIT hitsChanged();
    if (hadCurrent) {
        Q_EMIT currentChanged();
        updateShownHit();
    }
}

void BookFinder::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void BookFinder::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    Q_EMIT currentChanged();
    updateShownHit();
}

void BookFinder::updateShownHit()
{
    // Stepping to a second hit in the same paragraph leaves this value alone; only currentChanged
    // tells of it.
    const int shown
        = m_reader && m_current >= 0 && currentChapter() == m_reader->chapterIndex() ? currentParagraph() : -1;
    if (shown == m_shownHitParagraph)
        return;
    m_shownHitParagraph = shown;
    Q_EMIT shownHitParagraphChanged();
}
