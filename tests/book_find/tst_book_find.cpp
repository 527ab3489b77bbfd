/*
 * Checks the search for text in a book from the bottom up. The free functions come first: folding,
 * finding hits in one prepared chapter, cutting a context line, wording the count and stepping
 * between hits. After them a BookFinder is driven as a list model, on its own and together with a
 * BookReaderState. A search runs after setQuery() has returned, so the finder tests attach their
 * signal spies first and then let the event loop run until finished() arrives. Expected hit
 * numbers follow from the regular pattern of the generated sea book.
 */
#include "book_find.h"
#include "book_finder.h"
#include "book_reader_state.h"
#include "converted_book.h"
#include "reading_progress.h"
#include "search_text.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Takes the title before the paragraphs, while the Chapter aggregate takes it last. Both strings
// have the same type, so a mix-up of id and title would compile without a word.
Chapter chapter(const QString &id, const QString &title, const QStringList &paragraphs)
{
    return Chapter { id, paragraphs, title };
}

// Cuts the match out of the context line by the hit's own offsets, so a test can compare it with
// the match taken from the paragraph.
QString marked(const FindHit &hit)
{
    return hit.context.mid(hit.contextStart, hit.contextLength);
}

// Fills in chapter and paragraph alone, which is what a search from a position is tested with. The
// places have to be given in reading order, since the list keeps the order it gets.
QList<FindHit> hitsAt(const QList<std::pair<int, int>> &places)
{
    QList<FindHit> hits;
    for (const auto &[chapter, paragraph] : places) {
        FindHit hit;
        hit.chapter = chapter;
        hit.paragraph = paragraph;
        hits.append(hit);
    }
    return hits;
}

// A book whose chapters each hold `perChapter` paragraphs, "Möwe" in every third.
QList<Chapter> seaBook(int chapters, int perChapter)
{
    QList<Chapter> book;
    for (int c = 0; c < chapters; ++c) {
        QStringList paragraphs;
        for (int p = 0; p < perChapter; ++p) {
            // With 12 paragraphs the remainder is 0 for 0, 3, 6 and 9: four hits for "Möwe" and
            // eight for "Wellen" or "Wind" in a chapter. The number at the end tells one
            // paragraph's context line from another's.
            paragraphs.append(p % 3 == 0 ? QStringLiteral("<p>Die <em>Möwe</em> rief %1.</p>").arg(p)
                                         : QStringLiteral("<p>Wellen und Wind %1.</p>").arg(p));
        }
        // Ids count from 0 and titles from 1, so the chapter at index 1 is "c1" and "Kapitel am
        // Meer 2".
        book.append(chapter(QStringLiteral("c%1").arg(c), QStringLiteral("Kapitel am Meer %1").arg(c + 1), paragraphs));
    }
    return book;
}

// A reader open on seaBook(3, 12) at its first chapter, its finder searching it for "Möwe"
// (paragraphs 0, 3, 6 and 9 of every chapter).
struct ReaderWithFinder
{
    // The order of these members matters. The progress file's path comes from the folder, so the
    // folder is built first; destruction runs backwards, so finder and reader go before the opener
    // and the progress store they were given pointers to.
    QTemporaryDir root;
    testsupport::ConvertedBook opener { seaBook(3, 12) };
    ReadingProgressStore progress { std::make_shared<ReadingProgress>(root.path() + QStringLiteral("/see.json")) };
    BookReaderState reader;
    BookFinder finder;

    // Whether the reader shows the book and the finder has every hit.
    [[nodiscard]] bool open()
    {
        // Loader, progress and start chapter are set before open(), and the finder is attached
        // before it too, so that it is already there when the book arrives.
        reader.setLoader(&opener);
        reader.setProgress(&progress);
        reader.setStartChapter(QStringLiteral("c0"));
        finder.setReader(&reader);
        reader.open();
        if (!QTest::qWaitFor([&] { return reader.readingShown(); }))
            return false;
        // The spy is made once the book shows and before the query is set, so the one finished()
        // it waits for belongs to this query.
        QSignalSpy finished(&finder, &BookFinder::finished);
        finder.setQuery(QStringLiteral("möwe"));
        // Three chapters with four hits each make 12. The count is read after finished() has come,
        // because the right side of && runs last.
        return QTest::qWaitFor([&] { return finished.count() == 1; }) && finder.hitCount() == 12;
    }
};

} // namespace

