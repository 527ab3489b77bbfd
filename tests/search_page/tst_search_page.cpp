/*
 * Tests the logic behind the search page without loading any QML: the functions that turn text and
 * matches into markup, snippets, status lines, cards and destinations, and the two objects that
 * hold results, SearchResultsModel and SearchState. The card tests take the path a real search
 * takes, from searchWords through SearchIndex::find to searchCard, over small catalogs made on the
 * spot. Tests that call SearchState::showCatalog wait with a QTRY_ check, because the index is put
 * in place later and not within that call. Each test builds its own catalog, model or state, so
 * none depends on what another left behind.
 */
#include "album_return.h"
#include "catalog_builders.h"
#include "search_card.h"
#include "search_results_model.h"
#include "search_state.h"
#include "story.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Replaces the title alone and keeps the rest of what storyRecord gives, so a test decides by the
// title which queries find the story.
CatalogStoryRef titled(const QString &slug, const QString &title)
{
    CatalogStory story = storyRecord(slug);
    story.title = title;
    return shared(std::move(story));
}

// "a|b" for the highlighted parts of a marked text.
QString partsOf(const MarkedText &marked)
{
    // A range ends before its `end`, so the length is end - start: { 4, 7 } in "Das Meer" gives
    // "Mee". Without ranges the list stays empty and the join gives an empty string, which the
    // tests compare with QString().
    QStringList parts;
    for (const TextRange &range : marked.ranges)
        parts.append(marked.text.mid(range.start, range.end - range.start));
    return parts.join(u'|');
}

// The index lives only as long as this call, while the tests read the card afterwards, so a
// SearchCard has to hold its own texts and not point into the index.
SearchCard onlyCard(const CatalogRef &catalog, const QString &query)
{
    const SearchIndex index(catalog);
    const QList<SearchWord> words = searchWords(query);
    const QList<SearchHit> hits = index.find(words);
    // The QtTest checks return without a value on failure and so do not fit a function that
    // returns a card. qFatal ends the run instead, before constFirst() could be called on an empty
    // list.
    if (hits.size() != 1)
        qFatal("expected one result for %s, got %lld", qPrintable(query), static_cast<long long>(hits.size()));
    return searchCard(index, hits.constFirst(), words);
}

// Reads the titles through data() and the role, as a view would, so a wrong role or row mapping in
// the model shows up here too.
QStringList titlesOf(const SearchResultsModel &model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles.append(model.data(model.index(row), SearchResultsModel::TitleRole).toString());
    return titles;
}

} // namespace

// The data tables below keep values of these two types in columns, and addColumn and QFETCH handle
// those through Qt's meta types.
Q_DECLARE_METATYPE(QList<TextRange>)
Q_DECLARE_METATYPE(SearchOpening)

class TestSearchPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in the order of their declaration. A slot ending in _data fills the
    // table for the slot of the same name without it, which then runs once for each row.
    void markup_data();
    void markup();
    void snippet_data();
    void snippet();
    void status_data();
    void status();
    void trackCard();
    void folderCard();
    void openings_data();
    void openings();
    void destinations_data();
    void destinations();
    void pictures();
    void refreshKeepsQuery();
    void olderBuildDropped();
    void sameResultsKeepRows();
    void escape();
    void articleWithoutHost();
};

