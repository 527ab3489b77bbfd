/*
 * Tests the search over the catalogue from the typed query to the marked parts of a result.
 * searchWords splits and folds a query into words, SearchIndex::find returns hits for the stories
 * in which all the words match, searchLocation picks the place to show for a story, and
 * matchedRanges gives the parts of a text to highlight. The helpers build small catalogues and
 * write hits and ranges as short strings, so that a failed comparison can be read directly. Text
 * and query have to be folded alike, which is why many rows put the same word in different
 * spellings.
 */
#include "catalog_builders.h"
#include "search_index.h"
#include "search_text.h"
#include "task_runner.h"

#include <QTest>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

CatalogStoryRef titled(const QString &slug, const QString &title, const QString &summary = {})
{
    CatalogStory story = storyRecord(slug);
    story.title = title;
    story.summary = summary;
    return shared(std::move(story));
}

Track track(qint64 startMs, const QString &title)
{
    return Track { startMs, title };
}

// An album of one audio file with a title and a track list.
CatalogStoryRef album(const QString &slug, const QString &title, const QString &fileTitle, QList<Track> tracks)
{
    CatalogStory story = storyRecord(slug);
    story.title = title;
    AudioItem item = audioFile(slug);
    if (!fileTitle.isEmpty())
        item.title = fileTitle;
    item.tracks = std::move(tracks);
    story.audio = { item };
    return shared(std::move(story));
}

// The section's enum value is the index into the catalogue, so the order of the pairs has no
// effect and sections that are not named stay empty. Naming a section twice would replace its
// list, not extend it.
CatalogRef catalogOfSections(const QList<QPair<CatalogSection, QList<CatalogStoryRef>>> &lists)
{
    Catalog::Sections sections;
    for (const auto &[section, stories] : lists)
        sections[static_cast<std::size_t>(section)] = stories;
    return std::make_shared<const Catalog>(std::move(sections));
}

// What a hit names, written "slug", "slug@folder", "slug#audio.track", "slug~summary".
QStringList describe(const SearchIndex &index, const QList<SearchHit> &hits)
{
    // hit.story is an index into index.stories(), so the hits must come from the same index that
    // is passed in. A track number of -1 stands for the audio file's own title, written for
    // example as "nachtmusik#1.-1".
    QStringList written;
    for (const SearchHit &hit : hits) {
        const QString slug = index.stories()[static_cast<std::size_t>(hit.story)].story->slug;
        switch (hit.match) {
        case SearchMatch::title:
            written.append(slug);
            break;
        case SearchMatch::folder:
            written.append(slug + u"@folder"_s);
            break;
        case SearchMatch::track:
            written.append(slug + u'#' + QString::number(hit.audio) + u'.' + QString::number(hit.track));
            break;
        case SearchMatch::summary:
            written.append(slug + u"~summary"_s);
            break;
        }
    }
    return written;
}

// Ranges are half open and count in the original text, not the folded one. In "Die Brücke" the
// range 4 to 8 is written as "Brüc".
QString rangesOf(const QString &text, const QList<TextRange> &ranges)
{
    QStringList parts;
    for (const TextRange &range : ranges)
        parts.append(text.mid(range.start, range.end - range.start));
    return parts.join(u'|');
}

} // namespace

// Qt Test finds the table for a test by name, the test's own name with _data added, so the two
// must be renamed together.
class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queryWords_data();
    void queryWords();
    void folding_data();
    void folding();
    void noWordsFindNothing_data();
    void noWordsFindNothing();
    void order();
    void trackMatches();
    void location_data();
    void location();
    void matchedParts_data();
    void matchedParts();
    void builtOnWorker();
};

