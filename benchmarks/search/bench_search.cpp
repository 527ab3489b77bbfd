// Times the search index of a large catalog (10,000 stories with an album of 10 tracks each):
// building it, and each keystroke of a list of typed queries (folding the query and finding
// its results); and compares the index's memory with the text it covers.

#include "catalog.h"
#include "median_reporter.h"
#include "search_index.h"
#include "search_text.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Draws a synthetic catalog from a seeded generator, builds a search index over it, and times
// index builds and typed queries with Google Benchmark. catalog() and index() each build their
// object on first use and hand out the same one afterwards, so the query timings, memory figures
// and hit count refer to the same stories. typeQueries leaves its samples in keystrokeMs, which
// main reads only after the benchmarks have run. Both call keystrokes(), and since that list is
// fixed, a position in one matches the same position in the other.
constexpr int storyCount = 10000;
constexpr int tracksPerStory = 10;
constexpr int vocabularySize = 8000;
constexpr int buildRepetitions = 10;
constexpr int queryRepetitions = 7;

// A fixed sequence, the same on every machine (the engine's output is fixed by the standard).
class Random
{
public:
    // Takes the remainder directly because the standard library's distributions may give different
    // numbers on different implementations. The bound must be positive; the result runs from 0 to
    // bound - 1.
    int below(int bound) { return static_cast<int>(m_engine() % static_cast<unsigned>(bound)); }
    bool chance(int percent) { return below(100) < percent; }
    // Skewed towards the start of the list, as words of a language are.
    int skewedBelow(int bound)
    {
        // Squaring a value between 0 and 1 pulls it towards 0: with a bound of 8000, a unit of 0.5
        // gives 2000, so about half of the draws land in the first quarter. A unit of exactly 1
        // would give the bound itself, hence the min.
        const double unit = static_cast<double>(m_engine()) / static_cast<double>(std::mt19937::max());
        return std::min(bound - 1, static_cast<int>(bound * unit * unit));
    }

private:
    std::mt19937 m_engine { 20260102 };
};

const QStringList syllables { u"wald"_s, u"rei"_s, u"se"_s, u"nacht"_s, u"meer"_s, u"stim"_s, u"me"_s, u"licht"_s,
    u"fuchs"_s, u"brü"_s, u"cke"_s, u"som"_s, u"mer"_s, u"stadt"_s, u"traum"_s, u"ha"_s, u"fen"_s, u"gar"_s, u"ten"_s,
    u"klang"_s, u"schat"_s, u"win"_s, u"ter"_s, u"in"_s, u"sel"_s, u"feu"_s, u"er"_s, u"stra"_s, u"ße"_s, u"mond"_s,
    u"stern"_s, u"lied"_s, u"wind"_s, u"see"_s, u"berg"_s, u"tal"_s, u"grün"_s, u"blau"_s, u"rot"_s, u"gold"_s, u"ö"_s,
    u"ber"_s, u"lo"_s, u"ri"_s, u"an"_s, u"ka"_s, u"tä"_s, u"turm"_s, u"hal"_s, u"lig"_s };

