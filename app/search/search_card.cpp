/*
 * Builds what one search result shows and reads aloud. searchCard() resolves a hit to its story
 * through the index, marks the query's words in the title, folder names and detail, and picks the
 * picture, symbol and opening page. Texts travel as MarkedText, plain text plus ranges into it, so
 * cutting a snippet or joining a path only has to shift ranges; highlightMarkup() turns them into
 * markup as a separate last step. Nothing here keeps state between calls.
 */
#include "search_card.h"

#include "library_sections.h"
#include "playback_snapshot.h"
#include "story.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void appendEscaped(QString &markup, QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            markup += u"&amp;"_s;
            break;
        case u'<':
            markup += u"&lt;"_s;
            break;
        case u'>':
            markup += u"&gt;"_s;
            break;
        case u'"':
            markup += u"&quot;"_s;
            break;
        case u'\n':
        case u'\r':
        case u'\t':
            markup += u' ';
            break;
        default:
            markup += c;
        }
    }
}

MarkedText marked(const QString &text, const QList<SearchWord> &query)
{
    return MarkedText { text, matchedRanges(text, query) };
}

} // namespace

QString highlightMarkup(const MarkedText &marked, const QColor &colour)
{
    const QString opening = u"<b><font color=\""_s + colour.name(QColor::HexRgb) + u"\">"_s;
    const QStringView text(marked.text);
    QString markup;
    // The tags around one range take 36 characters, 25 to open and 11 to close, so 40 a range
    // leaves a little room for escapes.
    markup.reserve(text.size() + marked.ranges.size() * 40);
    qsizetype done = 0;
    for (const TextRange &range : marked.ranges) {
        // Clamping to `done` and to the text's length keeps the slices valid for overlapping or
        // overlong ranges: 0 to 4 followed by 2 to 6 highlights 0 to 4 and then 4 to 6. The ranges
        // have to ascend, as one that lies wholly before `done` becomes empty and is skipped.
        const qsizetype start = std::clamp(range.start, done, text.size());
        const qsizetype end = std::clamp(range.end, start, text.size());
        if (end == start)
            continue;
        appendEscaped(markup, text.sliced(done, start - done));
        markup += opening;
        appendEscaped(markup, text.sliced(start, end - start));
        markup += u"</font></b>"_s;
        done = end;
    }
    appendEscaped(markup, text.sliced(done));
    return markup;
}

MarkedText summarySnippet(const MarkedText &summary, qsizetype lead, qsizetype context)
{
    if (summary.ranges.isEmpty() || summary.ranges.constFirst().start <= lead)
        return summary;
    const qsizetype match = summary.ranges.constFirst().start;
    qsizetype from = std::max<qsizetype>(0, match - context);
    // Moves on to the start of a word but never past the match. With a match at 80 and a context
    // of 30 the search starts at 50; if that is inside a word, the snippet begins at the next one.
    while (from < match && (summary.text[from].isSpace() || (from > 0 && !summary.text[from - 1].isSpace())))
        ++from;
    const QString ellipsis = u"… "_s;
    MarkedText snippet { ellipsis + summary.text.mid(from), {} };
    // The ranges move with the cut text: with `from` at 52, a match at 80 to 85 becomes 30 to 35,
    // 52 less for the cut and 2 more for the ellipsis.
    for (const TextRange &range : summary.ranges) {
        if (range.start >= from)
            snippet.ranges.append(
                TextRange { range.start - from + ellipsis.size(), range.end - from + ellipsis.size() });
    }
    return snippet;
}

MarkedText joinedPath(const QList<MarkedText> &parts)
{
    const QString separator = u" › "_s;
    MarkedText joined;
    for (const MarkedText &part : parts) {
        if (!joined.text.isEmpty())
            joined.text += separator;
        // Taken after the separator is added: behind "Musik" the offset is 5 + 3 = 8, so a range 0
        // to 4 of the next part becomes 8 to 12.
        const qsizetype offset = joined.text.size();
        for (const TextRange &range : part.ranges)
            joined.ranges.append(TextRange { range.start + offset, range.end + offset });
        joined.text += part.text;
    }
    return joined;
}

SearchOpening searchOpening(const CatalogStory &story)
{
    // Tested before the audio, so a youth story with both a book and audio opens its story page.
    if (!story.youthPaths.isEmpty() && story.epub)
        return SearchOpening::storyPage;
    if (!story.audio.isEmpty())
        return SearchOpening::albumPage;
    return SearchOpening::article;
}

SearchCard searchCard(const SearchIndex &index, const SearchHit &hit, const QList<SearchWord> &query)
{
    // The hit's story number is a position in this index, so the hit and the index have to belong
    // together.
    const IndexedStory &indexed = index.stories()[static_cast<std::size_t>(hit.story)];
    const CatalogStory &story = *indexed.story;
    SearchCard card;
    card.title = marked(story.title, query);

    const SearchLocation location = searchLocation(indexed, query);
    QList<MarkedText> parts { MarkedText { librarySection(location.section).name, {} } };
    for (const CategoryRef &category : location.path)
        parts.append(marked(category.name, query));
    card.location = joinedPath(parts);

    switch (hit.match) {
    case SearchMatch::title:
    case SearchMatch::folder:
        break;
    case SearchMatch::track: {
        const AudioItem &audio = story.audio[hit.audio];
        if (hit.track >= 0) {
            const Track &track = audio.tracks[hit.track];
            card.detail = marked(track.title, query);
            card.startMs = track.startMs;
            card.startTime = time(track.startMs);
        } else {
            // The file's own title matched, so playback starts at its beginning and the start time
            // stays empty.
            card.detail = marked(audio.title.value_or(QString()), query);
            card.startMs = 0;
        }
        break;
    }
    case SearchMatch::summary:
        card.detail = summarySnippet(marked(story.summary, query));
        break;
    }

    if (location.section == CatalogSection::youth) {
        // A book of the app's own has its picture; the youth section's tile, which a card of
        // the shelf falls back to, is no picture of the story at this size.
        const Story youth = storyFromCatalog(story);
        card.picture = youth.imageUrlOrEmpty();
        if (!youth.coverAsset().isEmpty())
            card.fallbackPicture = youth.fallbackImageUrl();
        card.pictureDescription = youth.imageDescription;
    } else {
        card.picture = story.imageValue();
        card.pictureDescription = story.imageDescription.isEmpty() ? story.title : story.imageDescription;
    }

    card.symbol = story.audio.isEmpty() ? u"¶"_s : u"♪"_s;

    QStringList spoken { story.title, card.location.text };
    if (!card.detail.text.isEmpty())
        spoken.append(
            hit.match == SearchMatch::track && hit.track >= 0 ? u"Track "_s + card.detail.text : card.detail.text);
    if (!card.startTime.isEmpty())
        spoken.append(card.startTime);
    card.accessibleName = spoken.join(u", "_s);
    card.opening = searchOpening(story);
    return card;
}

QString searchStatus(const QString &query, qsizetype count)
{
    // Tested before the count, so that a blank query gives no text instead of "nothing found".
    if (searchWords(query).isEmpty())
        return {};
    if (count == 0)
        return u"Nichts gefunden für „%1“"_s.arg(query.simplified());
    return u"%1 Treffer"_s.arg(count);
}
