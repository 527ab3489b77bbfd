/*
 * Tests a section page from its pure rules up to a live state object: folder ordering, the split
 * of stories into folder levels, grid sizes, card data and the row signals of both list models.
 * Most cases are tables: a slot ending in _data fills the rows, and the slot with the matching
 * name fetches one row and compares. The content table is checked twice, once through the free
 * function and once through SectionPageState, so the two can't drift apart. The last two tests run
 * a CatalogController against a FakeSite over TLS and watch how refreshes reach the models.
 */
#include "catalog_builders.h"
#include "catalog_controller.h"
#include "catalog_posts_model.h"
#include "fake_site.h"
#include "folder_list_model.h"
#include "layout_rules.h"
#include "music_folders.h"
#include "section_page_state.h"
#include "task_runner.h"
#include "wordpress_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// One catalog story of a table row: slug and its music paths.
struct Filed
{
    QString slug;
    // Each path runs from the outer folder to the inner one as id=name steps joined by slashes, so
    // "1=Rock/3=Indie" is folder 3 inside folder 1. An empty list means the story is filed in no
    // folder.
    QStringList paths;
};

QList<CatalogStoryRef> musicStories(const QList<Filed> &filed)
{
    QList<CatalogStoryRef> stories;
    for (const Filed &story : filed)
        stories.append(musicStory(story.slug, story.paths));
    return stories;
}

// Every row signal a model sends, in order, as text: "insert 0-1", "remove 2-2", "change 1-1",
// "reset".
class RowSignals
{
public:
    // The model is the context object of these connections, so they end with the model and not
    // with the recorder. The lambdas write through this, so a recorder has to be alive whenever
    // its model sends a signal; the tests declare it after the model and keep both to the end of
    // the function.
    explicit RowSignals(QAbstractItemModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex &, int first, int last) { record("insert", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex &, int first, int last) { record("remove", first, last); });
        // Moves and layout changes are recorded without row numbers. No expected list contains
        // either word, so a model that sent one would fail the comparison.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model,
                         [this] { m_seen.append(QStringLiteral("move")); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this](const QModelIndex &first, const QModelIndex &last) {
                             record("change", first.row(), last.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [this] { m_seen.append(QStringLiteral("reset")); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &model,
                         [this] { m_seen.append(QStringLiteral("layout")); });
    }

    // Empties the log while returning it, so the next call reports just the signals sent since
    // this one.
    [[nodiscard]] QStringList take() { return std::exchange(m_seen, {}); }

private:
    void record(const char *what, int first, int last)
    {
        m_seen.append(QStringLiteral("%1 %2-%3").arg(QLatin1String(what)).arg(first).arg(last));
    }

    QStringList m_seen;
};

// Reads the titles through index() and data(), as a view would, so a comparison also covers the
// model's role handling and row order.
QStringList titlesOf(const QAbstractItemModel &model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles.append(model.index(row, 0).data(CatalogPostsModel::TitleRole).toString());
    return titles;
}

} // namespace

// Test table columns are stored by meta type, so both column types are declared here, at global
// scope and ahead of the first addColumn that uses them.
Q_DECLARE_METATYPE(QList<Filed>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestSectionPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs private slots as tests in the order of declaration and calls the matching _data
    // slot first, so the names of a pair must stay in step.
    void folderOrder_data();
    void folderOrder();
    void musicLevel_data();
    void musicLevel();
    void sectionContent_data();
    void sectionContent();
    void gridColumns_data();
    void gridColumns();
    void cardTexts_data();
    void cardTexts();
    void postsModelChangesOnlyWhatChanged_data();
    void postsModelChangesOnlyWhatChanged();
    void folderModelChangesOnlyWhatChanged();
    void stateFollowsTheController();
    void refreshWithAnEqualCatalogLeavesTheListAlone();
};