void TestSearch::queryWords_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("plain");
    // The second form is filled only where an umlaut has two spellings: "Brücke" gives "brucke"
    // and "bruecke". For all other words it is an empty string.
    QTest::addColumn<QStringList>("expanded");

    QTest::addRow("lower case, split at spaces")
        << u"Leucht  HALLIG"_s << QStringList { u"leucht"_s, u"hallig"_s } << QStringList { QString(), QString() };
    QTest::addRow("umlauts in both forms")
        << u"Brücke Öl"_s << QStringList { u"brucke"_s, u"ol"_s } << QStringList { u"bruecke"_s, u"oel"_s };
    // The sharp s has one folded form, "ss", which goes into the plain word, so no second form is
    // needed. The capital ẞ folds in the same way.
    QTest::addRow("sharp s as ss") << u"Straße ẞ"_s << QStringList { u"strasse"_s, u"ss"_s }
                                   << QStringList { QString(), QString() };
    // Here the ü is two characters, u and U+0308. It must give both forms just like the single
    // character, or the result would depend on how the text was typed.
    QTest::addRow("combining diaeresis is an umlaut")
        << u"Bru\u0308cke"_s << QStringList { u"brucke"_s } << QStringList { u"bruecke"_s };
    QTest::addRow("accents dropped, ligatures split")
        << u"Café ﬁne Æon"_s << QStringList { u"cafe"_s, u"fine"_s, u"aeon"_s } << QStringList { {}, {}, {} };
    QTest::addRow("punctuation separates")
        << u"„Hallig-Nord“, (Teil 2)!"_s << QStringList { u"hallig"_s, u"nord"_s, u"teil"_s, u"2"_s }
        << QStringList { {}, {}, {}, {} };
    // These characters vanish without ending the word, in contrast to the hyphen in the row above,
    // which splits "Hallig-Nord" in two.
    QTest::addRow("apostrophes and soft hyphens join")
        << u"Peter’s Leucht\u00adturm"_s << QStringList { u"peters"_s, u"leuchtturm"_s } << QStringList { {}, {} };
    QTest::addRow("emoji separate, other scripts are words")
        << u"Nacht🌙Ωμέγα"_s << QStringList { u"nacht"_s, u"ωμεγα"_s } << QStringList { {}, {} };
    // 0xD800 is the first half of a surrogate pair whose second half is missing. It must neither
    // swallow the "c" that follows nor join the two parts.
    QTest::addRow("a lone surrogate separates")
        << QString(u"ab"_s + QChar(0xd800) + u"cd"_s) << QStringList { u"ab"_s, u"cd"_s } << QStringList { {}, {} };
    QTest::addRow("a mark without a letter is dropped") << u"̈ ü"_s << QStringList { u"u"_s } << QStringList { u"ue"_s };
}

void TestSearch::queryWords()
{
    QFETCH(QString, query);
    QFETCH(QStringList, plain);
    QFETCH(QStringList, expanded);

    QStringList plainForms;
    QStringList expandedForms;
    // Both lists get one entry per word, so equal positions belong together and an empty second
    // form still takes its place.
    for (const SearchWord &word : searchWords(query)) {
        plainForms.append(word.plain);
        expandedForms.append(word.expanded);
    }
    QCOMPARE(plainForms, plain);
    QCOMPARE(expandedForms, expanded);
}

void TestSearch::folding_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");

    QTest::addRow("umlaut typed as such") << u"Die Brücke"_s << u"Brücke"_s << true;
    QTest::addRow("umlaut typed without dots") << u"Die Brücke"_s << u"brucke"_s << true;
    QTest::addRow("umlaut typed as ue") << u"Die Brücke"_s << u"bruecke"_s << true;
    // The text has no umlaut and so only the form "bruecke"; it is the second form of the query
    // word that matches it.
    QTest::addRow("ue in the text, umlaut typed") << u"Die Bruecke"_s << u"Brücke"_s << true;
    QTest::addRow("ue in the text, typed half") << u"Die Bruecke"_s << u"brü"_s << true;
    // The opposite case: "brue" is no prefix of "brucke", but it is one of the second form
    // "bruecke" of the title's word.
    QTest::addRow("umlaut typed half as ue") << u"Die Brücke"_s << u"brue"_s << true;
    QTest::addRow("umlaut written with a combining mark") << u"Die Bru\u0308cke"_s << u"bruecke"_s << true;
    QTest::addRow("capital umlaut") << u"ÜBER DEN FLUSS"_s << u"ueber"_s << true;
    QTest::addRow("sharp s typed ss") << u"Lange Straße"_s << u"strasse"_s << true;
    QTest::addRow("ss in the text, sharp s typed") << u"Lange Strasse"_s << u"Straße"_s << true;
    // "straß" folds to "strass", which is a prefix of "strasse".
    QTest::addRow("sharp s typed half") << u"Lange Straße"_s << u"straß"_s << true;
    QTest::addRow("case ignored") << u"Der Leuchtturm"_s << u"LEUCHTTURM"_s << true;
    QTest::addRow("accent ignored") << u"Café am Meer"_s << u"cafe"_s << true;
    QTest::addRow("prefix per word") << u"Der Leuchtturm von Hallig Nord"_s << u"leucht hallig"_s << true;
    QTest::addRow("words in any order") << u"Der Leuchtturm von Hallig Nord"_s << u"nord leu"_s << true;
    QTest::addRow("every word must match") << u"Der Leuchtturm von Hallig Nord"_s << u"leucht berlin"_s << false;
    // Words match from their beginning, so "turm" inside "Leuchtturm" is not found.
    QTest::addRow("only word starts") << u"Der Leuchtturm"_s << u"turm"_s << false;
    QTest::addRow("query longer than the word") << u"Der Leuchtturm"_s << u"leuchttürme"_s << false;
    QTest::addRow("punctuation in the text") << u"„Hallig-Nord“"_s << u"nord"_s << true;
    QTest::addRow("punctuation in the query") << u"Hallig Nord"_s << u"hallig-nord!"_s << true;
    // The second spelling exists for umlauts, not for a plain u: "Blumen" is kept as "blumen"
    // alone, and "blue" is no prefix of it.
    QTest::addRow("dotted vowel is not ue") << u"Blumen im Wind"_s << u"blue"_s << false;
    QTest::addRow("digits") << u"Teil 12"_s << u"teil 1"_s << true;
}