void TestSearchPage::markup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<TextRange>>("ranges");
    QTest::addColumn<QString>("markup");

    // The wrapping expected around each highlighted part. The colour is the QColor(0x10, 0x20,
    // 0x30) that markup() passes in, written as a hex name.
    const QString on = u"<b><font color=\"#102030\">"_s;
    const QString off = u"</font></b>"_s;
    QTest::addRow("plain text") << u"Meer"_s << QList<TextRange>() << u"Meer"_s;
    // The end of the range is exclusive: positions 4, 5 and 6 are marked, and the last letter
    // stays outside the tags.
    QTest::addRow("one range") << u"Das Meer"_s << QList<TextRange> { { 4, 7 } }
                               << u"Das "_s + on + u"Mee"_s + off + u"r"_s;
    // Ranges count characters of the raw text, before escaping: 13 for the img tag, 3 for the
    // spaced ampersand and 3 for the opening bold tag put "Meer" at 19. Escaping first and marking
    // afterwards would put the tags in the wrong place.
    QTest::addRow("markup in the text is escaped")
        << u"<img src=\"x\"> & <b>Meer</b>"_s << QList<TextRange> { { 19, 23 } }
        << u"&lt;img src=&quot;x&quot;&gt; &amp; &lt;b&gt;"_s + on + u"Meer"_s + off + u"&lt;/b&gt;"_s;
    // An ampersand that already begins an entity is escaped as well. Otherwise styled text would
    // show the decoded character and not what the catalog wrote.
    QTest::addRow("entities stay text") << u"&amp; &#60;"_s << QList<TextRange>() << u"&amp;amp; &amp;#60;"_s;
    QTest::addRow("line breaks become spaces") << u"Zeile\neins\tzwei"_s << QList<TextRange>() << u"Zeile eins zwei"_s;
    // The text has 4 characters, so { 2, 9 } is cut to { 2, 4 } and marks "er". { 12, 14 } begins
    // past the end and is dropped without leaving an empty pair of tags.
    QTest::addRow("ranges past the end are cut")
        << u"Meer"_s << QList<TextRange> { { 2, 9 }, { 12, 14 } } << u"Me"_s + on + u"er"_s + off;
}

void TestSearchPage::markup()
{
    QFETCH(QString, text);
    QFETCH(QList<TextRange>, ranges);
    QFETCH(QString, markup);

    QCOMPARE(highlightMarkup(MarkedText { text, ranges }, QColor(0x10, 0x20, 0x30)), markup);
}

void TestSearchPage::snippet_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parts");

    QTest::addRow("match near the start: whole text")
        << u"Ein Abend am Meer, lang und still."_s << u"meer"_s << u"Ein Abend am Meer, lang und still."_s << u"Meer"_s;
    // "Meer" begins at 90 of the summary and the snippet at 62, with the word "ein". The ellipsis
    // and its space take 2 characters, so the match has to move to 90 - 62 + 2 = 30.
    QTest::addRow("match far in: from a word before it")
        << u"Lange bevor die Fischer ausfuhren, lag über dem kleinen Hafen ein Nebel, und dann kam das Meer zurück."_s
        << u"meer"_s << u"… ein Nebel, und dann kam das Meer zurück."_s << u"Meer"_s;
    QTest::addRow("no match: whole text") << u"Kurz."_s << u"x"_s << u"Kurz."_s << QString();
}

void TestSearchPage::snippet()
{
    QFETCH(QString, summary);
    QFETCH(QString, query);
    QFETCH(QString, text);
    QFETCH(QString, parts);

    // The ranges are found in the full summary, so summarySnippet has to shift them when it cuts
    // the front. Comparing the marked parts as well as the text catches a range left at its old
    // position.
    const MarkedText snippet = summarySnippet(MarkedText { summary, matchedRanges(summary, searchWords(query)) });
    QCOMPARE(snippet.text, text);
    QCOMPARE(partsOf(snippet), parts);
}

void TestSearchPage::status_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("status");

    QTest::addRow("no query") << QString() << 0 << QString();
    // A query without words counts as no query: the line stays empty and does not claim that
    // nothing was found.
    QTest::addRow("only spaces") << u"   "_s << 0 << QString();
    QTest::addRow("results") << u"meer"_s << 3 << u"3 Treffer"_s;
    QTest::addRow("one result") << u"meer"_s << 1 << u"1 Treffer"_s;
    // The message quotes the query with the outer spaces removed and inner runs reduced to one
    // space.
    QTest::addRow("nothing found, spaces tidied") << u"  leucht   xyz "_s << 0 << u"Nichts gefunden für „leucht xyz“"_s;
}

void TestSearchPage::status()
{
    QFETCH(QString, query);
    QFETCH(int, count);
    QFETCH(QString, status);

    QCOMPARE(searchStatus(query, count), status);
}

