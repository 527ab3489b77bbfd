/*
 * Table-driven tests pin down which stories a youth shelf lists, how a catalog record becomes a
 * story, which texts and pictures a card gets, and how many columns fit a width. Rows build small
 * catalogs in memory; the expected values are checked first on the plain functions and then on
 * StoryShelfState, StoryListModel or ShelfLayout, so both routes must agree. The last two tests
 * lead one state object through successive catalogs and count its signals, which is why the spies
 * are attached only once the starting content is in place. The built-in books are the reference
 * for a state without a catalog.
 */
#include "build_settings.h"
#include "catalog_builders.h"
#include "layout_rules.h"
#include "story.h"
#include "story_list_model.h"
#include "story_shelf.h"
#include "story_shelf_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace testsupport;

namespace {

// One youth story of a table row: slug, youth paths and whether it has a book.
struct Filed
{
    // Doubles as the identity in the expected lists: results are compared by slug alone.
    QString slug;
    // Each entry is one filing, with "id=name" steps joined by slashes. An empty string is the
    // root, while an empty list means the story is filed nowhere.
    QStringList paths;
    bool book = true;
};

// An empty list still yields a catalog with an empty youth section. That differs from a
// default-constructed CatalogRef, which the rows use for "no catalog yet".
CatalogRef youthCatalog(const QList<Filed> &filed)
{
    QList<CatalogStoryRef> stories;
    for (const Filed &story : filed)
        stories.append(youthStory(story.slug, story.paths, story.book));
    return catalogOf(CatalogSection::youth, stories);
}

// Keeps the list's order, so comparing the result checks the sequence as well as the membership.
QStringList slugsOf(const QList<Story> &stories)
{
    QStringList slugs;
    for (const Story &story : stories)
        slugs.append(story.slug);
    return slugs;
}

QStringList builtInSlugs()
{
    return slugsOf(builtInStories());
}

} // namespace

// Qt Test keeps table values by meta type; the category column of shelfContent is a
// std::optional<qint64> and is fetched back through this registration.
Q_DECLARE_METATYPE(QList<Filed>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestStoryShelf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs private slots in declaration order. A slot ending in _data is no test of its
    // own: it fills the table for the slot with the same base name.
    void builtInBooks();
    void shelfContent_data();
    void shelfContent();
    void conversion_data();
    void conversion();
    void cardTexts_data();
    void cardTexts();
    void columns_data();
    void columns();
    void stateShowsTheBuiltInBooksUntilACatalogComes();
    void storyModelChangesOnlyWhatChanged();
};

void TestStoryShelf::builtInBooks()
{
    // Held by reference because the loop later compares addresses with builtInStory(); a copied
    // list would have other addresses and fail.
    const QList<Story> &stories = builtInStories();
    QCOMPARE(stories.size(), 3);
    QCOMPARE(stories[0].startChapter, QStringLiteral("ch1"));
    QCOMPARE(stories[1].startChapter, QStringLiteral("ch001_xhtml"));
    QCOMPARE(stories[2].startChapter, QStringLiteral("ch1"));
    int png = 0;
    int webp = 0;
    for (const Story &story : stories) {
        // The slug goes unescaped into the download address and is part of the card's object name,
        // so it may hold only lower-case letters, digits and hyphens.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[a-z0-9-]+$")).match(story.slug).hasMatch(), qPrintable(story.slug));
        QCOMPARE(
            story.epub, QStringLiteral("https://%1/e-books/%2.epub").arg(BuildSettings::downloadsHost(), story.slug));
        QVERIFY(!story.title.isEmpty());
        QVERIFY(!story.imageDescription.isEmpty());
        // Two or three sentences.
        const qsizetype sentences = story.summary.count(QLatin1Char('.'));
        // Sentences are counted by their full stops, so a dot in an abbreviation or a number
        // counts too, and a sentence ending in another mark does not.
        QVERIFY2(sentences >= 2 && sentences <= 3, qPrintable(story.summary));
        QVERIFY(!story.hasImageUrl());
        QVERIFY(!story.hasAudio());
        // endsWith() gives a bool that adds 0 or 1. The totals 2 and 1 make up all three books, so
        // no other picture format can slip in.
        png += story.imageAsset.endsWith(QStringLiteral(".png"));
        webp += story.imageAsset.endsWith(QStringLiteral(".webp"));
        // The lookup must return a pointer into the shared list itself, not to an equal story
        // elsewhere.
        QCOMPARE(builtInStory(story.slug), &story);
    }
    QCOMPARE(png, 2);
    QCOMPARE(webp, 1);
    QCOMPARE(builtInStory(QStringLiteral("unbekannt")), nullptr);
}

