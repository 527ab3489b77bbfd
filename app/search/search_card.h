#pragma once

// What a search result's card shows and where it leads: texts with the matched parts
// highlighted, the folder path, the track line, the picture, and the page it opens.

#include "catalog.h"
#include "search_index.h"
#include "search_text.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// A text to show with the parts to highlight.
struct MarkedText
{
    QString text;
    QList<TextRange> ranges;

    bool operator==(const MarkedText &) const = default;
};

// The text as Qt's styled text: every character of the text escaped, so that nothing in it
// is read as markup; the ranges wrapped in bold of the given colour. Line breaks and tabs
// become spaces.
[[nodiscard]] QString highlightMarkup(const MarkedText &marked, const QColor &colour);

// The part of a summary around its first match: the whole text when the match lies within
// the first `lead` characters, else from the start of a word about `context` characters
// before it, behind "… ".
[[nodiscard]] MarkedText summarySnippet(const MarkedText &summary, qsizetype lead = 60, qsizetype context = 30);

// Joins parts with " › ", shifting each part's ranges.
[[nodiscard]] MarkedText joinedPath(const QList<MarkedText> &parts);

// What a result opens.
enum class SearchOpening {
    albumPage, // a story with audio
    storyPage, // a youth story with a book
    article, // anything else: its web page
};

[[nodiscard]] SearchOpening searchOpening(const CatalogStory &story);

// One card's content.
struct SearchCard
{
    MarkedText title;
    // Section and folder path: "Musik › Lieder › Meer".
    MarkedText location;
    // The track or audio file that matched, or the part of the summary; empty otherwise.
    MarkedText detail;
    // The track's start time, "3:01"; empty for other results.
    QString startTime;
    // The story's picture when it has one, and the asset picture in its place when there is
    // none or it fails: the picture of a youth book that comes with the app. Without either, a
    // box with `symbol`:
    // a note for a story with audio, a pilcrow for a text.
    QUrl picture;
    QUrl fallbackPicture;
    QString symbol;
    QString pictureDescription;
    // The card read as one line: title, location, track and time.
    QString accessibleName;
    SearchOpening opening = SearchOpening::article;
    // Where playback starts for a track match; none for other results.
    std::optional<qint64> startMs;
};

[[nodiscard]] SearchCard searchCard(const SearchIndex &index, const SearchHit &hit, const QList<SearchWord> &query);

// "3 Treffer"; "Nichts gefunden für „…“" with the query as typed (trimmed); empty without a
// query word.
[[nodiscard]] QString searchStatus(const QString &query, qsizetype count);