void TestSearchPage::trackCard()
{
    CatalogStory story = storyRecord(u"nachtmusik"_s);
    story.title = u"Nachtmusik"_s;
    story.musicPaths = categoryPaths({ u"1=Lieder/2=Nacht & Nebel"_s });
    story.audio = { audioFile(u"seite-a"_s) };
    // The match is in the second track, so the expected start differs from 0 and cannot be
    // mistaken for the start of the file: 181000 ms are 181 s, 3 * 60 + 1, shown as 3:01.
    story.audio[0].tracks = { Track { 0, u"Auftakt"_s }, Track { 181000, u"Mondlicht"_s } };
    const SearchCard card = onlyCard(catalogOf(CatalogSection::music, { shared(story) }), u"mondl"_s);

    QCOMPARE(card.title.text, u"Nachtmusik"_s);
    QCOMPARE(card.location.text, u"Musik › Lieder › Nacht & Nebel"_s);
    QCOMPARE(card.detail.text, u"Mondlicht"_s);
    // Only the typed beginning of the word is marked, not the whole track title.
    QCOMPARE(partsOf(card.detail), u"Mondl"_s);
    QCOMPARE(card.startTime, u"3:01"_s);
    // The start is optional, because 0 is a real start, that of a first track. A card without a
    // track has no value at all, as folderCard checks.
    QCOMPARE(card.startMs, std::optional<qint64>(181000));
    QCOMPARE(card.accessibleName, u"Nachtmusik, Musik › Lieder › Nacht & Nebel, Track Mondlicht, 3:01"_s);
    QCOMPARE(card.opening, SearchOpening::albumPage);
}

void TestSearchPage::folderCard()
{
    CatalogStory story = storyRecord(u"wellen"_s);
    story.title = u"Wellen"_s;
    story.musicPaths = categoryPaths({ u"1=Lieder/2=Meer und Küste"_s });
    // The query has no umlaut and still finds "Küste". The marked part has to come out in the
    // catalog's spelling, so the range must fit the original text and not a simplified copy.
    const SearchCard card = onlyCard(catalogOf(CatalogSection::music, { shared(story) }), u"kuste"_s);

    QCOMPARE(partsOf(card.title), QString());
    QCOMPARE(partsOf(card.location), u"Küste"_s);
    QVERIFY(card.detail.text.isEmpty());
    QVERIFY(!card.startMs);
    // Without a track the name ends after the location, with no empty part or trailing comma.
    QCOMPARE(card.accessibleName, u"Wellen, Musik › Lieder › Meer und Küste"_s);
}

void TestSearchPage::openings_data()
{
    QTest::addColumn<bool>("youth");
    QTest::addColumn<bool>("book");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<SearchOpening>("opening");

    // The rows fix the order of the rules: a youth story with a book opens the story page even if
    // it has audio, then audio decides for the album page, and the article is what remains. A book
    // outside the youth section does not count.
    QTest::addRow("youth story with a book") << true << true << true << SearchOpening::storyPage;
    QTest::addRow("youth story with audio only") << true << false << true << SearchOpening::albumPage;
    QTest::addRow("book outside the youth section") << false << true << false << SearchOpening::article;
    QTest::addRow("audio") << false << false << true << SearchOpening::albumPage;
    QTest::addRow("neither") << false << false << false << SearchOpening::article;
}

void TestSearchPage::openings()
{
    QFETCH(bool, youth);
    QFETCH(bool, book);
    QFETCH(bool, audio);
    QFETCH(SearchOpening, opening);

    CatalogStory story = storyRecord(u"ziel"_s);
    if (youth)
        story.youthPaths = categoryPaths({ QString() });
    if (book)
        story.epub = QUrl(u"https://quillfen.example/b/ziel.epub"_s);
    if (audio)
        story.audio = { audioFile(u"ziel"_s) };
    QCOMPARE(searchOpening(story), opening);
}