void TestSectionPage::folderOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("case is ignored") << QStringList{"beta", "Alpha", "alpha2"}
                                     << QStringList{"Alpha", "alpha2", "beta"};
    // The space after "Rock" is compared like any other character: "rock" has four characters and
    // "Rock " five, and each is a prefix of the next name, so the shorter one comes first.
    QTest::addRow("a prefix first") << QStringList{"Rock Classics", "rock", "Rock "}
                                    << QStringList{"rock", "Rock ", "Rock Classics"};
    // No locale rules apply: é is U+00E9, behind z at U+007A, so "Éclair" lands after "Zebra"
    // where a dictionary would put it beside "ecke".
    QTest::addRow("code units, not the alphabet") << QStringList{"Zebra", "Éclair", "ecke"}
                                                  << QStringList{"ecke", "Zebra", "Éclair"};
    // U+1F3B5 is the surrogate pair D83C DFB5, which sorts before U+FF01 by code unit although
    // its code point is larger.
    QTest::addRow("surrogates by code unit") << QStringList{QStringLiteral("\uFF01"), QStringLiteral("\U0001F3B5")}
                                             << QStringList{QStringLiteral("\U0001F3B5"), QStringLiteral("\uFF01")};
    // Digits are compared one character at a time and not as numbers, so "10" precedes "2" because
    // 1 sorts before 2.
    QTest::addRow("digits before letters") << QStringList{"b", "10", "2", "a"} << QStringList{"10", "2", "a", "b"};
}

void TestSectionPage::folderOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    // The sort needs a strict ordering from folderNameLess: it must return false for equal names.
    // Names it treats as equal would keep their input order.
    std::stable_sort(names.begin(), names.end(), folderNameLess);
    QCOMPARE(names, expected);
}

void TestSectionPage::musicLevel_data()
{
    QTest::addColumn<QList<Filed>>("stories");
    QTest::addColumn<std::optional<qint64>>("category");
    QTest::addColumn<QStringList>("expectedStories");
    QTest::addColumn<QStringList>("expectedFolders");
    // An empty optional stands for the top level; a value selects the folder with that category
    // id.
    const std::optional<qint64> top;

    // The two halves of the rule in one row: a has no path and is listed itself, while b is
    // represented by its folder alone.
    QTest::addRow("a story without paths is on the top level only")
        << QList<Filed>{{"a", {}}, {"b", {"1=Rock"}}} << top << QStringList{"a"} << QStringList{"1=Rock"};
    QTest::addRow("... and in no folder")
        << QList<Filed>{{"a", {}}, {"b", {"1=Rock"}}} << std::optional<qint64>(1) << QStringList{"b"}
        << QStringList{};
    // The story yields one folder per path. They come out by name, Jazz before Rock, although Rock
    // has the smaller id and is named first.
    QTest::addRow("filed in two folders: not on the top level")
        << QList<Filed>{{"a", {"1=Rock", "2=Jazz"}}} << top << QStringList{} << QStringList{"2=Jazz", "1=Rock"};
    QTest::addRow("filed in two folders: in the first")
        << QList<Filed>{{"a", {"1=Rock", "2=Jazz"}}} << std::optional<qint64>(1) << QStringList{"a"}
        << QStringList{};
    QTest::addRow("filed in two folders: in the second")
        << QList<Filed>{{"a", {"1=Rock", "2=Jazz"}}} << std::optional<qint64>(2) << QStringList{"a"}
        << QStringList{};
    // The first path goes on past category 1 to 3 and so gives the folder; the second ends at 1
    // and so gives the story. One story can cause both on the same level.
    QTest::addRow("in a folder and its parent: the parent lists it and the folder")
        << QList<Filed>{{"a", {"1=Rock/3=Indie", "1=Rock"}}} << std::optional<qint64>(1) << QStringList{"a"}
        << QStringList{"3=Indie"};
    QTest::addRow("in a folder and its parent: the folder lists it")
        << QList<Filed>{{"a", {"1=Rock/3=Indie", "1=Rock"}}} << std::optional<qint64>(3) << QStringList{"a"}
        << QStringList{};
    // Category 1 is looked for at any depth. In "2=Jazz/1=Rock" it is the last step, which lists
    // the story although 1 isn't the outermost folder there; in "1=Rock/3=Indie" step 3 follows
    // it, which adds that folder.
    QTest::addRow("two paths ending on the level list the story once")
        << QList<Filed>{{"a", {"1=Rock/3=Indie", "2=Jazz/1=Rock"}}} << std::optional<qint64>(1)
        << QStringList{"a"} << QStringList{"3=Indie"};
    // Folders are told apart by id and not by name, so merging them by name would lose one of the
    // two.
    QTest::addRow("two folders with one name stay two")
        << QList<Filed>{{"a", {"1=Live"}}, {"b", {"7=Live"}}} << top << QStringList{} << QStringList{"1=Live", "7=Live"};
    QTest::addRow("folders sorted without case")
        << QList<Filed>{{"a", {"1=beta"}}, {"b", {"2=Alpha"}}, {"c", {"3=alpha2"}}} << top << QStringList{}
        << QStringList{"2=Alpha", "3=alpha2", "1=beta"};
    // Both stories refer to folder 1, which must appear once. The name comes from the reference
    // later in catalog order, so "Neu" replaces "Alt".
    QTest::addRow("a later reference with the same id gives the name")
        << QList<Filed>{{"a", {"1=Alt"}}, {"b", {"1=Neu"}}} << top << QStringList{} << QStringList{"1=Neu"};
    // The path of a never meets category 1, so it adds neither Jazz nor Swing. The path of b
    // passes through 1 and ends below it, so it adds folder 5 but no story.
    QTest::addRow("paths without the category are skipped on a folder level")
        << QList<Filed>{{"a", {"2=Jazz/4=Swing"}}, {"b", {"1=Rock/5=Punk"}}} << std::optional<qint64>(1)
        << QStringList{} << QStringList{"5=Punk"};
    // For category 3, c ends one level above and doesn't count, b ends exactly there and is
    // listed, and a goes on to 8, which becomes the folder.
    QTest::addRow("deeper levels see only their own folders")
        << QList<Filed>{{"a", {"1=Rock/3=Indie/8=Lo-Fi"}}, {"b", {"1=Rock/3=Indie"}}, {"c", {"1=Rock"}}}
        << std::optional<qint64>(3) << QStringList{"b"} << QStringList{"8=Lo-Fi"};
    // Folders are sorted, stories are not: z stays ahead of a because the catalog has them in that
    // order.
    QTest::addRow("stories keep catalog order")
        << QList<Filed>{{"z", {}}, {"m", {"1=Rock"}}, {"a", {}}} << top << QStringList{"z", "a"}
        << QStringList{"1=Rock"};
    // No path contains 9, so both lists are empty; an unknown id is an ordinary case and not an
    // error.
    QTest::addRow("a folder that no longer exists is empty")
        << QList<Filed>{{"a", {"1=Rock"}}} << std::optional<qint64>(9) << QStringList{} << QStringList{};
}