// Most slots come in pairs: the one ending in _data fills a table, and Qt Test runs its partner
// once for each row. The finder tests further down build their own finder, so no state passes from
// one to the next.
class TestBookFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::addRow("capitals") << QStringLiteral("MEER und Wind") << QStringLiteral("meer und wind");
        QTest::addRow("umlauts lose their dots")
            << QStringLiteral("Möwe ÜBER Äpfeln") << QStringLiteral("mowe uber apfeln");
        // Both the small and the capital sharp s become "ss", so the folded text is longer than
        // the original and offsets can't be carried over unchanged.
        QTest::addRow("sharp s") << QStringLiteral("Straße STRASSE Grüße ẞ")
                                 << QStringLiteral("strasse strasse grusse ss");
        QTest::addRow("accents") << QStringLiteral("Café Crème naïve Ångström")
                                 << QStringLiteral("cafe creme naive angstrom");
        QTest::addRow("decomposed marks") << QStringLiteral("Mo\u0308we") << QStringLiteral("mowe");
        // U+01D6 is u with a diaeresis and a macron. One step of decomposition gives ü plus the
        // macron, so the folding has to go on until the bare u is left.
        QTest::addRow("twice decomposed") << QStringLiteral("\u01D6") << QStringLiteral("u");
        // Ø and ł have no canonical decomposition in Unicode, so removing combining marks would
        // leave them as they are. Æ turns into two letters.
        QTest::addRow("letters without a base") << QStringLiteral("Øre łódź Æsop") << QStringLiteral("ore lodz aesop");
        // The emoji takes two UTF-16 units. They have to stay together, and the B behind them
        // still has to be lowered.
        QTest::addRow("outside the BMP") << QStringLiteral("a\U0001F600B") << QStringLiteral("a\U0001F600b");
    }
    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        const FoldedText result = foldText(text, foldForFind);
        QCOMPARE(result.text, folded);
        // Every folded unit points into the original, in order.
        qsizetype last = 0;
        for (qsizetype i = 0; i < result.text.size(); ++i) {
            // Equal origins are allowed, since the two units that one ß folds to may point at the
            // same place. Going backwards or past the end of the original is not.
            QVERIFY(result.originOf(i) >= last && result.originOf(i) < text.size());
            last = result.originOf(i);
        }
    }

    // Find folds words as the catalog search's plain form does.
    void foldsLikeTheCatalogSearch_data()
    {
        QTest::addColumn<QString>("word");
        // The words mix capitals, precomposed and decomposed marks, letters without a base form
        // and the ligature U+FB01. Any of them folded differently on the two sides would make a
        // word findable in one search and not in the other.
        for (const char *word : { "Brücke", "STRASSE", "Straße", "Grüße", "Ångström", "naïve", "Mo\u0308we", "Øre",
                 "ÉCOLE", "Łódź", "Fußgänger", "ǖber", "Æsop", "Œuvre", "\uFB01ne", "Þór", "Đorđe" })
            QTest::addRow("%s", word) << QString::fromUtf8(word);
    }
    void foldsLikeTheCatalogSearch()
    {
        QFETCH(QString, word);
        SearchWordReader reader(word);
        // The reader has to be moved onto its first word before plain() is asked for.
        QVERIFY(reader.next());
        QCOMPARE(foldText(word, foldForFind).text, QStringView(reader.plain()).toString());
    }

    // The column "found" holds the matches as they stand in the original text, in order, not in
    // their folded form.
    void matchesMapBackToTheOriginal_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::addRow("case and umlaut") << QStringLiteral("<p>Die MÖWE und die möwe und die Mowe.</p>")
                                         << QStringLiteral("Möwe")
                                         << QStringList { QStringLiteral("MÖWE"), QStringLiteral("möwe"),
                                                QStringLiteral("Mowe") };
        QTest::addRow("query without diacritics")
            << QStringLiteral("<p>Ein Café, noch ein CAFÉ.</p>") << QStringLiteral("cafe")
            << QStringList { QStringLiteral("Café"), QStringLiteral("CAFÉ") };
        // The ß in "Große" shifts what follows: "Straße" begins at 6 in the original but at 7 in
        // the folded text. A hit that kept the folded offset would start one letter late.
        QTest::addRow("sharp s after an expansion")
            << QStringLiteral("<p>Große Straße, großer Fuß.</p>") << QStringLiteral("strasse")
            << QStringList { QStringLiteral("Straße") };
        // The three hits are 3, 4 and 3 units long in the original although each is 4 long when
        // folded. In the folded text they start at 0, 9 and 18, in the original at 0, 8 and 17.
        QTest::addRow("offsets after an earlier ß")
            << QStringLiteral("<p>Fuß und Fuss und fuß</p>") << QStringLiteral("FUSS")
            << QStringList { QStringLiteral("Fuß"), QStringLiteral("Fuss"), QStringLiteral("fuß") };
        // The folded "ss" holds the query twice, but both places come from the same original
        // letter, so one hit is expected.
        QTest::addRow("one s inside ß is one hit")
            << QStringLiteral("<p>ß</p>") << QStringLiteral("s") << QStringList { QStringLiteral("ß") };
        // The hit has to cover the combining mark as well: five units of text for a query of four
        // letters.
        QTest::addRow("decomposed text") << QStringLiteral("<p>Die Mo\u0308we</p>") << QStringLiteral("möwe")
                                         << QStringList { QStringLiteral("Mo\u0308we") };
        QTest::addRow("across inline markup")
            << QStringLiteral("<p>Die M<b>ö</b>we &amp; das Meer</p>") << QStringLiteral("möwe & das")
            << QStringList { QStringLiteral("Möwe & das") };
        // The search goes on behind a hit, so "aaaa" gives matches at 0 and 2 and none at 1.
        QTest::addRow("no overlaps") << QStringLiteral("<p>aaaa</p>") << QStringLiteral("aa")
                                     << QStringList { QStringLiteral("aa"), QStringLiteral("aa") };
        QTest::addRow("blank query finds nothing")
            << QStringLiteral("<p>Meer</p>") << QStringLiteral("   ") << QStringList {};
        // The word stands only in the link's address, which must not reach the searched text.
        QTest::addRow("markup is not text")
            << QStringLiteral("<p><a href=\"meer.html\">Wasser</a></p>") << QStringLiteral("meer") << QStringList {};
    }
    void matchesMapBackToTheOriginal()
    {
        QFETCH(QString, paragraph);
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        const PreparedChapter prepared
            = prepareChapter(chapter(QStringLiteral("c"), QStringLiteral("T"), { paragraph }), foldForFind);
        // The chapter number 3 is arbitrary: the chapter was prepared without one, and the loop
        // checks that each hit carries the number passed here. The limit of 100 lies far above
        // what a row expects.
        const QList<FindHit> hits = findInChapter(prepared, 3, foldQuery(query, foldForFind), 100);
        QStringList matched;
        for (const FindHit &hit : hits) {
            QCOMPARE(hit.chapter, 3);
            // Offsets count in the prepared text, from which the markup is gone, and not in the
            // paragraph's HTML.
            matched.append(prepared.texts[hit.paragraph].mid(hit.start, hit.length));
            QCOMPARE(marked(hit), matched.back());
            // Occurrences count from 0 in the order of the hits; matched already holds the current
            // one, hence the minus one.
            QCOMPARE(hit.occurrence, int(matched.size()) - 1);
        }
        QCOMPARE(matched, found);
    }

    void hitsAreInReadingOrderWithinTheLimit()
    {
        const QList<Chapter> book = seaBook(1, 10);
        const PreparedChapter prepared = prepareChapter(book[0], foldForFind);
        const QList<FindHit> hits = findInChapter(prepared, 0, foldQuery(QStringLiteral("MOWE"), foldForFind), 100);
        QCOMPARE(hits.size(), 4);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((QList<int> { hits[0].paragraph, hits[1].paragraph, hits[2].paragraph, hits[3].paragraph }),
            (QList<int> { 0, 3, 6, 9 }));
        // The same chapter has four hits, so a limit of 2 cuts the list. The query is passed in
        // folded form already, as findInChapter() gets it elsewhere from foldQuery().
        QCOMPARE(findInChapter(prepared, 0, QStringLiteral("mowe"), 2).size(), 2);
    }

    void contextLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("line");
        const QString longText = QStringLiteral(
            "Am frühen Morgen lag der Nebel noch tief über den Wiesen, als die Fischer zum Hafen gingen und die "
            "Boote bereit machten, denn die Möwe hatte schon gerufen, lange bevor die Sonne über den Deich stieg "
            "und das Wasser im Priel zu glänzen begann.");
        QTest::addRow("short paragraph whole")
            << QStringLiteral("Die Möwe rief.") << QStringLiteral("Möwe") << QStringLiteral("Die Möwe rief.");
        // The cut falls between words on both sides, and the ellipsis stands right against the
        // word next to it with no space between.
        QTest::addRow("long paragraph cut at spaces")
            << longText << QStringLiteral("Möwe")
            << QStringLiteral("…und die Boote bereit machten, denn die Möwe hatte schon gerufen, lange bevor die Sonne "
                              "über den Deich stieg…");
        // U+2029 separates paragraphs inside one text. Replacing it by one space keeps the length,
        // so the match stays at the same offset.
        QTest::addRow("breaks become spaces")
            << QStringLiteral("Titel\u2029Die Möwe") << QStringLiteral("Möwe") << QStringLiteral("Titel Die Möwe");
    }
    void contextLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, match);
        QFETCH(QString, line);
        qsizetype at = -1;
        const qsizetype start = text.indexOf(match);
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(::contextLine(text, start, match.size(), &at), line);
        // For the long text the match stands elsewhere in the cut line than in the paragraph, so
        // the offset handed back is what the highlighting has to rely on.
        QCOMPARE(line.mid(at, match.size()), match);
    }

    void countText_data()
    {
        QTest::addColumn<int>("hits");
        QTest::addColumn<int>("chapters");
        QTest::addColumn<bool>("more");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << 0 << 0 << false << QStringLiteral("Keine Treffer");
        QTest::addRow("one") << 1 << 1 << false << QStringLiteral("1 Treffer in 1 Kapitel");
        QTest::addRow("several in one chapter") << 5 << 1 << false << QStringLiteral("5 Treffer in 1 Kapitel");
        QTest::addRow("as the reader says it") << 12 << 4 << false << QStringLiteral("12 Treffer in 4 Kapiteln");
        // With the flag set, the number is what was found before the search stopped, so the text
        // says "more than". Thousands are grouped with a dot, as in German.
        QTest::addRow("at the limit") << 1000 << 37 << true << QStringLiteral("Mehr als 1.000 Treffer in 37 Kapiteln");
    }
    void countText()
    {
        QFETCH(int, hits);
        QFETCH(int, chapters);
        QFETCH(bool, more);
        QFETCH(QString, text);
        QCOMPARE(findCountText(hits, chapters, more), text);
    }

    void stepping_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("next");
        QTest::addRow("no hits") << -1 << 0 << false << -1;
        QTest::addRow("no hits backwards") << 2 << 0 << true << -1;
        QTest::addRow("first from none") << -1 << 5 << false << 0;
        // No current hit is -1, and a plain step back with wrapping would give (-1 - 1 + 5) % 5 =
        // 3. The last hit, 4, is wanted, so this case needs its own handling.
        QTest::addRow("last from none backwards") << -1 << 5 << true << 4;
        QTest::addRow("next") << 1 << 5 << false << 2;
        QTest::addRow("previous") << 1 << 5 << true << 0;
        QTest::addRow("round the end") << 4 << 5 << false << 0;
        QTest::addRow("round the start") << 0 << 5 << true << 4;
        QTest::addRow("single hit stays") << 0 << 1 << false << 0;
        // An index can outlive the list it came from. One beyond the count leads to the first hit.
        QTest::addRow("stale index starts over") << 9 << 5 << false << 0;
    }
    void stepping()
    {
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(bool, backwards);
        QFETCH(int, next);
        QCOMPARE(steppedHit(current, count, backwards), next);
    }

    void firstHitFromThePosition_data()
    {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("paragraph");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("hit");
        // Hits at (0,5) (1,0) (1,8) (3,2).
        QTest::addRow("before every hit") << 0 << 0 << false << 0;
        // Going forward, a hit in the position's own paragraph counts. Going backwards it doesn't,
        // as a later row shows, or the search would stay where it is.
        QTest::addRow("on a hit's paragraph") << 1 << 8 << false << 2;
        QTest::addRow("between hits") << 1 << 3 << false << 2;
        // The chapter is compared before the paragraph: (3,2) lies after (2,40) although its
        // paragraph number is smaller.
        QTest::addRow("in a chapter without hits") << 2 << 40 << false << 3;
        QTest::addRow("after the last goes round") << 3 << 9 << false << 0;
        QTest::addRow("backwards: the one before") << 1 << 3 << true << 1;
        QTest::addRow("backwards: not the hit's own paragraph") << 1 << 8 << true << 1;
        QTest::addRow("backwards before the first goes round") << 0 << 2 << true << 3;
    }
    void firstHitFromThePosition()
    {
        QFETCH(int, chapter);
        QFETCH(int, paragraph);
        QFETCH(bool, backwards);
        QFETCH(int, hit);
        const QList<FindHit> hits = hitsAt({ { 0, 5 }, { 1, 0 }, { 1, 8 }, { 3, 2 } });
        QCOMPARE(hitFromPosition(hits, chapter, paragraph, backwards), hit);
        // Without hits there is nothing to go round to, so each row also has to give -1 for an
        // empty list.
        QCOMPARE(hitFromPosition({}, chapter, paragraph, backwards), -1);
    }

    void finderSearchesEveryChapterInBatches()
    {
        BookFinder finder;
        // Tiny batches, so the search takes several worker runs.
        finder.setBatchCharacters(400);
        finder.setChapters(seaBook(6, 12));
        // The spies are attached before the query is set, so that no signal of the search is
        // missed.
        QSignalSpy first(&finder, &BookFinder::firstHitsShown);
        QSignalSpy finished(&finder, &BookFinder::finished);
        QSignalSpy inserted(&finder, &QAbstractItemModel::rowsInserted);
        finder.setQuery(QStringLiteral("MOWE"));
        // Holds right after setQuery(), before the event loop has run, so a view can show the
        // running search at once.
        QVERIFY(finder.searching());
        QCOMPARE(finder.countText(), QStringLiteral("Suche läuft …"));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(first.count(), 1);
        QVERIFY2(inserted.count() > 1, "the hits came in one piece");
        QVERIFY(!finder.searching());
        QCOMPARE(finder.hitCount(), 24);
        QCOMPARE(finder.countText(), QStringLiteral("24 Treffer in 6 Kapiteln"));
        // With four hits in each chapter, row 5 is the second hit of the second chapter: paragraph
        // 3.
        const QModelIndex fifth = finder.index(5);
        QCOMPARE(fifth.data(BookFinder::chapterTitleRole).toString(), QStringLiteral("Kapitel am Meer 2"));
        QCOMPARE(fifth.data(BookFinder::paragraphRole).toInt(), 3);
        QCOMPARE(fifth.data(BookFinder::contextRole).toString(), QStringLiteral("Die Möwe rief 3."));
        QCOMPARE(fifth.data(BookFinder::contextStartRole).toInt(), 4);
        QCOMPARE(fifth.data(BookFinder::contextLengthRole).toInt(), 4);

        // F3 from a reading position, then round the book.
        QSignalSpy current(&finder, &BookFinder::currentChanged);
        // Nothing is current yet, so the position decides: from paragraph 4 of chapter 3 the next
        // hit is in paragraph 6, the third of that chapter, hence 3 * 4 + 2 = 14.
        QCOMPARE(finder.step(false, 3, 4), 3 * 4 + 2);
        QCOMPARE(finder.currentChapter(), 3);
        QCOMPARE(finder.currentParagraph(), 6);
        // Now a hit is current, so the position (0, 0) is ignored and the step goes from 14 to 13.
        QCOMPARE(finder.step(true, 0, 0), 3 * 4 + 1);
        finder.select(23);
        QCOMPARE(finder.step(false, 0, 0), 0);
        // The current hit went to 14, 13, 23 and 0, with one signal for each change.
        QCOMPARE(current.count(), 4);
    }

    void goToHitStepsFromTheReadersView_data()
    {
        QTest::addColumn<int>("shownChapter");
        QTest::addColumn<int>("top"); // the paragraph the view reports at its top, or -1: none
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<int>("hitChapter");
        QTest::addColumn<int>("hitParagraph");
        QTest::addRow("forward from a chapter's start") << 0 << -1 << false << 0 << 0;
        QTest::addRow("forward from the middle of a chapter") << 1 << 4 << false << 1 << 6;
        QTest::addRow("backwards from the middle of a chapter") << 1 << 4 << true << 1 << 3;
        // The last hit of the book is in paragraph 9 of chapter 2, so from paragraph 10 the search
        // goes round to the start.
        QTest::addRow("forward past the last hit, to the first") << 2 << 10 << false << 0 << 0;
        QTest::addRow("backwards before the first hit, to the last") << 0 << 0 << true << 2 << 9;
    }

    void goToHitStepsFromTheReadersView()
    {
        QFETCH(int, shownChapter);
        QFETCH(int, top);
        QFETCH(bool, backwards);
        QFETCH(int, hitChapter);
        QFETCH(int, hitParagraph);
        ReaderWithFinder book;
        QVERIFY(book.open());
        book.reader.selectChapter(shownChapter);
        // The report names the list it is about by its generation, read after the chapter was
        // chosen so that it fits the list now shown.
        book.reader.reportFirstParagraph(book.reader.listGeneration(), top);
        book.finder.goToHit(backwards);
        QCOMPARE(book.finder.currentChapter(), hitChapter);
        QCOMPARE(book.finder.currentParagraph(), hitParagraph);
        // The reader shows the hit at the top of its view, and marks it there.
        QCOMPARE(book.reader.chapterIndex(), hitChapter);
        QCOMPARE(book.reader.firstShown(), std::optional<int>(hitParagraph));
        QCOMPARE(book.finder.shownHitParagraph(), hitParagraph);
    }

    void theShownHitFollowsTheReadersChapter()
    {
        ReaderWithFinder book;
        QVERIFY(book.open());
        QSignalSpy shown(&book.finder, &BookFinder::shownHitParagraphChanged);
        QCOMPARE(book.finder.shownHitParagraph(), -1);
        // A click on the second chapter's second hit.
        book.finder.openHit(5);
        QCOMPARE(book.reader.chapterIndex(), 1);
        QCOMPARE(book.finder.shownHitParagraph(), 3);
        // Leaving the chapter hides the hit but keeps it current, so coming back shows paragraph 3
        // again.
        book.reader.selectChapter(2);
        QCOMPARE(book.finder.shownHitParagraph(), -1);
        book.reader.selectChapter(1);
        QCOMPARE(book.finder.shownHitParagraph(), 3);
        // A new search has no current hit.
        book.finder.setQuery(QString());
        QCOMPARE(book.finder.shownHitParagraph(), -1);
        // The value went from -1 to 3, back to -1, to 3 and to -1 again: four changes.
        QCOMPARE(shown.count(), 4);
        // A hit that does not exist shows nothing.
        book.finder.openHit(99);
        QCOMPARE(book.reader.chapterIndex(), 1);
        QCOMPARE(book.finder.currentIndex(), -1);
    }

    void aNewQueryReplacesTheLast()
    {
        BookFinder finder;
        finder.setBatchCharacters(300);
        finder.setChapters(seaBook(8, 12));
        QSignalSpy finished(&finder, &BookFinder::finished);
        finder.setQuery(QStringLiteral("möwe"));
        // Set before the event loop runs again, so the first search can't have delivered anything
        // yet. It has to be dropped without a finished() of its own.
        finder.setQuery(QStringLiteral("WELLEN"));
        QTRY_COMPARE(finished.count(), 1);
        // Only the second search ends, and only its hits are listed.
        QVERIFY(!finder.searching());
        // Eight of the twelve paragraphs in each chapter hold "Wellen", in eight chapters.
        QCOMPARE(finder.hitCount(), 8 * 8);
        for (int i = 0; i < finder.hitCount(); ++i)
            QVERIFY(finder.index(i).data(BookFinder::contextRole).toString().startsWith(QStringLiteral("Wellen")));
        // Prepared chapters are reused: the same query again gives the same hits.
        finder.setQuery(QString());
        QCOMPARE(finder.hitCount(), 0);
        QCOMPARE(finder.countText(), QString());
        finder.setQuery(QStringLiteral("wellen"));
        // Clearing the query above ran no search, so the count goes from 1 to 2 for the new one
        // alone.
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finder.hitCount(), 64);
        QCOMPARE(finder.countText(), QStringLiteral("64 Treffer in 8 Kapiteln"));
    }

    void searchStopsAtItsLimit()
    {
        BookFinder finder;
        finder.setHitLimit(10);
        finder.setBatchCharacters(300);
        finder.setChapters(seaBook(5, 12));
        QSignalSpy finished(&finder, &BookFinder::finished);
        finder.setQuery(QStringLiteral("wind"));
        QTRY_COMPARE(finished.count(), 1);
        // The first chapter gives eight hits for "wind" and the second two more before the limit
        // of 10 is reached, so the text names two chapters.
        QCOMPARE(finder.hitCount(), 10);
        QCOMPARE(finder.countText(), QStringLiteral("Mehr als 10 Treffer in 2 Kapiteln"));
    }

    void swappedFolding()
    {
        const QList<Chapter> book { chapter(
            QStringLiteral("c"), QString(), { QStringLiteral("<p>Äpfel und äpfel</p>") }) };
        BookFinder folding;
        BookFinder keepingCase;
        // A folding that keeps every character as it is: the finder uses what it is given.
        keepingCase.setFolding([](QStringView c) { return c.toString(); });
        for (BookFinder *finder : { &folding, &keepingCase }) {
            finder->setChapters(book);
            QSignalSpy finished(finder, &BookFinder::finished);
            finder->setQuery(QStringLiteral("äpfel"));
            QTRY_COMPARE(finished.count(), 1);
        }
        QCOMPARE(folding.hitCount(), 2);
        QCOMPARE(keepingCase.hitCount(), 1);
        // In "Äpfel und äpfel" the second word starts at 10. Without folding, the capital Ä at the
        // start is no match.
        QCOMPARE(keepingCase.index(0).data(BookFinder::contextStartRole).toInt(), 10);
        // A chapter without a title is named by its number.
        QCOMPARE(folding.index(0).data(BookFinder::chapterTitleRole).toString(), QStringLiteral("Kapitel 1"));
    }
};

// Nothing here draws, so an application object without a GUI is enough; it still supplies the
// event loop that the finder needs. The moc file below is included because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestBookFind)
#include "tst_book_find.moc"