// In each row "shelf" expects the stories with a book, "others" those without one, and "folders"
// the direct subfolders as "id=name". "gap" is expected only where folders and stories of either
// kind appear together.
void TestStoryShelf::shelfContent_data()
{
    QTest::addColumn<CatalogRef>("catalog");
    QTest::addColumn<std::optional<qint64>>("category");
    QTest::addColumn<QStringList>("shelf");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("gap");
    // An empty optional selects the top level; a number selects the folder with that id.
    const std::optional<qint64> top;

    QTest::addRow("no catalog: the built-in books")
        << CatalogRef() << top << builtInSlugs() << QStringList {} << QStringList {} << false << false;
    // The built-in books stand in on the top level only, so a folder without a catalog stays
    // empty.
    QTest::addRow("no catalog on a folder shelf: nothing") << CatalogRef() << std::optional<qint64>(5) << QStringList {}
                                                           << QStringList {} << QStringList {} << true << false;
    // A catalog that has arrived counts even when it is empty: the built-in books give way to the
    // empty text.
    QTest::addRow("an empty youth list: only the text, no built-in books")
        << youthCatalog({}) << top << QStringList {} << QStringList {} << QStringList {} << true << false;
    // The story without a book leaves the middle of the shelf, and the two around it keep their
    // catalog order.
    QTest::addRow("books on the shelf, the others below")
        << youthCatalog({ { "buch", { "" } }, { "hoerspiel", { "" }, false }, { "zweites", { "" } } }) << top
        << QStringList { "buch", "zweites" } << QStringList { "hoerspiel" } << QStringList {} << false << false;
    QTest::addRow("filed in the root only: on the top level")
        << youthCatalog({ { "a", { "" } } }) << top << QStringList { "a" } << QStringList {} << QStringList {} << false
        << false;
    QTest::addRow("filed in the root only: in no folder")
        << youthCatalog({ { "a", { "" } }, { "b", { "5=Märchen" } } }) << std::optional<qint64>(5)
        << QStringList { "b" } << QStringList {} << QStringList {} << false << false;
    QTest::addRow("no path at all: nowhere")
        << youthCatalog({ { "a", {} } }) << top << QStringList {} << QStringList {} << QStringList {} << true << false;
    // Folder 9 comes first because story a names it first, although 2 is the lower id and
    // "Abenteuer" sorts earlier. Story c adds nothing new here: its path starts in 9, and the
    // deeper folder 4 is not listed on this level.
    QTest::addRow("folders in order of first appearance, not sorted")
        << youthCatalog({ { "a", { "9=Zauber" } }, { "b", { "2=Abenteuer" } }, { "c", { "9=Zauber/4=Drachen" } } })
        << top << QStringList {} << QStringList {} << QStringList { "9=Zauber", "2=Abenteuer" } << false << false;
    // Position and name come from different references: the first one to folder 9 fixes its place,
    // the last one its name.
    QTest::addRow("a later reference renames the folder in its place")
        << youthCatalog({ { "a", { "9=Zauber" } }, { "b", { "2=Abenteuer" } }, { "c", { "9=Magie" } } }) << top
        << QStringList {} << QStringList {} << QStringList { "9=Magie", "2=Abenteuer" } << false << false;
    QTest::addRow("folders and stories: a gap between them")
        << youthCatalog({ { "a", { "" } }, { "b", { "2=Abenteuer" } } }) << top << QStringList { "a" } << QStringList {}
        << QStringList { "2=Abenteuer" } << false << true;
    QTest::addRow("folders and other stories only: a gap too")
        << youthCatalog({ { "a", { "" }, false }, { "b", { "2=Abenteuer" } } }) << top << QStringList {}
        << QStringList { "a" } << QStringList { "2=Abenteuer" } << false << true;
    // Seen from folder 2, story a lies one step deeper and only contributes subfolder 7, while the
    // path of story b ends here and puts it on the shelf.
    QTest::addRow("a folder level with subfolders")
        << youthCatalog({ { "a", { "2=Abenteuer/7=Meer" } }, { "b", { "2=Abenteuer" } } }) << std::optional<qint64>(2)
        << QStringList { "b" } << QStringList {} << QStringList { "7=Meer" } << false << true;
    // The last step of a path decides, whatever leads to it: both "2" and "3/2" end in folder 2,
    // and the second match must not add the story again.
    QTest::addRow("one story with two paths ending here is listed once")
        << youthCatalog({ { "a", { "2=Abenteuer", "3=Sommer/2=Abenteuer" } } }) << std::optional<qint64>(2)
        << QStringList { "a" } << QStringList {} << QStringList {} << false << false;
}