void TestSectionPage::musicLevel()
{
    QFETCH(QList<Filed>, stories);
    QFETCH(std::optional<qint64>, category);
    QFETCH(QStringList, expectedStories);
    QFETCH(QStringList, expectedFolders);
    // The leading :: is required: inside this member function the plain name would find the test
    // slot and not the free function.
    const CategoryLevel level = ::musicLevel(musicStories(stories), category);
    QCOMPARE(slugsOf(level.stories), expectedStories);
    QCOMPARE(foldersOf(level.folders), expectedFolders);
}

void TestSectionPage::sectionContent_data()
{
    QTest::addColumn<CatalogRef>("catalog");
    QTest::addColumn<int>("section");
    QTest::addColumn<std::optional<qint64>>("category");
    QTest::addColumn<bool>("emptyText");
    QTest::addColumn<QStringList>("stories");
    QTest::addColumn<QStringList>("folders");
    const CatalogRef music = catalogOf(CatalogSection::music, musicStories({{"a", {"1=Rock"}}, {"b", {}}}));
    // Sections travel through the table as int because SectionPageState::setSection takes an int;
    // the test casts back to CatalogSection for the free function.
    const int musicSection = int(CatalogSection::music);
    const int literature = int(CatalogSection::literature);

    QTest::addRow("no catalog yet") << CatalogRef() << musicSection << std::optional<qint64>() << true
                                    << QStringList{} << QStringList{};
    QTest::addRow("no catalog on a folder page")
        << CatalogRef() << musicSection << std::optional<qint64>(1) << true << QStringList{} << QStringList{};
    // The catalog holds an audio story only, so the music section as a whole is empty and the text
    // appears even below the top level.
    QTest::addRow("an empty section on a folder page")
        << catalogOf(CatalogSection::audio, musicStories({{"x", {}}})) << musicSection << std::optional<qint64>(1)
        << true << QStringList{} << QStringList{};
    // The counterpart of the row above: folder 9 shows nothing, yet the music section has stories,
    // so the empty text stays off. The flag depends on the whole section and not on the level
    // being shown.
    QTest::addRow("an empty folder of a full section has no text")
        << music << musicSection << std::optional<qint64>(9) << false << QStringList{} << QStringList{};
    QTest::addRow("music top level") << music << musicSection << std::optional<qint64>() << false
                                     << QStringList{"b"} << QStringList{"1=Rock"};
    // Only music is split into folders. In literature, story a is listed directly in spite of its
    // path, and no folder comes out of it.
    QTest::addRow("other sections list everything, paths or not")
        << catalogOf(CatalogSection::literature, musicStories({{"a", {"1=Rock"}}, {"b", {}}})) << literature
        << std::optional<qint64>() << false << QStringList{"a", "b"} << QStringList{};
    QTest::addRow("an empty other section") << music << literature << std::optional<qint64>() << true
                                            << QStringList{} << QStringList{};
}