void TestSearch::folding()
{
    QFETCH(QString, title);
    QFETCH(QString, query);
    QFETCH(bool, found);

    const SearchIndex index(catalogOf(CatalogSection::audio, { titled(u"geschichte"_s, title) }));
    QCOMPARE(describe(index, index.find(searchWords(query))), found ? QStringList { u"geschichte"_s } : QStringList());
}

void TestSearch::noWordsFindNothing_data()
{
    QTest::addColumn<QString>("query");

    QTest::addRow("empty") << QString();
    QTest::addRow("only spaces") << u"   \t "_s;
    QTest::addRow("only punctuation") << u" - „“ , ! "_s;
}

void TestSearch::noWordsFindNothing()
{
    QFETCH(QString, query);

    // "All words match" holds trivially for a query without words, so find must treat it as its
    // own case or it would return the whole catalogue. The title contains punctuation to show that
    // this is not matched either.
    QVERIFY(searchWords(query).isEmpty());
    const SearchIndex index(catalogOf(CatalogSection::audio, { titled(u"a"_s, u"Nord - Süd, „Reise“!"_s) }));
    QVERIFY(index.find(searchWords(query)).isEmpty());
}

void TestSearch::order()
{
    CatalogStory inFolder = storyRecord(u"im-ordner"_s);
    inFolder.title = u"Stille Wasser"_s;
    inFolder.musicPaths = categoryPaths({ u"1=Lieder/2=Meer und Küste"_s });
    const CatalogStoryRef folderStory = shared(inFolder);
    const CatalogStoryRef summaryStory = titled(u"zusammenfassung"_s, u"Abendlied"_s, u"Wellen am Meer."_s);
    const CatalogStoryRef trackStory = album(u"album"_s, u"Wellen"_s, {}, { track(0, u"Meeresrauschen"_s) });
    const CatalogStoryRef firstTitle = titled(u"meer-eins"_s, u"Das Meer"_s);
    const CatalogStoryRef secondTitle = titled(u"meer-zwei"_s, u"Meer in Sicht"_s);
    CatalogStory twoSections = storyRecord(u"zwei-sektionen"_s);
    // The title and the youth folder both match "meer". The story must come out once, as a title
    // match, since the title ranks above the folder.
    twoSections.title = u"Meereslicht"_s;
    twoSections.youthPaths = categoryPaths({ u"9=Meer"_s });
    const CatalogStoryRef inTwo = shared(twoSections);
    // Catalog order puts every group's stories before the title matches.
    const CatalogRef catalog = catalogOfSections({
        { CatalogSection::music, { summaryStory, trackStory, folderStory, inTwo, secondTitle } },
        { CatalogSection::literature, { firstTitle, inTwo } },
    });
    const SearchIndex index(catalog);

    // The order of the groups is title, folder, track, summary. Within the titles the catalogue
    // order holds: the music section comes before literature, so "meer-zwei" stands ahead of
    // "meer-eins".
    QCOMPARE(describe(index, index.find(searchWords(u"meer"_s))),
        (QStringList { u"zwei-sektionen"_s, u"meer-zwei"_s, u"meer-eins"_s, u"im-ordner@folder"_s, u"album#0.0"_s,
            u"zusammenfassung~summary"_s }));
    // Words from different places: the title and the folder make a folder match.
    QCOMPARE(describe(index, index.find(searchWords(u"stille küste"_s))), QStringList { u"im-ordner@folder"_s });
    // "abend" is in the title and "wellen" in the summary. The lowest ranking place that is needed
    // decides the kind of hit, so this is a summary match.
    QCOMPARE(describe(index, index.find(searchWords(u"abend wellen"_s))), QStringList { u"zusammenfassung~summary"_s });
    // A story in two sections is one result, in its first section.
    const auto twice = std::count_if(index.stories().begin(), index.stories().end(),
        [&](const IndexedStory &story) { return story.story == inTwo; });
    QCOMPARE(twice, 1);
    const auto found = std::find_if(index.stories().begin(), index.stories().end(),
        [&](const IndexedStory &story) { return story.story == inTwo; });
    QCOMPARE(found->section, CatalogSection::music);
}

