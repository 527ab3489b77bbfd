#pragma once

// The result cards of a search, one row per result in the index's order. The cards' texts
// are made when a row is first shown, so that a query with thousands of results costs only
// the rows on screen.

#include "search_card.h"
#include "search_index.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QtQml/qqmlregistration.h>

class SearchResultsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the search page's state.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        TitleMarkupRole,
        LocationRole,
        LocationMarkupRole,
        DetailRole,
        DetailMarkupRole,
        StartTimeRole,
        IsTrackRole,
        PictureRole,
        FallbackPictureRole,
        SymbolRole,
        PictureDescriptionRole,
        AccessibleNameRole,
    };
    Q_ENUM(Role)

    explicit SearchResultsModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return rowCount(); }

    // Shows these results of the query. The same results as before (the same stories,
    // files and tracks) change only the rows' data, so that the list keeps its place.
    void show(SearchIndexRef index, QList<SearchHit> hits, QList<SearchWord> query);
    void setHighlightColour(const QColor &colour);

    [[nodiscard]] const QList<SearchHit> &hits() const { return m_hits; }
    [[nodiscard]] const SearchIndex &searchIndex() const { return *m_index; }
    // The card of a row; rows outside the list give an empty card.
    [[nodiscard]] SearchCard card(int row) const;

Q_SIGNALS:
    void countChanged();

private:
    SearchIndexRef m_index;
    QList<SearchHit> m_hits;
    QList<SearchWord> m_query;
    QColor m_highlight;
    mutable QHash<int, SearchCard> m_cards;
};