void TestSectionPage::sectionContent()
{
    QFETCH(CatalogRef, catalog);
    QFETCH(int, section);
    QFETCH(std::optional<qint64>, category);
    QFETCH(bool, emptyText);
    QFETCH(QStringList, stories);
    QFETCH(QStringList, folders);
    const SectionContent content = ::sectionContent(catalog, CatalogSection(section), category);
    QCOMPARE(content.showEmptyText, emptyText);
    QCOMPARE(slugsOf(content.stories), stories);
    QCOMPARE(foldersOf(content.folders), folders);

    // The page's state shows the same.
    SectionPageState state;
    // Section and category are set before the catalog arrives. For an empty category the setter
    // isn't called, so those rows also check that a new state starts on the top level.
    state.setSection(section);
    if (category)
        state.setCategoryId(*category);
    state.showCatalog(catalog);
    QCOMPARE(state.showEmptyText(), emptyText);
    // The model keeps CatalogRecord objects, so their story references are collected first to
    // compare slugs in the same way as above.
    QCOMPARE(slugsOf([&] {
                 QList<CatalogStoryRef> shown;
                 for (const CatalogRecord &record : state.posts()->records())
                     shown.append(record.story());
                 return shown;
             }()),
             stories);
    QCOMPARE(foldersOf(state.folders()->folders()), folders);
}

void TestSectionPage::gridColumns_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("tileWidth");
    // Two columns begin at exactly 580. The expected widths leave 18 between the tiles: (580 - 18)
    // / 2 = 281, and for 1112 likewise (1112 - 18) / 2 = 547.
    QTest::addRow("exactly 580") << 580.0 << 2 << 281.0;
    QTest::addRow("579") << 579.0 << 1 << 579.0;
    QTest::addRow("wide") << 1112.0 << 2 << 547.0;
    QTest::addRow("narrow") << 300.0 << 1 << 300.0;
    // Before a width is known there is still one column, so a column count of zero never reaches
    // the width calculation here.
    QTest::addRow("nothing yet") << 0.0 << 1 << 0.0;
}

void TestSectionPage::gridColumns()
{
    QFETCH(qreal, width);
    QFETCH(int, columns);
    QFETCH(qreal, tileWidth);
    QCOMPARE(categoryGridColumns(width), columns);
    QCOMPARE(categoryTileWidth(width, columns), tileWidth);

    CategoryGridLayout layout;
    QSignalSpy columnsSpy(&layout, &CategoryGridLayout::columnsChanged);
    layout.setAvailableWidth(width);
    QCOMPARE(layout.columns(), columns);
    QCOMPARE(layout.tileWidth(), tileWidth);
    // The layout starts with one column, so the signal is due only in rows that end with two.
    QCOMPARE(columnsSpy.count(), columns == 1 ? 0 : 1);
    layout.setAvailableWidth(width);
    // Setting the same width again must not send the signal a second time; the count stays where
    // it was.
    QCOMPARE(columnsSpy.count(), columns == 1 ? 0 : 1);
}