void TestStoryShelf::shelfContent()
{
    QFETCH(CatalogRef, catalog);
    QFETCH(std::optional<qint64>, category);
    QFETCH(QStringList, shelf);
    QFETCH(QStringList, others);
    QFETCH(QStringList, folders);
    QFETCH(bool, empty);
    QFETCH(bool, gap);
    // The leading :: is needed, since inside the class the test slot of the same name hides the
    // free function.
    const ShelfContent content = ::shelfContent(catalog, category);
    QCOMPARE(slugsOf(content.shelfStories), shelf);
    // Names the shared helper explicitly; the local slugsOf takes only a list of Story.
    QCOMPARE(testsupport::slugsOf(content.otherStories), others);
    QCOMPARE(foldersOf(content.folders), folders);
    QCOMPARE(content.isEmpty(), empty);
    QCOMPARE(content.hasFolderGap(), gap);

    StoryShelfState state;
    // The folder is chosen before the catalog is shown, so showCatalog() already works with the
    // right level. Without a category the state keeps its default heading.
    if (category) {
        state.setCategoryId(*category);
        state.setCategoryName(QStringLiteral("Ordner"));
    }
    state.showCatalog(catalog);
    QCOMPARE(slugsOf(state.shelfStories()->stories()), shelf);
    // The count is enough here, because the slugs and their order were checked on the plain result
    // above.
    QCOMPARE(state.otherStories()->count(), others.size());
    QCOMPARE(foldersOf(state.folders()->folders()), folders);
    QCOMPARE(state.showEmptyText(), empty);
    QCOMPARE(state.showFolderGap(), gap);
    QCOMPARE(state.heading(), category ? QStringLiteral("Ordner") : QStringLiteral("Jugend-Geschichten"));
}

void TestStoryShelf::conversion_data()
{
    QTest::addColumn<QString>("slug");
    QTest::addColumn<QString>("imageDescription");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<QString>("imageAsset");
    QTest::addColumn<QString>("expectedDescription");
    QTest::addColumn<QString>("startChapter");
    QTest::addColumn<bool>("imageUrl");
    // The second book is the useful sample: its start chapter "ch001_xhtml" differs from the "ch1"
    // that unknown slugs get, so the row shows that the chapter comes from the built-in entry.
    const Story &second = builtInStories()[1];
    QTest::addRow("no built-in row") << "neu"
                                     << "Ein Bild" << true << ""
                                     << "Ein Bild"
                                     << "ch1" << true;
    QTest::addRow("no row, no description: the title") << "neu"
                                                       << "" << true << ""
                                                       << "Titel neu"
                                                       << "ch1" << true;
    QTest::addRow("no row, no picture") << "neu"
                                        << "" << false << ""
                                        << "Titel neu"
                                        << "ch1" << false;
    // The two sources mix field by field: the catalog's description wins, but the picture and the
    // start chapter come from the built-in entry, and the record's image address is dropped.
    QTest::addRow("built-in row: its picture, never the network one")
        << second.slug << "Vom Katalog" << true << second.imageAsset << "Vom Katalog" << second.startChapter << false;
    QTest::addRow("built-in row without a description: the row's")
        << second.slug << "" << true << second.imageAsset << second.imageDescription << second.startChapter << false;
}