void TestSearchPage::destinations_data()
{
    QTest::addColumn<bool>("book");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QUrl>("storyPage");
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QStringList>("keys");

    const QUrl storyPage(u"qrc:/Quillfen/Screens/StoryPage.qml"_s);
    const QUrl albumPage(u"qrc:/Quillfen/Audio/AlbumPlayer.qml"_s);
    const QStringList album { u"story"_s };
    // The names are compared as an ordered list, so they have to stand here in the order in which
    // keys() gives them.
    const QStringList shelf { u"backLabel"_s, u"story"_s };
    QTest::addRow("book: the story page") << true << true << storyPage << storyPage << shelf;
    // Without a story page to go to, the story's audio decides, as if it had no book.
    QTest::addRow("book without a story page: the album page") << true << true << QUrl() << albumPage << album;
    QTest::addRow("audio: the album page") << false << true << storyPage << albumPage << album;
    QTest::addRow("neither: the article") << false << false << storyPage << QUrl() << QStringList();
}

void TestSearchPage::destinations()
{
    QFETCH(bool, book);
    QFETCH(bool, audio);
    QFETCH(QUrl, storyPage);
    QFETCH(QUrl, page);
    QFETCH(QStringList, keys);

    CatalogStory story = storyRecord(u"ziel"_s);
    story.title = u"Ziel am Meer"_s;
    story.youthPaths = categoryPaths({ QString() });
    if (book)
        story.epub = QUrl(u"https://quillfen.example/b/ziel.epub"_s);
    if (audio)
        story.audio = { audioFile(u"ziel"_s) };
    const SearchDestination target
        = searchDestination(story, storyPage, QUrl(u"qrc:/Quillfen/Audio/AlbumPlayer.qml"_s));
    QCOMPARE(target.page, page);
    QCOMPARE(target.properties.keys(), keys);
    // What the page is built from is plain data, so that it can be built again later.
    for (const QVariant &value : target.properties)
        QVERIFY(isPlainPageData(value));
    // The two pages take different types under the same name "story": the story page a Story, the
    // album page a CatalogStory. The article has neither page nor properties, so both branches
    // leave it out.
    if (page == storyPage) {
        QCOMPARE(target.properties.value(u"story"_s).value<Story>().slug, story.slug);
        QCOMPARE(target.properties.value(u"backLabel"_s).toString(), u"Suche"_s);
    } else if (!page.isEmpty()) {
        QCOMPARE(target.properties.value(u"story"_s).value<CatalogStory>().slug, story.slug);
    }

    // The state answers for a row of its results, and with no page for a row it does not have.
    SearchState state;
    // The spy has to exist before showCatalog, or it could miss the signal that the wait below
    // counts.
    QSignalSpy ready(&state, &SearchState::readyChanged);
    state.showCatalog(catalogOf(CatalogSection::youth, { shared(story) }));
    QTRY_COMPARE(ready.count(), 1);
    state.setQuery(u"ziel"_s);
    QCOMPARE(state.count(), 1);
    const SearchDestination row = state.destination(0, storyPage, QUrl(u"qrc:/Quillfen/Audio/AlbumPlayer.qml"_s));
    QCOMPARE(row.page, page);
    QCOMPARE(row.properties.keys(), keys);
    // With one result, row 1 is the first one past the end and -1 is what a view gives for no
    // current row. Both have to be answered without reading the list.
    QCOMPARE(state.destination(1, storyPage, QUrl()).page, QUrl());
    QCOMPARE(state.destination(-1, storyPage, QUrl()).page, QUrl());
}