void TestSectionPage::cardTexts_data()
{
    QTest::addColumn<QString>("imageDescription");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<bool>("withAudio");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<bool>("withBook");
    QTest::addRow("own description") << "Ein Cover" << true << false << "Ein Cover" << true;
    // An empty description falls back to the story's title, which storyRecord derives from the
    // slug: slug a gives "Titel a". A picture being present makes no difference to that.
    QTest::addRow("title when the description is empty") << "" << true << true << "Titel a" << true;
    QTest::addRow("no picture") << "" << false << true << "Titel a" << true;
    QTest::addRow("no book: no reading sample") << "" << false << false << "Titel a" << false;
}

void TestSectionPage::cardTexts()
{
    QFETCH(QString, imageDescription);
    QFETCH(bool, withImage);
    QFETCH(bool, withAudio);
    QFETCH(QString, cover);
    QFETCH(bool, withBook);
    CatalogStory story = storyRecord(QStringLiteral("a"));
    story.imageDescription = imageDescription;
    story.summary = QStringLiteral("Kurz");
    if (withImage)
        story.image = QUrl(QStringLiteral("https://quillfen.example/a.jpg"));
    if (withAudio)
        story.audio = {audioFile(QStringLiteral("a"))};
    // An album with a book still plays.
    if (withBook)
        story.epub = QUrl(QStringLiteral("https://quillfen.example/a.epub"));

    CatalogPostsModel model;
    model.setStories({shared(story)});
    const QModelIndex row = model.index(0, 0);
    QCOMPARE(row.data(CatalogPostsModel::CoverDescriptionRole).toString(), cover);
    QCOMPARE(row.data(CatalogPostsModel::HasImageRole).toBool(), withImage);
    QCOMPARE(row.data(CatalogPostsModel::ImageRole).toUrl().isEmpty(), !withImage);
    QCOMPARE(row.data(CatalogPostsModel::HasAudioRole).toBool(), withAudio);
    QCOMPARE(row.data(CatalogPostsModel::ArticleRole).toUrl(), story.article);
    QCOMPARE(row.data(CatalogPostsModel::SummaryRole).toString(), QStringLiteral("Kurz"));
    const auto shown = row.data(CatalogPostsModel::StoryRole).value<CatalogStoryRef>();
    // A failed QVERIFY leaves the test function, so the dereference on the next line is reached
    // only with a story present.
    QVERIFY(shown);
    QCOMPARE(*shown, story);
    // A post with a book offers it to read, under its own slug and from its own address.
    QCOMPARE(row.data(CatalogPostsModel::HasReadingSampleRole).toBool(), withBook);
    // Without a book the role still has to convert to a Story, but one whose slug, address and
    // title are empty. A page can therefore tell the cases apart by HasReadingSampleRole.
    const auto sample = row.data(CatalogPostsModel::ReadingSampleRole).value<Story>();
    QCOMPARE(sample.slug, withBook ? story.slug : QString());
    QCOMPARE(sample.epub, withBook ? QStringLiteral("https://quillfen.example/a.epub") : QString());
    QCOMPARE(sample.title, withBook ? story.title : QString());
}

void TestSectionPage::postsModelChangesOnlyWhatChanged_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("changedSummaries");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("equal list") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << QStringList{}
                                << QStringList{};
    QTest::addRow("new story at the top") << QStringList{"a", "b"} << QStringList{"n", "a", "b"} << QStringList{}
                                          << QStringList{"insert 0-0"};
    QTest::addRow("story gone from the middle") << QStringList{"a", "b", "c"} << QStringList{"a", "c"}
                                                << QStringList{} << QStringList{"remove 1-1"};
    // Rows are matched by story and then compared by content: b keeps its place and differs only
    // in its summary, so the row is changed rather than removed and inserted.
    QTest::addRow("summary of one story changed") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"}
                                                  << QStringList{"b"} << QStringList{"change 1-1"};
    // The order of the signals matters: row 1 is removed first, which leaves a and c, and x is
    // then inserted at the freed position.
    QTest::addRow("one story replaced by another") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"}
                                                   << QStringList{} << QStringList{"remove 1-1", "insert 1-1"};
    QTest::addRow("from nothing") << QStringList{} << QStringList{"a", "b"} << QStringList{}
                                  << QStringList{"insert 0-1"};
    QTest::addRow("to nothing") << QStringList{"a", "b"} << QStringList{} << QStringList{}
                                << QStringList{"remove 0-1"};
    // A reordering is not reported as a move. No position of a, b, c matches b, c, a, so all three
    // rows are removed and inserted again.
    QTest::addRow("moved to the end") << QStringList{"a", "b", "c"} << QStringList{"b", "c", "a"} << QStringList{}
                                      << QStringList{"remove 0-2", "insert 0-2"};
}