QString capitalised(QString word)
{
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

QStringList vocabulary(Random &random)
{
    QStringList words;
    // Spellings are compared before capitalising, so a word enters the list in one form only. A
    // repeated word is drawn again, and the loop ends only at the full count, so the syllables
    // must be able to form that many different words.
    std::unordered_set<std::u16string> seen;
    while (words.size() < vocabularySize) {
        QString word;
        const int parts = 2 + random.below(2);
        for (int i = 0; i < parts; ++i)
            word += syllables[random.below(static_cast<int>(syllables.size()))];
        if (seen.insert(word.toStdU16String()).second)
            words.append(random.chance(40) ? capitalised(word) : word);
    }
    return words;
}

QString phrase(Random &random, const QStringList &words, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(words[random.skewedBelow(static_cast<int>(words.size()))]);
    return parts.join(u' ');
}

CategoryPath folderPath(Random &random, const QStringList &words)
{
    CategoryPath path;
    // One to three levels. The level is the last digit of the id: a draw of 7 gives 170 at the top
    // and 171 one level down, so ids of different levels cannot coincide.
    const int depth = 1 + random.below(3);
    for (int level = 0; level < depth; ++level)
        path.append(CategoryRef { 100 + random.below(60) * 10 + level, capitalised(phrase(random, words, 1)) });
    return path;
}

CatalogRef largeCatalog()
{
    Random random;
    const QStringList words = vocabulary(random);
    Catalog::Sections sections;
    for (int index = 0; index < storyCount; ++index) {
        CatalogStory story;
        story.slug = u"geschichte-%1"_s.arg(index);
        story.article = QUrl(u"https://quillfen.example/%1/"_s.arg(story.slug));
        // Story 5000 gets a fixed title that holds both parts of the typed query "leucht hallig".
        story.title = index == storyCount / 2 ? u"Der Leuchtturm von Hallig Nord"_s
                                              : capitalised(phrase(random, words, 2 + random.below(4)));
        story.summary = capitalised(phrase(random, words, 14 + random.below(12))) + u'.';
        story.imageDescription = phrase(random, words, 4);
        // The value drawn, 0 to 3, is also the position in the sections array below.
        const auto section = static_cast<CatalogSection>(random.below(4));
        if (section == CatalogSection::music)
            story.musicPaths = { folderPath(random, words) };
        if (section == CatalogSection::youth)
            story.youthPaths = { folderPath(random, words) };
        AudioItem album;
        album.url = QUrl(u"https://quillfen.example/audio/%1.mp3"_s.arg(story.slug));
        album.title = u"Album "_s + story.title;
        album.durationMs = tracksPerStory * 240000;
        for (int track = 0; track < tracksPerStory; ++track)
            album.tracks.append(Track { track * 240000, capitalised(phrase(random, words, 1 + random.below(4))) });
        story.audio = { album };
        // A story filed twice is one object with two pointers to it, which lets catalogTextBytes
        // recognise it by address. The story is moved from here, so its fields must be set before
        // this line.
        const auto shared = std::make_shared<const CatalogStory>(std::move(story));
        sections[static_cast<std::size_t>(section)].append(shared);
        // Some stories stand in a second section too, as posts filed twice do.
        if (random.chance(10) && section != CatalogSection::literature)
            sections[static_cast<std::size_t>(CatalogSection::literature)].append(shared);
    }
    return std::make_shared<const Catalog>(std::move(sections));
}

const CatalogRef &catalog()
{
    static const CatalogRef made = largeCatalog();
    return made;
}

const SearchIndex &index()
{
    // The static inside catalog() is completed while this one is being constructed, so at exit the
    // catalog reference is destroyed after the index.
    static const SearchIndex built(catalog());
    return built;
}

// Every text the index covers, each story once, as UTF-16 bytes.
qint64 catalogTextBytes(const Catalog &catalog)
{
    std::unordered_set<const CatalogStory *> seen;
    qint64 characters = 0;
    for (const CatalogSection section : allCatalogSections) {
        for (const CatalogStoryRef &story : catalog.stories(section)) {
            if (!seen.insert(story.get()).second)
                continue;
            characters += story->title.size() + story->summary.size();
            for (const QList<CategoryPath> *paths : { &story->musicPaths, &story->youthPaths }) {
                for (const CategoryPath &path : *paths) {
                    for (const CategoryRef &category : path)
                        characters += category.name.size();
                }
            }
            for (const AudioItem &item : story->audio) {
                characters += item.title.value_or(QString()).size();
                for (const Track &track : item.tracks)
                    characters += track.title.size();
            }
        }
    }
    // A QString holds UTF-16 units of two bytes, so the 30 characters of "Der Leuchtturm von
    // Hallig Nord" count as 60 bytes.
    return characters * 2;
}

// The queries as a user types them: one search per keystroke.
QStringList keystrokes()
{
    const QStringList typed { u"leucht hallig"_s, u"Brücke"_s, u"bruecke"_s, u"strasse"_s, u"mond licht"_s,
        u"Sommerwind"_s, u"e"_s, u"gold see"_s, u"traumhafen lied"_s, u"xyz"_s, u"the quick brown"_s, u"Ö"_s,
        u"ri an ka"_s };
    // Spaces count as keystrokes too: "xyz" gives x, xy and xyz, and the thirteen queries together
    // give 104 steps.
    QStringList steps;
    for (const QString &query : typed) {
        for (qsizetype length = 1; length <= query.size(); ++length)
            steps.append(query.left(length));
    }
    return steps;
}

// The outer position is the step in keystrokes(); each inner list collects that step's times in
// milliseconds, one per repetition.
std::vector<std::vector<double>> keystrokeMs;

void buildIndex(benchmark::State &state)
{
    // Fetched before the loop so that making the catalog is not timed. Destroying each built index
    // happens inside the loop and is.
    const CatalogRef &source = catalog();
    for (auto _ : state) {
        SearchIndex built(source);
        benchmark::DoNotOptimize(built);
    }
}

void typeQueries(benchmark::State &state)
{
    const SearchIndex &searched = index();
    const QStringList steps = keystrokes();
    // Each repetition calls this function anew. Resizing to the same length keeps the samples
    // already stored, so they accumulate across repetitions.
    keystrokeMs.resize(static_cast<std::size_t>(steps.size()));
    for (auto _ : state) {
        for (qsizetype step = 0; step < steps.size(); ++step) {
            const auto start = std::chrono::steady_clock::now();
            const QList<SearchHit> hits = searched.find(searchWords(steps[step]));
            benchmark::DoNotOptimize(hits.constData());
            // The clock is read before the hits are released and the sample is stored, so neither
            // counts towards the keystroke.
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            keystrokeMs[static_cast<std::size_t>(step)].push_back(spent.count());
        }
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 7 values this is the fourth in order; with an even count the two middle ones are
    // averaged, so 1, 2, 4, 9 give 3.
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Builds the catalog and the shared index up front, outside every benchmark.
    static_cast<void>(index());
    // One iteration per repetition makes each repetition a single build, so the aggregates are
    // taken over separate builds.
    benchmark::RegisterBenchmark("index_build", &buildIndex)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(buildRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("typed_queries", &typeQueries)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(queryRepetitions)
        ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Each keystroke's time is the median of its repetitions; then median and worst of those.
    std::vector<double> perKeystroke;
    // Taking the median first keeps one disturbed repetition from deciding which keystroke is the
    // worst.
    for (const std::vector<double> &times : keystrokeMs)
        perKeystroke.push_back(median(times));
    const double queryMedian = median(perKeystroke);
    // keystrokeMs stays empty if a command-line filter leaves out typed_queries; max_element would
    // then return an end iterator that must not be dereferenced.
    const double queryWorst = perKeystroke.empty() ? 0 : *std::max_element(perKeystroke.begin(), perKeystroke.end());
    const QStringList steps = keystrokes();
    qsizetype worstStep = 0;
    for (std::size_t step = 0; step < perKeystroke.size(); ++step) {
        // Exact comparison works here because queryWorst is a copy of one of these elements. On a
        // tie the last step wins.
        if (perKeystroke[step] == queryWorst)
            worstStep = static_cast<qsizetype>(step);
    }

    const SearchIndex &searched = index();
    const auto indexBytes = static_cast<qint64>(searched.memoryBytes());
    const qint64 textBytes = catalogTextBytes(*catalog());
    // The worst query is searched once more, untimed, to count its hits. The casts to long long
    // match %lld whatever type qsizetype is on the platform.
    std::printf("stories=%d tracks=%d keystrokes=%lld worst_keystroke=\"%s\" worst_hits=%lld\n",
        static_cast<int>(searched.stories().size()), storyCount * tracksPerStory, static_cast<long long>(steps.size()),
        qPrintable(steps.value(worstStep)),
        static_cast<long long>(searched.find(searchWords(steps.value(worstStep))).size()));
    // The key "index_build" must stay the same as the name registered above. A ratio above 1 means
    // the index takes more memory than the text.
    std::printf("summary: build_ms=%.2f query_median_ms=%.3f query_worst_ms=%.3f index_bytes=%lld "
                "catalog_text_bytes=%lld memory_ratio=%.3f\n",
        reporter.cpuMs["index_build"], queryMedian, queryWorst, static_cast<long long>(indexBytes),
        static_cast<long long>(textBytes), textBytes > 0 ? static_cast<double>(indexBytes) / textBytes : 0.0);
    return 0;
}