void TestStoryShelf::conversion()
{
    QFETCH(QString, slug);
    QFETCH(QString, imageDescription);
    QFETCH(bool, withImage);
    QFETCH(QString, imageAsset);
    QFETCH(QString, expectedDescription);
    QFETCH(QString, startChapter);
    QFETCH(bool, imageUrl);
    CatalogStory record = storyRecord(slug);
    record.imageDescription = imageDescription;
    record.summary = QStringLiteral("Worum es geht.");
    // The escaped umlaut is deliberate: the story must keep "%C3%BC" as written, whereas
    // QUrl::toString() with its default options would turn it into a plain character.
    record.epub = QUrl(QStringLiteral("https://quillfen.example/b%C3%BCcher/x.epub"));
    record.audio = { audioFile(QStringLiteral("eins")), audioFile(QStringLiteral("zwei")) };
    if (withImage)
        record.image = QUrl(QStringLiteral("https://quillfen.example/bild.jpg"));

    const Story story = storyFromCatalog(record);
    QCOMPARE(story.title, record.title);
    QCOMPARE(story.imageAsset, imageAsset);
    QCOMPARE(story.imageDescription, expectedDescription);
    QCOMPARE(story.summary, record.summary);
    QCOMPARE(story.slug, slug);
    QCOMPARE(story.epub, QStringLiteral("https://quillfen.example/b%C3%BCcher/x.epub"));
    QCOMPARE(story.startChapter, startChapter);
    QCOMPARE(story.hasImageUrl(), imageUrl);
    // Dereferencing record.image is valid here, as each row expecting an address also sets
    // withImage.
    if (imageUrl)
        QCOMPARE(story.imageUrlOrEmpty(), *record.image);
    QCOMPARE(story.audio, record.audio);
}

void TestStoryShelf::cardTexts_data()
{
    QTest::addColumn<QString>("imageAsset");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<QString>("callToAction");
    QTest::addRow("own picture, a book only") << "buch.png" << false << "assets/images/buch.png"
                                              << "assets/images/buch.png"
                                              << "Buch entdecken →";
    // Without a picture of its own the cover stays empty while the fallback names the section's
    // picture, so the two values must be kept apart.
    QTest::addRow("no picture: the section's, with audio") << "" << true << "assets/menu/jugend-geschichten.webp"
                                                           << ""
                                                           << "Lesen und hören →";
}

void TestStoryShelf::cardTexts()
{
    QFETCH(QString, imageAsset);
    QFETCH(bool, withAudio);
    QFETCH(QString, fallback);
    QFETCH(QString, cover);
    QFETCH(QString, callToAction);
    Story story;
    story.slug = QStringLiteral("s");
    story.imageAsset = imageAsset;
    if (withAudio)
        story.audio = { audioFile(QStringLiteral("s")) };
    QCOMPARE(story.fallbackImage(), fallback);
    QCOMPARE(story.coverAsset(), cover);
    QCOMPARE(story.callToAction(), callToAction);

    // The model has to hand out the same text through its role, and the story itself unchanged.
    StoryListModel model;
    model.setStories({ story });
    QCOMPARE(model.index(0, 0).data(StoryListModel::CallToActionRole).toString(), callToAction);
    QCOMPARE(model.index(0, 0).data(StoryListModel::StoryRole).value<Story>(), story);
}