void TestSectionPage::postsModelChangesOnlyWhatChanged()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, changedSummaries);
    QFETCH(QStringList, expected);
    const auto stories = [](const QStringList &slugs, const QStringList &changed) {
        // New objects each time, as a refresh builds them.
        QList<CatalogStoryRef> list;
        for (const QString &slug : slugs) {
            CatalogStory story = storyRecord(slug);
            // The summary is the one field that varies between the lists, so a story outside the
            // changed set is equal in content although it is a new object.
            story.summary = changed.contains(slug) ? QStringLiteral("neu") : QStringLiteral("alt");
            list.append(shared(story));
        }
        return list;
    };
    CatalogPostsModel model;
    // The tester checks the model's consistency as its signals arrive and reports a violation as a
    // failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The first fill happens before the recorder and the spy exist, so its insert and count change
    // don't show up in the results.
    model.setStories(stories(before, {}));
    RowSignals rowSignals(model);
    QSignalSpy countSpy(&model, &CatalogPostsModel::countChanged);
    model.setStories(stories(after, changedSummaries));
    QCOMPARE(rowSignals.take(), expected);
    // Only a different final size counts. Replacing b by x removes and inserts a row but goes from
    // 3 stories to 3, so no countChanged is expected.
    QCOMPARE(countSpy.count(), before.size() == after.size() ? 0 : 1);
    QStringList titles;
    for (const QString &slug : after)
        titles.append(QStringLiteral("Titel ") + slug);
    QCOMPARE(titlesOf(model), titles);
    // Checks the data behind the signals. The title comparison above has already matched the row
    // count with the list, so after[row] stays in range.
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.index(row, 0).data(CatalogPostsModel::SummaryRole).toString(),
                 changedSummaries.contains(after[row]) ? QStringLiteral("neu") : QStringLiteral("alt"));
}

void TestSectionPage::folderModelChangesOnlyWhatChanged()
{
    FolderListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFolders({{1, QStringLiteral("Alpha")}, {2, QStringLiteral("Beta")}});
    RowSignals rowSignals(model);
    model.setFolders({{1, QStringLiteral("Alpha")}, {2, QStringLiteral("Beta")}});
    QCOMPARE(rowSignals.take(), QStringList{});
    // The id identifies a folder: 2 keeps its row under a new name, which must arrive as a change
    // of that row and not as a removal and an insertion.
    model.setFolders({{1, QStringLiteral("Alpha")}, {2, QStringLiteral("Beta neu")}});
    QCOMPARE(rowSignals.take(), QStringList{"change 1-1"});
    QCOMPARE(model.index(1, 0).data(FolderListModel::NameRole).toString(), QStringLiteral("Beta neu"));
    QCOMPARE(model.index(1, 0).data(FolderListModel::CategoryIdRole).toLongLong(), 2);
    // The new folder goes between the two known ones, so the rows around it must be recognised by
    // id and remain without signals, even though Beta neu moves from row 1 to row 2.
    model.setFolders({{1, QStringLiteral("Alpha")}, {5, QStringLiteral("Gamma")}, {2, QStringLiteral("Beta neu")}});
    QCOMPARE(rowSignals.take(), QStringList{"insert 1-1"});
}

