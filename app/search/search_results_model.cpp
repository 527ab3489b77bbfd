/*
 * Presents a list of search hits to the views as a flat list model. show() takes an index, its
 * hits and the query together, since the hits are positions in that index and the cards are marked
 * with that query. data() answers from cards that card() builds on first use and keeps until the
 * next show(). Rows that stay the same are updated in place, while a different list resets the
 * model.
 */
#include "search_results_model.h"

using namespace Qt::StringLiterals;

namespace {

// Made from the slug, not the story's number, so it stays the same in another catalog's index. A
// story "meer" gives "result-meer", its third track in the first file "result-meer-0-2", and that
// file's own title "result-meer-0--1".
QString keyOf(const SearchIndex &index, const SearchHit &hit)
{
    const QString slug = index.stories()[static_cast<std::size_t>(hit.story)].story->slug;
    if (hit.match != SearchMatch::track)
        return u"result-"_s + slug;
    return u"result-%1-%2-%3"_s.arg(slug).arg(hit.audio).arg(hit.track);
}

// The same result in two lists, possibly of two catalogs: its story has the same slug.
bool sameResults(
    const SearchIndex &before, const QList<SearchHit> &old, const SearchIndex &after, const QList<SearchHit> &next)
{
    if (old.size() != next.size())
        return false;
    // Compared row by row, so the same results in another order count as different. Story numbers
    // are left out because they may differ between two catalogs.
    for (qsizetype row = 0; row < old.size(); ++row) {
        const SearchHit &a = old[row];
        const SearchHit &b = next[row];
        if (a.match != b.match || a.audio != b.audio || a.track != b.track
            || before.stories()[static_cast<std::size_t>(a.story)].story->slug
                != after.stories()[static_cast<std::size_t>(b.story)].story->slug)
            return false;
    }
    return true;
}

} // namespace

// Starts with an empty index, so that m_index is never null; show() replaces a null index in the
// same way.
SearchResultsModel::SearchResultsModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_index(std::make_shared<const SearchIndex>())
{ }

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_hits.size());
}

SearchCard SearchResultsModel::card(int row) const
{
    if (row < 0 || row >= m_hits.size())
        return {};
    // A view asks for many roles of one row, so the card is built once per row and then reused.
    // Whatever changes the index, the hits or the query has to clear m_cards.
    auto cached = m_cards.constFind(row);
    if (cached == m_cards.cend())
        cached = m_cards.insert(row, searchCard(*m_index, m_hits[row], m_query));
    return *cached;
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    const SearchHit &hit = m_hits[row];
    // These two roles need only the hit, so they are answered without building a card.
    switch (role) {
    case KeyRole:
        return keyOf(*m_index, hit);
    case IsTrackRole:
        return hit.match == SearchMatch::track;
    default:
        break;
    }
    const SearchCard shown = card(row);
    switch (role) {
    case TitleRole:
        return shown.title.text;
    case TitleMarkupRole:
        // The markup is made on each request and not kept in the card, so a new highlight colour
        // leaves the cached cards valid.
        return highlightMarkup(shown.title, m_highlight);
    case LocationRole:
        return shown.location.text;
    case LocationMarkupRole:
        return highlightMarkup(shown.location, m_highlight);
    case DetailRole:
        return shown.detail.text;
    case DetailMarkupRole:
        return highlightMarkup(shown.detail, m_highlight);
    case StartTimeRole:
        return shown.startTime;
    case PictureRole:
        return shown.picture;
    case FallbackPictureRole:
        return shown.fallbackPicture;
    case SymbolRole:
        return shown.symbol;
    case PictureDescriptionRole:
        return shown.pictureDescription;
    case AccessibleNameRole:
        return shown.accessibleName;
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return { { KeyRole, "key" }, { TitleRole, "title" }, { TitleMarkupRole, "titleMarkup" },
        { LocationRole, "location" }, { LocationMarkupRole, "locationMarkup" }, { DetailRole, "detail" },
        { DetailMarkupRole, "detailMarkup" }, { StartTimeRole, "startTime" }, { IsTrackRole, "isTrack" },
        { PictureRole, "picture" }, { FallbackPictureRole, "fallbackPicture" }, { SymbolRole, "symbol" },
        { PictureDescriptionRole, "pictureDescription" }, { AccessibleNameRole, "accessibleName" } };
}

void SearchResultsModel::show(SearchIndexRef index, QList<SearchHit> hits, QList<SearchWord> query)
{
    if (!index)
        index = std::make_shared<const SearchIndex>();
    // Has to run before the moves below, while both the old and the new list are still there.
    const bool same = sameResults(*m_index, m_hits, *index, hits);
    const bool unchanged = same && index == m_index && query == m_query;
    if (unchanged)
        return;
    // The rows stand for the same results, so views can keep their items and only read the data
    // again; texts and highlights may still have changed with the query or the catalog.
    if (same) {
        m_index = std::move(index);
        m_hits = std::move(hits);
        m_query = std::move(query);
        m_cards.clear();
        if (!m_hits.isEmpty())
            Q_EMIT dataChanged(this->index(0), this->index(static_cast<int>(m_hits.size()) - 1));
        return;
    }
    // Remembered because a reset can leave the number of rows as it was, and then countChanged is
    // not sent.
    const qsizetype before = m_hits.size();
    beginResetModel();
    m_index = std::move(index);
    m_hits = std::move(hits);
    m_query = std::move(query);
    m_cards.clear();
    endResetModel();
    if (m_hits.size() != before)
        Q_EMIT countChanged();
}

void SearchResultsModel::setHighlightColour(const QColor &colour)
{
    if (m_highlight == colour)
        return;
    m_highlight = colour;
    // Only the three markup roles depend on the colour, so the views need not read the others
    // again.
    if (!m_hits.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_hits.size()) - 1),
            { TitleMarkupRole, LocationMarkupRole, DetailMarkupRole });
}