void TestSearch::trackMatches()
{
    CatalogStory story = storyRecord(u"nachtmusik"_s);
    story.title = u"Nachtmusik"_s;
    story.summary = u"Lieder für lange Abende."_s;
    AudioItem first = audioFile(u"seite-a"_s);
    first.title = u"Seite A"_s;
    // Two of these titles begin with "Mond" and the one between them does not, so the numbers of
    // the hits must be those in the full list, 0 and 2, and not a count of the matches.
    first.tracks = { track(0, u"Mondlicht"_s), track(181000, u"Sternenstaub"_s), track(402000, u"Mondfinsternis"_s) };
    AudioItem second = audioFile(u"seite-b"_s);
    second.title = u"Seite B: Morgengrauen"_s;
    second.tracks = { track(0, u"Erster Mond"_s) };
    story.audio = { first, second };
    const SearchIndex index(catalogOf(CatalogSection::music, { shared(story) }));

    // Each matching track is a result of its own, in the album's order.
    QCOMPARE(describe(index, index.find(searchWords(u"mond"_s))),
        (QStringList { u"nachtmusik#0.0"_s, u"nachtmusik#0.2"_s, u"nachtmusik#1.0"_s }));
    // The words may come from the title and one track.
    QCOMPARE(describe(index, index.find(searchWords(u"nacht stern"_s))), QStringList { u"nachtmusik#0.1"_s });
    // An audio file's own title matches as the file.
    QCOMPARE(describe(index, index.find(searchWords(u"morgengr"_s))), QStringList { u"nachtmusik#1.-1"_s });
    // Words spread over two tracks make no track match, only a story match.
    QCOMPARE(describe(index, index.find(searchWords(u"sternen finsternis"_s))), QStringList());
    // "sternen" is in track 0.1 and "mondf" in track 0.2, so no single track has both and the
    // whole story is the hit, written as a summary match. The query before it finds nothing
    // because "finsternis" does not begin a word in "Mondfinsternis".
    QCOMPARE(describe(index, index.find(searchWords(u"sternen mondf"_s))), QStringList { u"nachtmusik~summary"_s });
    // A title match lists none of the tracks.
    QCOMPARE(describe(index, index.find(searchWords(u"nachtm"_s))), QStringList { u"nachtmusik"_s });
}

void TestSearch::location_data()
{
    QTest::addColumn<QStringList>("musicPaths");
    QTest::addColumn<QStringList>("youthPaths");
    QTest::addColumn<bool>("alsoInAudio");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("path");

    // Sections are tried in catalogue order, music before youth and audio before youth, and the
    // paths within a section in the order given. A folder that matches the query is preferred to
    // an earlier place that does not.
    const QStringList music { u"1=Rock/2=Indie"_s, u"3=Meer"_s };
    const QStringList youth { u"9=Strand"_s };
    QTest::addRow("first path with a match")
        << music << youth << false << u"meer"_s << int(CatalogSection::music) << u"3=Meer"_s;
    QTest::addRow("a later section's path")
        << music << youth << false << u"stra"_s << int(CatalogSection::youth) << u"9=Strand"_s;
    QTest::addRow("no folder matched: first place")
        << music << youth << false << u"titel"_s << int(CatalogSection::music) << u"1=Rock/2=Indie"_s;
    // The story lies directly in the audio section, which comes first, so the place is that
    // section with an empty path.
    QTest::addRow("section without folders first")
        << QStringList() << youth << true << u"titel"_s << int(CatalogSection::audio) << QString();
    QTest::addRow("matched folder after a section without folders")
        << QStringList() << youth << true << u"strand"_s << int(CatalogSection::youth) << u"9=Strand"_s;
}

