/*
 * Keeps a typed query, a search index and a list of results in step. A changed query and a
 * finished index build both end in the same search, which refills the model and then signals.
 * Builds run asynchronously and are compared with the catalog asked for last before they take
 * effect. Row numbers from the page are resolved through the model's own hits and index, since a
 * hit names its story by position in the index it was found in.
 */
#include "search_state.h"

#include "album_return.h"
#include "search_texts.h"
#include "story.h"

#include <qcorotask.h>

using namespace Qt::StringLiterals;

// Both pages get their story under the same key but as different types: the story page takes the
// one converted by storyFromCatalog(), the album page the catalog story itself.
SearchDestination searchDestination(const CatalogStory &story, const QUrl &storyPage, const QUrl &albumPage)
{
    switch (searchOpening(story)) {
    case SearchOpening::storyPage:
        if (!storyPage.isEmpty()) {
            return { storyPage,
                { { u"story"_s, QVariant::fromValue(storyFromCatalog(story)) },
                    { u"backLabel"_s, SearchTexts::heading() } } };
        }
        [[fallthrough]];
    case SearchOpening::albumPage:
        return { albumPage, { { u"story"_s, QVariant::fromValue(story) } } };
    case SearchOpening::article:
        break;
    }
    return {};
}

SearchState::SearchState(QObject *parent)
    : QObject(parent)
    , m_results(new SearchResultsModel(this))
    , m_link(new ExternalLink(this))
{
    connect(m_link, &ExternalLink::failed, this, &SearchState::articleFailed);
}

void SearchState::setController(CatalogController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller) {
        connect(controller, &CatalogController::catalogChanged, this, [this] { showCatalog(m_controller->catalog()); });
    }
    Q_EMIT controllerChanged();
    // The signal reports only later changes, so the catalog that the controller already holds is
    // taken up here.
    showCatalog(controller ? controller->catalog() : CatalogRef());
}

void SearchState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    // Sent before the search, so a slot on this signal still sees the former query's results;
    // resultsChanged() follows.
    Q_EMIT queryChanged();
    search();
}

QString SearchState::status() const
{
    if (searchWords(m_query).isEmpty())
        return {};
    if (!m_ready)
        return u"Suche wird vorbereitet …"_s;
    return searchStatus(m_query, count());
}

bool SearchState::nothingFound() const
{
    // Before the first index the count is 0 for every query; m_ready keeps that from reading as a
    // search without results.
    return m_ready && count() == 0 && !searchWords(m_query).isEmpty();
}

void SearchState::setHighlightColour(const QColor &colour)
{
    if (m_highlightColour == colour)
        return;
    m_highlightColour = colour;
    m_results->setHighlightColour(colour);
    Q_EMIT highlightColourChanged();
}

void SearchState::setPlayback(Playback *playback)
{
    if (m_playback == playback)
        return;
    m_playback = playback;
    Q_EMIT playbackChanged();
}

void SearchState::showCatalog(const CatalogRef &catalog)
{
    // A fresh m_building equals an empty catalog, so the flag lets the first call through even
    // then and an index gets built.
    if (m_buildStarted && catalog == m_building)
        return;
    m_buildStarted = true;
    m_building = catalog;
    QCoro::connect(buildSearchIndex(catalog), this, [this, catalog](SearchIndexRef index) {
        // Always from the event loop, also when the build was done before it was awaited, so
        // that the caller of showCatalog() goes on with the index on hand.
        QMetaObject::invokeMethod(
            this,
            [this, catalog, index = std::move(index)]() mutable {
                // A newer catalog came while this one was indexed: its own build follows.
                if (catalog == m_building)
                    replaceIndex(std::move(index));
            },
            Qt::QueuedConnection);
    });
}

void SearchState::replaceIndex(SearchIndexRef index)
{
    m_index = std::move(index);
    if (!m_ready) {
        m_ready = true;
        Q_EMIT readyChanged();
    }
    // Runs after m_ready is set, because status() and nothingFound() depend on it but are
    // announced by the resultsChanged() sent from here.
    search();
    Q_EMIT indexReplaced();
}

void SearchState::search()
{
    QList<SearchWord> words = searchWords(m_query);
    QList<SearchHit> hits = m_index ? m_index->find(words) : QList<SearchHit>();
    m_results->show(m_index, std::move(hits), std::move(words));
    // Sent even when the hits are the same as before, since status() also depends on the query's
    // text.
    Q_EMIT resultsChanged();
}

bool SearchState::escape()
{
    if (m_query.isEmpty())
        return true;
    setQuery(QString());
    return false;
}

SearchDestination SearchState::destination(int row, const QUrl &storyPage, const QUrl &albumPage) const
{
    const QList<SearchHit> &hits = m_results->hits();
    // Without an index search() shows no hits, so this check also keeps searchIndex() from
    // dereferencing an empty reference.
    if (row < 0 || row >= hits.size())
        return {};
    const CatalogStory &story = *m_results->searchIndex().stories()[static_cast<std::size_t>(hits[row].story)].story;
    return searchDestination(story, storyPage, albumPage);
}

void SearchState::startPlayback(int row, QQuickItem *page, const QUrl &pageUrl, const QVariantMap &pageProperties)
{
    const QList<SearchHit> &hits = m_results->hits();
    // Only a track match gets past this line, as hit.audio is used below as a position in the
    // story's audio files.
    if (!m_playback || row < 0 || row >= hits.size() || hits[row].match != SearchMatch::track)
        return;
    const SearchHit &hit = hits[row];
    const CatalogStory &story = *m_results->searchIndex().stories()[static_cast<std::size_t>(hit.story)].story;
    const SearchCard card = m_results->card(row);
    PlaybackItem item {
        .albumTitle = story.title,
        .coverAsset = std::nullopt,
        .audio = story.audio[hit.audio],
        .cover = story.image,
        .files = story.audio,
        .openAlbum = albumReturn(page, PageBuilder { pageUrl, plainPageProperties(pageProperties) }),
    };
    if (card.opening == SearchOpening::storyPage) {
        // As the story page's own player makes it: the built-in picture before the network one.
        const Story youth = storyFromCatalog(story);
        if (!youth.coverAsset().isEmpty())
            item.coverAsset = youth.coverAsset();
        item.cover = youth.imageUrl;
    }
    // A card without a start time plays its file from 0.
    m_playback->playItem(item, QVariant::fromValue(card.startMs.value_or(0)));
}

void SearchState::openArticle(int row)
{
    const QList<SearchHit> &hits = m_results->hits();
    if (row < 0 || row >= hits.size())
        return;
    m_link->open(m_results->searchIndex().stories()[static_cast<std::size_t>(hits[row].story)].story->article);
}