void TestSectionPage::stateFollowsTheController()
{
    FakeSite::trustTestCaOnly();
    FakeSite site(FakeSite::Transport::tls);
    QVERIFY(site.start());
    // Locals are destroyed in reverse order, so the directory with the catalog's JSON file
    // outlives the controller and the states declared below.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Category 6 is a music subcategory ("Soundtracks"), 3 the literature root.
    fixture::serveCatalog(site, QJsonArray{fixture::post(QStringLiteral("filmmusik"), {6}),
                                           fixture::post(QStringLiteral("roman"), {3})});
    CatalogController controller(WordPressCatalog(site.url(QStringLiteral("/wp-json/wp/v2/")),
                                                  folder.path() + QStringLiteral("/wordpress.json"),
                                                  HttpLimits{5s, 5s, 5s, 5s}));
    // No section is set here: the expectations below rely on music being the section a new state
    // starts with.
    SectionPageState music;
    music.setController(&controller);
    SectionPageState literature;
    literature.setSection(int(CatalogSection::literature));
    literature.setController(&controller);
    QVERIFY(music.showEmptyText());
    QVERIFY(literature.showEmptyText());

    // The spy is attached after the states got their controller, so it counts only what the
    // refresh causes.
    QSignalSpy emptySpy(&music, &SectionPageState::showEmptyTextChanged);
    // The future is a parameter and not a capture because a coroutine copies its parameters into
    // its own frame, while captures stay in the closure object, here a temporary.
    QVERIFY(runTask([](QFuture<bool> refresh) -> QCoro::Task<bool> { co_return co_await refresh; }(
        controller.refresh())));
    // One refresh flips the flag from true to false, and the change must be announced once.
    QCOMPARE(emptySpy.count(), 1);
    QVERIFY(!music.showEmptyText());
    // The story is filed under category 6, so the top level shows that folder and no posts.
    QCOMPARE(foldersOf(music.folders()->folders()), QStringList{"6=Soundtracks"});
    QCOMPARE(music.posts()->count(), 0);
    QCOMPARE(titlesOf(*literature.posts()), QStringList{"Titel von roman"});

    // Changing the category is enough to show the other level; the state works from the catalog it
    // already has, without another refresh.
    music.setCategoryId(6);
    QCOMPARE(titlesOf(*music.posts()), QStringList{"Titel von filmmusik"});
    QCOMPARE(music.folders()->count(), 0);
}

void TestSectionPage::refreshWithAnEqualCatalogLeavesTheListAlone()
{
    FakeSite::trustTestCaOnly();
    FakeSite site(FakeSite::Transport::tls);
    QVERIFY(site.start());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QJsonArray posts;
    for (int i = 0; i < 30; ++i)
        posts.append(fixture::post(QStringLiteral("roman-%1").arg(i), {3}));
    fixture::serveCatalog(site, posts);
    CatalogController controller(WordPressCatalog(site.url(QStringLiteral("/wp-json/wp/v2/")),
                                                  folder.path() + QStringLiteral("/wordpress.json"),
                                                  HttpLimits{5s, 5s, 5s, 5s}));
    SectionPageState state;
    state.setSection(int(CatalogSection::literature));
    state.setController(&controller);
    const auto refresh = [&] {
        // The outer lambda may capture by reference because it is no coroutine and finishes before
        // the locals go; the inner one takes its future by value, as in the test above.
        return runTask([](QFuture<bool> inFlight) -> QCoro::Task<bool> { co_return co_await inFlight; }(
            controller.refresh()));
    };
    QVERIFY(refresh());
    QCOMPARE(state.posts()->count(), 30);
    const CatalogRef first = controller.catalog();

    // Attached after the first fill, so the insertion of the 30 rows isn't part of the log.
    RowSignals rowSignals(*state.posts());
    QVERIFY(refresh());
    // Guards the next comparison: the catalog reference must really have been exchanged, otherwise
    // a silent model would merely show that nothing new had arrived.
    QVERIFY(controller.catalog() != first);
    QCOMPARE(rowSignals.take(), QStringList{});

    // A new post on the site: one row more at the top, the others untouched.
    posts.prepend(fixture::post(QStringLiteral("neu"), {3}));
    // The site has to be given the longer list before the third refresh, since prepending changes
    // only the local array.
    fixture::serveCatalog(site, posts);
    QVERIFY(refresh());
    QCOMPARE(rowSignals.take(), QStringList{"insert 0-0"});
}

// Runs the tests with a QCoreApplication, which supplies the event loop without needing a display.
// The .moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSectionPage)
#include "tst_section_page.moc"