void TestSearch::location()
{
    QFETCH(QStringList, musicPaths);
    QFETCH(QStringList, youthPaths);
    QFETCH(bool, alsoInAudio);
    QFETCH(QString, query);
    QFETCH(int, section);
    QFETCH(QString, path);

    CatalogStory record = storyRecord(u"ort"_s);
    record.musicPaths = categoryPaths(musicPaths);
    record.youthPaths = categoryPaths(youthPaths);
    const CatalogStoryRef story = shared(record);
    // Youth is put first on purpose. The expected places follow the catalogue's section order,
    // which this list does not affect.
    QList<QPair<CatalogSection, QList<CatalogStoryRef>>> lists { { CatalogSection::youth, { story } } };
    if (!musicPaths.isEmpty())
        lists.append({ CatalogSection::music, { story } });
    if (alsoInAudio)
        lists.append({ CatalogSection::audio, { story } });
    const SearchIndex index(catalogOfSections(lists));
    // However many sections hold the story, the index must contain it once, or front() below would
    // show just one of several entries.
    QCOMPARE(index.stories().size(), std::size_t { 1 });

    const SearchLocation location = searchLocation(index.stories().front(), searchWords(query));
    QCOMPARE(int(location.section), section);
    QCOMPARE(location.path, categoryPath(path));
}

void TestSearch::matchedParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("parts");

    QTest::addRow("prefix of each word") << u"Der Leuchtturm von Hallig Nord"_s << u"leucht hallig"_s
                                         << u"Leucht|Hallig"_s;
    QTest::addRow("umlaut typed plain") << u"Die Brücke"_s << u"bruc"_s << u"Brüc"_s;
    // The two typed letters "ue" stand for one character in the text, so four letters of the query
    // mark three characters.
    QTest::addRow("umlaut typed as ue covers the umlaut") << u"Die Brücke"_s << u"brue"_s << u"Brü"_s;
    // "brü" matches as "bru" and as "brue". The longer match counts, so the e is marked as well.
    QTest::addRow("ue in the text") << u"Die Bruecke"_s << u"brü"_s << u"Brue"_s;
    // The mark U+0308 belongs to the u before it. Ending the range between them would tear the
    // letter apart on the screen.
    QTest::addRow("combining mark stays with its letter") << u"Bru\u0308cke"_s << u"bru"_s << u"Bru\u0308"_s;
    // The query ends in the middle of the folded "ss". A range cannot cover half a character, so
    // it takes in the whole ß.
    QTest::addRow("sharp s half typed") << u"Straße"_s << u"stras"_s << u"Straß"_s;
    // Both query words match the same word of the text. The result is the longer range alone, not
    // two that overlap.
    QTest::addRow("longest of several query words") << u"Mondfinsternis"_s << u"mo mondfin"_s << u"Mondfin"_s;
    QTest::addRow("every occurrence") << u"Meer, Meer und mehr Meer"_s << u"mee"_s << u"Mee|Mee|Mee"_s;
    QTest::addRow("nothing for no words") << u"Meer"_s << u" "_s << QString();
    // The text is handled as plain characters: both tag names are words that begin with "b" and
    // are marked, and the angle brackets merely separate.
    QTest::addRow("markup in the text is text") << u"<b>Meer</b>"_s << u"b"_s << u"b|b"_s;
}

void TestSearch::matchedParts()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, parts);

    QCOMPARE(rangesOf(text, matchedRanges(text, searchWords(query))), parts);
}

void TestSearch::builtOnWorker()
{
    const CatalogRef catalog = catalogOf(CatalogSection::youth, { titled(u"eins"_s, u"Reise zum Mond"_s) });
    const SearchIndexRef index = runTask(buildSearchIndex(catalog));
    QVERIFY(index);
    // The index keeps hold of the catalogue it was built from, so a caller can tell whether a
    // finished index still belongs to the current one.
    QCOMPARE(index->catalog(), catalog);
    QCOMPARE(describe(*index, index->find(searchWords(u"mond"_s))), QStringList { u"eins"_s });

    // Without a catalogue the task still yields an index, one with no stories, so a caller can
    // search it without testing for null first.
    const SearchIndexRef empty = runTask(buildSearchIndex(nullptr));
    QVERIFY(empty);
    QVERIFY(empty->stories().empty());
    QVERIFY(empty->find(searchWords(u"mond"_s)).isEmpty());
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
