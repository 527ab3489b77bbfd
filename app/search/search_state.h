#pragma once

// The state of the search page: the query as typed and its results. It follows the catalog
// controller: each new catalog gets a new index, built on a worker and put in place at once
// when done, the query kept and searched again. Until then the query runs against the index
// on hand, so typing never waits for a build.

#include "catalog_controller.h"
#include "external_link.h"
#include "playback.h"
#include "search_index.h"
#include "search_results_model.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// Where a result leads: the page file to push and its properties, plain data from which the
// page is built again later; no page: the result opens its web page. A youth story with a book
// opens `storyPage` when one is given, otherwise its album page as a story with audio does.
struct SearchDestination
{
    Q_GADGET
    QML_VALUE_TYPE(searchDestination)
    Q_PROPERTY(QUrl page MEMBER page CONSTANT)
    Q_PROPERTY(QVariantMap properties MEMBER properties CONSTANT)

public:
    QUrl page;
    QVariantMap properties;
};

[[nodiscard]] SearchDestination searchDestination(
    const CatalogStory &story, const QUrl &storyPage, const QUrl &albumPage);

class SearchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(SearchResultsModel *results READ results CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    // "3 Treffer", "Nichts gefunden für „…“", "Suche wird vorbereitet …" or empty.
    Q_PROPERTY(QString status READ status NOTIFY resultsChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY resultsChanged)
    // An index is on hand (of the current catalog or the one before).
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QColor highlightColour READ highlightColour WRITE setHighlightColour NOTIFY highlightColourChanged)
    Q_PROPERTY(Playback *playback READ playback WRITE setPlayback NOTIFY playbackChanged)

public:
    explicit SearchState(QObject *parent = nullptr);

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] SearchResultsModel *results() const { return m_results; }
    [[nodiscard]] int count() const { return m_results->count(); }
    [[nodiscard]] QString status() const;
    [[nodiscard]] bool nothingFound() const;
    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] QColor highlightColour() const { return m_highlightColour; }
    void setHighlightColour(const QColor &colour);
    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback);

    [[nodiscard]] CatalogController *controller() const { return m_controller; }
    void setController(CatalogController *controller);
    // Indexes this catalog (none: nothing loaded yet) unless it is the one indexed last.
    void showCatalog(const CatalogRef &catalog);

    // Escape on the page: clears the query and gives false; with the query empty gives true,
    // the page closes.
    Q_INVOKABLE bool escape();
    // searchDestination() of a result; no page for a row out of range.
    Q_INVOKABLE SearchDestination destination(int row, const QUrl &storyPage, const QUrl &albumPage) const;
    // For a track or audio file result: starts its file at the track's start. `page` is the
    // page just opened for it, made anew from `pageUrl` and `pageProperties` to lead back.
    Q_INVOKABLE void startPlayback(int row, QQuickItem *page, const QUrl &pageUrl, const QVariantMap &pageProperties);
    // Opens a result's web page in the browser; a refusal ends in articleFailed().
    Q_INVOKABLE void openArticle(int row);

    // The index on hand.
    [[nodiscard]] const SearchIndexRef &index() const { return m_index; }

Q_SIGNALS:
    void controllerChanged();
    void articleFailed();
    void queryChanged();
    void resultsChanged();
    void readyChanged();
    void highlightColourChanged();
    void playbackChanged();
    // A new index is in place and the query was searched again.
    void indexReplaced();

private:
    void search();
    void replaceIndex(SearchIndexRef index);

    QPointer<CatalogController> m_controller;
    QString m_query;
    SearchResultsModel *m_results;
    ExternalLink *m_link;
    SearchIndexRef m_index;
    // The catalog of the last build started; a build for an older one is dropped.
    CatalogRef m_building;
    bool m_buildStarted = false;
    bool m_ready = false;
    QColor m_highlightColour;
    QPointer<Playback> m_playback;
};