// The column count depends on the width divided by the text scale: three from 870 units, two from
// 560, else one. The card width uses the real width less 20 for each gap, so 900 at scale 1 gives
// (900 - 40) / 3.
void TestStoryShelf::columns_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("textScale");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("cardWidth");
    QTest::addRow("900 at normal size") << 900.0 << 1.0 << 3 << 860.0 / 3;
    // 900 / 1.25 is 720 units, hence two columns, but the cards share the unscaled width: (900 -
    // 20) / 2 = 440.
    QTest::addRow("900 at 125 percent: cards on the real width") << 900.0 << 1.25 << 2 << 440.0;
    QTest::addRow("exactly 870") << 870.0 << 1.0 << 3 << 830.0 / 3;
    // One below the limit drops to two columns, and each card grows to (869 - 20) / 2 = 424.5.
    QTest::addRow("869") << 869.0 << 1.0 << 2 << 424.5;
    QTest::addRow("exactly 560") << 560.0 << 1.0 << 2 << 270.0;
    QTest::addRow("559") << 559.0 << 1.0 << 1 << 559.0;
    QTest::addRow("1087.5 at 125 percent is 870 units") << 1087.5 << 1.25 << 3 << 1047.5 / 3;
    QTest::addRow("700 at 125 percent is 560 units") << 700.0 << 1.25 << 2 << 340.0;
    // 800 / 0.9 is about 889 units, which passes the limit of 870.
    QTest::addRow("smaller text gives more columns") << 800.0 << 0.9 << 3 << 760.0 / 3;
    // A scale of zero cannot be divided by and is treated as 1.
    QTest::addRow("no usable scale counts as none") << 900.0 << 0.0 << 3 << 860.0 / 3;
}

void TestStoryShelf::columns()
{
    QFETCH(qreal, width);
    QFETCH(qreal, textScale);
    QFETCH(int, columns);
    QFETCH(qreal, cardWidth);
    QCOMPARE(shelfColumns(width, textScale), columns);
    QCOMPARE(shelfCardWidth(width, columns), cardWidth);

    ShelfLayout layout;
    // Both properties are set before anything is read, so the checks see the final pair of values.
    layout.setTextScale(textScale);
    layout.setAvailableWidth(width);
    QCOMPARE(layout.columns(), columns);
    QCOMPARE(layout.cardWidth(), cardWidth);
}

void TestStoryShelf::stateShowsTheBuiltInBooksUntilACatalogComes()
{
    StoryShelfState state;
    // The tester stays attached to the model and reports a broken model contract as a test
    // failure, also during the later change of catalog.
    QAbstractItemModelTester tester(state.shelfStories(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(slugsOf(state.shelfStories()->stories()), builtInSlugs());
    for (int row = 0; row < 3; ++row)
        QCOMPARE(state.shelfStories()->index(row, 0).data(StoryListModel::CallToActionRole).toString(),
            QStringLiteral("Buch entdecken →"));
    QVERIFY(!state.showEmptyText());

    // Attached after the first check, so it counts just the one switch from hidden to shown.
    QSignalSpy emptySpy(&state, &StoryShelfState::showEmptyTextChanged);
    state.showCatalog(youthCatalog({}));
    QCOMPARE(state.shelfStories()->count(), 0);
    QVERIFY(state.showEmptyText());
    QCOMPARE(emptySpy.count(), 1);
}

void TestStoryShelf::storyModelChangesOnlyWhatChanged()
{
    StoryShelfState state;
    // The reference and the spies stay bound to one model while catalogs come and go; the state
    // must update that model rather than replace it.
    StoryListModel &model = *state.shelfStories();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    state.showCatalog(youthCatalog({ { "a", { "" } }, { "b", { "" } } }));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // An equal catalog built anew must be recognised by its content and cause no signal. Counts
    // cannot be negative, so a sum of zero means each one is zero.
    state.showCatalog(youthCatalog({ { "a", { "" } }, { "b", { "" } } }));
    QCOMPARE(resets.count() + inserts.count() + removals.count() + changes.count(), 0);

    // Inserting n between a and b must be reported as one new row, not as a changed row plus an
    // appended one.
    state.showCatalog(youthCatalog({ { "a", { "" } }, { "n", { "" } }, { "b", { "" } } }));
    QCOMPARE(inserts.count(), 1);
    // The arguments of rowsInserted are parent, first and last; 1 and 1 mean a single row at index
    // 1.
    QCOMPARE(inserts[0][1].toInt(), 1);
    QCOMPARE(inserts[0][2].toInt(), 1);
    QCOMPARE(removals.count() + changes.count() + resets.count(), 0);
}

// The guiless main creates only a QCoreApplication, which is enough as no test here opens a
// window.
QTEST_GUILESS_MAIN(TestStoryShelf)
#include "tst_story_shelf.moc"