void TestSearchPage::pictures()
{
    CatalogStory withPicture = storyRecord(u"bild"_s);
    withPicture.title = u"Bild am Meer"_s;
    withPicture.image = QUrl(u"https://quillfen.example/bild.jpg"_s);
    CatalogStory youth = storyRecord(u"jugend"_s);
    youth.title = u"Jugend am Meer"_s;
    youth.youthPaths = categoryPaths({ QString() });
    youth.epub = QUrl(u"https://quillfen.example/b/jugend.epub"_s);
    // A catalog story of one of the app's own books.
    const Story &ownBook = builtInStories().constFirst();
    CatalogStory own = storyRecord(ownBook.slug);
    own.title = u"Buch am Meer"_s;
    own.youthPaths = categoryPaths({ QString() });
    own.epub = QUrl(ownBook.epub);
    // The sections are filled by position: the first list holds the story with a picture, the last
    // one the two youth stories. The titles match "meer" equally well, so the hits are read below
    // in this order.
    const CatalogRef catalog
        = std::make_shared<const Catalog>(Catalog::Sections { QList<CatalogStoryRef> { shared(withPicture) }, {}, {},
            QList<CatalogStoryRef> { shared(youth), shared(own) } });
    const SearchIndex index(catalog);
    const QList<SearchWord> words = searchWords(u"meer"_s);
    const QList<SearchHit> hits = index.find(words);
    QCOMPARE(hits.size(), 3);

    const SearchCard music = searchCard(index, hits[0], words);
    QCOMPARE(music.picture, QUrl(u"https://quillfen.example/bild.jpg"_s));
    QCOMPARE(music.fallbackPicture, QUrl());
    QCOMPARE(music.symbol, u"¶"_s);
    QCOMPARE(music.pictureDescription, u"Bild am Meer"_s);
    // This story has neither a picture of its own nor one from the app, so the symbol is what the
    // card can still show.
    const SearchCard shelf = searchCard(index, hits[1], words);
    QCOMPARE(shelf.picture, QUrl());
    QCOMPARE(shelf.fallbackPicture, QUrl());
    QCOMPARE(shelf.symbol, u"¶"_s);
    QCOMPARE(shelf.opening, SearchOpening::storyPage);
    // The catalog gives no picture here. The fallback comes from the app's own book, and the check
    // on its prefix makes sure that it is loaded from the app's assets and not from the network.
    const SearchCard builtIn = searchCard(index, hits[2], words);
    QCOMPARE(builtIn.picture, QUrl());
    QCOMPARE(builtIn.fallbackPicture, ownBook.fallbackImageUrl());
    QVERIFY(builtIn.fallbackPicture.toString().startsWith(u"image://asset/assets/images/"_s));
}

void TestSearchPage::refreshKeepsQuery()
{
    SearchState state;
    // The tester follows the model's signals for the whole test and fails it when rows, indexes
    // and signals do not agree, also during the change of index.
    QAbstractItemModelTester tester(state.results(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy replaced(&state, &SearchState::indexReplaced);
    const CatalogRef first = catalogOf(CatalogSection::audio, { titled(u"a"_s, u"Das Meer"_s) });
    state.showCatalog(first);
    state.setQuery(u"meer"_s);
    // Typed before the first index is in place: no results yet, and none claimed missing.
    QCOMPARE(state.count(), 0);
    QVERIFY(!state.nothingFound());
    QCOMPARE(state.status(), u"Suche wird vorbereitet …"_s);
    QTRY_COMPARE(replaced.count(), 1);
    QVERIFY(state.ready());
    QCOMPARE(titlesOf(*state.results()), QStringList { u"Das Meer"_s });
    QCOMPARE(state.status(), u"1 Treffer"_s);

    // The new story stands first, so the later comparison shows both that it was found and that
    // the results follow the new catalog.
    const CatalogRef second
        = catalogOf(CatalogSection::audio, { titled(u"b"_s, u"Meeresrauschen"_s), titled(u"a"_s, u"Das Meer"_s) });
    state.showCatalog(second);
    // While the new index is built the old one answers at once.
    state.setQuery(u"mee"_s);
    QCOMPARE(titlesOf(*state.results()), QStringList { u"Das Meer"_s });
    QTRY_COMPARE(replaced.count(), 2);
    QCOMPARE(state.query(), u"mee"_s);
    // Compares the shared pointers: the index has to be the one built over this very catalog, not
    // over one with equal contents.
    QCOMPARE(state.index()->catalog(), second);
    QCOMPARE(titlesOf(*state.results()), (QStringList { u"Meeresrauschen"_s, u"Das Meer"_s }));
    QCOMPARE(state.status(), u"2 Treffer"_s);

    // Each word of a query has to match. "mee" alone finds both stories, but none contains "xyz".
    state.setQuery(u"mee xyz"_s);
    QVERIFY(state.nothingFound());
    QCOMPARE(state.status(), u"Nichts gefunden für „mee xyz“"_s);
}

void TestSearchPage::olderBuildDropped()
{
    SearchState state;
    QList<CatalogRef> shown;
    // Notes the catalog at the moment of each signal, which a mere count of signals could not tell
    // apart.
    connect(&state, &SearchState::indexReplaced, this, [&] { shown.append(state.index()->catalog()); });
    const CatalogRef older = catalogOf(CatalogSection::audio, { titled(u"a"_s, u"Alt"_s) });
    const CatalogRef newer = catalogOf(CatalogSection::audio, { titled(u"b"_s, u"Neu"_s) });
    // Both calls come before the event loop runs again, so the first build is out of date before
    // its result can be taken over. Had it been announced first, the list would be older, newer
    // and would not equal the expected one.
    state.showCatalog(older);
    state.showCatalog(newer);
    state.setQuery(u"neu"_s);
    QTRY_COMPARE(shown, QList<CatalogRef> { newer });
    QCOMPARE(titlesOf(*state.results()), QStringList { u"Neu"_s });
}

void TestSearchPage::sameResultsKeepRows()
{
    SearchResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Both stories keep their slugs and places from one index to the next, and just the first
    // title varies. That makes the results the same rows with other data.
    const auto indexOf = [](const QString &title) {
        return std::make_shared<const SearchIndex>(
            catalogOf(CatalogSection::audio, { titled(u"a"_s, title), titled(u"b"_s, u"Meer 2"_s) }));
    };
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &SearchResultsModel::countChanged);
    const QList<SearchWord> words = searchWords(u"meer"_s);

    const SearchIndexRef first = indexOf(u"Meer 1"_s);
    // The hits passed to show() have to come from the index passed with them. That is why each
    // call searches anew and does not reuse an earlier list.
    model.show(first, first->find(words), words);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(counts.count(), 1);
    // A new catalog with the same results, one title changed: data only, no reset.
    const SearchIndexRef second = indexOf(u"Meer eins"_s);
    model.show(second, second->find(words), words);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(titlesOf(model), (QStringList { u"Meer eins"_s, u"Meer 2"_s }));
    // The same again: nothing at all.
    model.show(second, second->find(words), words);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(resets.count(), 1);
    // Other results: the rows are made anew.
    const QList<SearchWord> fewer = searchWords(u"meer 2"_s);
    // "meer 2" leaves out "Meer eins", so the rows go from 2 to 1. That takes a reset and a change
    // of count, while the two calls before left the count alone.
    model.show(second, second->find(fewer), fewer);
    QCOMPARE(resets.count(), 2);
    QCOMPARE(counts.count(), 2);
    QCOMPARE(titlesOf(model), QStringList { u"Meer 2"_s });
}

void TestSearchPage::escape()
{
    SearchState state;
    QSignalSpy queries(&state, &SearchState::queryChanged);
    state.setQuery(u"meer"_s);
    // The result tells the page whether it may close. With text in the field the first call clears
    // it and returns false; that is the second queryChanged after the one from setQuery. On an
    // empty query the call returns true and signals nothing.
    QVERIFY(!state.escape());
    QCOMPARE(state.query(), QString());
    QCOMPARE(queries.count(), 2);
    QVERIFY(state.escape());
    QCOMPARE(queries.count(), 2);
}

void TestSearchPage::articleWithoutHost()
{
    SearchState state;
    QSignalSpy failed(&state, &SearchState::articleFailed);
    QSignalSpy ready(&state, &SearchState::readyChanged);
    // The story has neither book nor audio, so its card opens the article, the one opening that
    // needs the browser.
    state.showCatalog(catalogOf(CatalogSection::literature, { titled(u"a"_s, u"Leseprobe"_s) }));
    QTRY_COMPARE(ready.count(), 1);
    state.setQuery(u"lese"_s);
    QCOMPARE(state.count(), 1);
    QCOMPARE(
        searchCard(*state.index(), state.results()->hits()[0], searchWords(u"lese"_s)).opening, SearchOpening::article);
    // No host to ask for the browser: the page is told.
    state.openArticle(0);
    QTRY_COMPARE(failed.count(), 1);
}

// QTEST_MAIN creates the application object whose events the QTRY_ checks process while they wait.
// The class with Q_OBJECT stands in a .cpp file, so its .moc file has to be included at the end.
QTEST_MAIN(TestSearchPage)
#include "tst_search_page.moc"
