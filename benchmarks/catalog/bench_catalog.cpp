// Times building the catalog from the site's answers (catalogIndex + parseCatalog) against a
// baseline that only decodes the same JSON and lets gumbo parse each post's content once,
// and estimates how much memory the built catalog holds.

#include "build_settings.h"
#include "catalog.h"
#include "catalog_index.h"
#include "catalog_parser.h"
#include "median_reporter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int postCount = 1000;
constexpr int repetitions = 15;

// A fixed sequence, the same on every machine (the engine's output is fixed by the standard).
class Random
{
public:
    // The result runs from 0 to bound - 1; `bound` must be above zero, since a remainder by zero
    // is undefined. A standard distribution would not do here, because its output may differ
    // between libraries.
    int below(int bound) { return static_cast<int>(m_engine() % static_cast<unsigned>(bound)); }
    // below(100) gives 0 to 99, so a percent of 30 is met by the values 0 to 29; 0 never holds and
    // 100 always does.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty, or below() would divide by zero. The reference points into the
    // list and must not outlive it.
    template <typename T> const T &pick(const QList<T> &list) { return list[below(static_cast<int>(list.size()))]; }

private:
    // Each draw advances this engine, so adding or moving one call changes what later draws
    // produce.
    std::mt19937 m_engine { 20260101 };
};

// posts() builds slugs from these words and replaces only `ü`; a word with another umlaut would
// carry it into the slug.
const QStringList words { u"Wald"_s, u"Reise"_s, u"Nacht"_s, u"Meer"_s, u"Stimme"_s, u"Licht"_s, u"Fuchs"_s,
    u"Brücke"_s, u"Sommer"_s, u"Stadt"_s, u"Traum"_s, u"Hafen"_s, u"Garten"_s, u"Klang"_s, u"Schatten"_s, u"Winter"_s,
    u"Insel"_s, u"Feuer"_s };

QString site(const QString &path)
{
    return u"https://"_s + BuildSettings::catalogHost() + path;
}

QString sentence(Random &random, int wordCount)
{
    QStringList parts;
    for (int i = 0; i < wordCount; ++i) {
        QString word = random.pick(words);
        if (random.chance(30))
            word = word.toLower();
        parts.append(word);
    }
    return parts.join(u' ') + u'.';
}

struct Tree
{
    QJsonArray categories;
    std::array<QList<qint64>, 4> idsBySection; // the categories below each root
};

// 4 section roots, 6 categories below each and 12 below each of those, a few outside every
// section; listed in shuffled order, so that many children come before their parents.
Tree categoryTree(Random &random)
{
    Tree tree;
    QList<QJsonObject> all;
    // Ids count up from 100 in order of creation: the first root is 100, its first middle category
    // 101, the leaves of that one 102 to 113 and the next middle category 114.
    qint64 nextId = 100;
    for (const CatalogSection section : allCatalogSections) {
        const qint64 root = nextId++;
        // A parent of 0 marks a category without a parent. Only the roots take their slug from
        // categorySlug(); the others build theirs from the id, which keeps them distinct.
        all.append({ { u"id"_s, root }, { u"parent"_s, 0 }, { u"slug"_s, categorySlug(section) },
            { u"name"_s, categorySlug(section) } });
        for (int first = 0; first < 6; ++first) {
            const qint64 middle = nextId++;
            all.append(
                { { u"id"_s, middle }, { u"parent"_s, root }, { u"slug"_s, u"kategorie-"_s + QString::number(middle) },
                    { u"name"_s, random.pick(words) + u" &amp; "_s + random.pick(words) } });
            // The root is not listed, so a section ends with 6 middle and 72 leaf ids, 78 in all.
            // The section's number is the index and must stay below 4.
            tree.idsBySection[static_cast<std::size_t>(section)].append(middle);
            for (int second = 0; second < 12; ++second) {
                const qint64 leaf = nextId++;
                all.append({ { u"id"_s, leaf }, { u"parent"_s, middle },
                    { u"slug"_s, u"kategorie-"_s + QString::number(leaf) },
                    { u"name"_s, random.pick(words) + u' ' + QString::number(second + 1) } });
                tree.idsBySection[static_cast<std::size_t>(section)].append(leaf);
            }
        }
    }
    for (int other = 0; other < 12; ++other) {
        const qint64 id = nextId++;
        all.append({ { u"id"_s, id }, { u"parent"_s, 0 }, { u"slug"_s, u"sonstiges-"_s + QString::number(id) },
            { u"name"_s, random.pick(words) } });
    }
    // A Fisher-Yates shuffle from the end: place i trades with a random place from 0 to i and is
    // final afterwards. It draws from Random because std::shuffle may order differently in each
    // standard library.
    for (qsizetype i = all.size() - 1; i > 0; --i)
        std::swap(all[i], all[random.below(static_cast<int>(i + 1))]);
    for (const QJsonObject &category : all)
        tree.categories.append(category);
    return tree;
}

QString albumBlock(Random &random, int post)
{
    QString tracks;
    const int trackCount = 12;
    for (int track = 0; track < trackCount; ++track) {
        // The marks rise strictly, because the random part stays below 1000: the first is at most
        // 999 and the twelfth at most 2486999. The duration below is 12 times 226000, or 2712000,
        // so another track count needs another duration.
        tracks += u"<li class=\"qf-track\" data-qf-track-ms=\"%1\"><span class=\"qf-track-number\">%2.</span> %3</li>"_s
                      .arg(track * 226000 + random.below(1000))
                      .arg(track + 1)
                      .arg(sentence(random, 3));
    }
    return u"<div class=\"qf-album-player\" data-qf-duration-ms=\"2712000\" data-qf-cover=\"%1\">"
           "<audio controls preload=\"none\" src=\"%2\" aria-label=\"Album %3\"></audio><ol class=\"qf-tracks\">%4</ol>"
           "</div>"_s.arg(site(u"/wp-content/uploads/2025/03/album-%1-cover.jpg"_s.arg(post)),
               site(u"/wp-content/uploads/2025/03/album-%1.mp3"_s.arg(post)), QString::number(post), tracks);
}

QString picture(Random &random, int post, int number)
{
    const QString base = site(u"/wp-content/uploads/2025/05/bild-%1-%2"_s.arg(post).arg(number));
    // content() passes a `number` from 1 to 8, so post * 10 + number never repeats between posts:
    // post 12 with picture 3 gives 123.
    return u"<figure class=\"wp-block-image size-large\"><img decoding=\"async\" loading=\"lazy\" width=\"1024\" "
           "height=\"683\" src=\"%1.jpg\" alt=\"%2\" class=\"wp-image-%3\" srcset=\"%1.jpg 1024w, %1-300x200.jpg 300w, "
           "%1-768x512.jpg 768w\" sizes=\"(max-width: 1024px) 100vw, 1024px\" /><figcaption "
           "class=\"wp-element-caption\">"
           "%4</figcaption></figure>\n"_s.arg(
               base, sentence(random, 4), QString::number(post * 10 + number), sentence(random, 6));
}

// About 4 KB of rendered content in the shape the site's editor produces.
QString content(Random &random, int post, bool literature)
{
    QString html;
    html += picture(random, post, 1);
    const int audioLinks = 1 + random.below(3);
    for (int link = 0; link < audioLinks; ++link) {
        // About one link in five is relative and needs a base address to resolve; the others are
        // absolute.
        const QString href = random.chance(20)
            ? u"../audio/folge-%1-%2.mp3"_s.arg(post).arg(link)
            : site(u"/wp-content/uploads/audio/folge-%1-%2.mp3"_s.arg(post).arg(link));
        html += u"<p>%1 <a href=\"%2\">Folge %3 anh&ouml;ren</a></p>\n"_s.arg(sentence(random, 8), href).arg(link + 1);
    }
    if (random.chance(30)) {
        html += u"<figure class=\"wp-block-audio\"><audio controls src=\"%1\"></audio><figcaption>%2</figcaption>"
                "</figure>\n"_s.arg(site(u"/wp-content/uploads/audio/lesung-%1.mp3"_s.arg(post)), sentence(random, 4));
    }
    // Posts 0, 10, 20 and so on up to 990 get an album, 100 of the 1000, and the choice costs no
    // random draw.
    if (post % 10 == 0)
        html += albumBlock(random, post);
    if (literature) {
        html += u"<div class=\"wp-block-file\"><a href=\"https://%1/buecher/buch-%2.epub\">Leseprobe</a>"
                "<a href=\"https://%1/buecher/buch-%2.epub\" class=\"wp-block-file__button\" download>Herunterladen</a>"
                "</div>\n"_s.arg(BuildSettings::downloadsHost())
                    .arg(post);
    }
    // The size counts UTF-16 units, not bytes. Whole paragraphs are added, so the text ends at
    // 3800 or somewhat above; content that is already that long gets none.
    while (html.size() < 3800) {
        html += u"<p>%1 <strong>%2</strong> %3 <em>%4</em> &#8222;%5&#8220; <a href=\"%6\">%7</a> %8</p>\n"_s.arg(
            sentence(random, 10), sentence(random, 2), sentence(random, 12), sentence(random, 3), sentence(random, 2),
            site(u"/geschichten/%1/"_s.arg(random.below(postCount))), sentence(random, 2), sentence(random, 9));
        // The picture number comes from the length so far: 3000 leaves 4 after division by 7 and
        // gives picture 6. It lies between 2 and 8, so it never repeats the opening picture 1.
        if (random.chance(15))
            html += picture(random, post, static_cast<int>(html.size() % 7) + 2);
    }
    return html;
}

QJsonObject featuredMedia(Random &random, int post)
{
    const QString file = u"/wp-content/uploads/2025/05/titel-%1"_s.arg(post);
    QJsonObject sizes;
    // Heights come from whole-number division: 150 gives 100, 300 gives 200 and 1024 gives 682.
    // The first pair is spelled out so that the element type of the list can be deduced.
    for (const auto &[name, width] : { std::pair { "thumbnail", 150 }, { "medium", 300 }, { "large", 1024 } }) {
        sizes.insert(QLatin1StringView(name),
            QJsonObject { { u"file"_s, u"titel-%1-%2.jpg"_s.arg(post).arg(width) }, { u"width"_s, width },
                { u"height"_s, width * 2 / 3 }, { u"mime_type"_s, u"image/jpeg"_s },
                { u"source_url"_s, site(file + u"-%1.jpg"_s.arg(width)) } });
    }
    // The id 5000 + post is also the one in the media link that posts() writes, so link and
    // embedded object agree.
    return { { u"id"_s, 5000 + post }, { u"date"_s, u"2025-05-01T10:00:00"_s }, { u"slug"_s, u"titel-%1"_s.arg(post) },
        { u"type"_s, u"attachment"_s }, { u"link"_s, site(u"/titel-%1/"_s.arg(post)) },
        { u"title"_s, QJsonObject { { u"rendered"_s, u"titel-%1"_s.arg(post) } } }, { u"author"_s, 2 },
        { u"caption"_s, QJsonObject { { u"rendered"_s, u"<p>%1</p>\n"_s.arg(sentence(random, 5)) } } },
        { u"alt_text"_s, sentence(random, 4) }, { u"media_type"_s, u"image"_s }, { u"mime_type"_s, u"image/jpeg"_s },
        { u"media_details"_s, QJsonObject { { u"width"_s, 2048 }, { u"height"_s, 1365 }, { u"sizes"_s, sizes } } },
        { u"source_url"_s, site(file + u".jpg"_s) } };
}

QJsonArray posts(Random &random, const Tree &tree)
{
    QJsonArray array;
    for (int post = 0; post < postCount; ++post) {
        const auto section = static_cast<std::size_t>(random.below(4));
        QJsonArray categories { tree.idsBySection[section][random.below(72)] };
        // The second category may lie in another section, and it may also repeat the first.
        if (random.chance(40))
            categories.append(tree.idsBySection[static_cast<std::size_t>(random.below(4))][random.below(72)]);
        // The post number keeps slugs distinct when words repeat; post 12 with `Brücke` becomes
        // `geschichte-12-bruecke`.
        const QString slug = u"geschichte-%1-%2"_s.arg(post).arg(random.pick(words).toLower().replace(u"ü"_s, u"ue"_s));
        const QString link = site(u"/2025/%1/"_s.arg(slug));
        // Braced lists are evaluated from left to right, so the title draws before the excerpt and
        // the excerpt before the content. Part numbers cycle from 1 to 7: post 13 is part 7.
        QJsonObject object {
            { u"slug"_s, slug },
            { u"title"_s,
                QJsonObject { { u"rendered"_s,
                    u"&#8222;%1&#8220; &#8211; Teil %2"_s.arg(sentence(random, 3)).arg(post % 7 + 1) } } },
            { u"excerpt"_s,
                QJsonObject {
                    { u"rendered"_s, u"<p>%1 %2 &hellip;</p>\n"_s.arg(sentence(random, 18), sentence(random, 12)) },
                    { u"protected"_s, false } } },
            { u"content"_s,
                QJsonObject { { u"rendered"_s, content(random, post, section == 2) }, { u"protected"_s, false } } },
            { u"link"_s, link },
            { u"categories"_s, categories },
            { u"_links"_s,
                QJsonObject {
                    { u"self"_s,
                        QJsonArray { QJsonObject { { u"href"_s, site(u"/wp-json/wp/v2/posts/%1"_s.arg(post)) } } } },
                    { u"collection"_s, QJsonArray { QJsonObject { { u"href"_s, site(u"/wp-json/wp/v2/posts"_s) } } } },
                    { u"wp:featuredmedia"_s,
                        QJsonArray { QJsonObject { { u"embeddable"_s, true },
                            { u"href"_s, site(u"/wp-json/wp/v2/media/%1"_s.arg(5000 + post)) } } } } } },
        };
        if (random.chance(85))
            object.insert(
                u"_embedded"_s, QJsonObject { { u"wp:featuredmedia"_s, QJsonArray { featuredMedia(random, post) } } });
        array.append(object);
    }
    return array;
}

// The same data in two forms: compact JSON text for the runs that time decoding, and ready arrays
// for the run that leaves decoding out.
struct Input
{
    QByteArray categoriesJson;
    QByteArray postsJson;
    QJsonArray categories;
    QJsonArray posts;
};

// Built on the first call and kept until the program ends. The benchmarks call it before their
// timed loop, so generating the data is not measured.
const Input &input()
{
    static const Input made = [] {
        Random random;
        const Tree tree = categoryTree(random);
        Input result;
        result.categories = tree.categories;
        result.posts = posts(random, tree);
        result.categoriesJson = QJsonDocument(result.categories).toJson(QJsonDocument::Compact);
        result.postsJson = QJsonDocument(result.posts).toJson(QJsonDocument::Compact);
        return result;
    }();
    return made;
}

// Memory of the catalog, each shared block counted once; allocator overhead left out.
class MemoryEstimate
{
public:
    // Adds to a running total and remembers the blocks seen, so each estimate needs a fresh
    // object: a second call would return the first sum plus whatever was new.
    qint64 of(const Catalog &catalog)
    {
        for (const CatalogSection section : allCatalogSections) {
            const QList<CatalogStoryRef> &stories = catalog.stories(section);
            list(stories);
            for (const CatalogStoryRef &story : stories) {
                if (once(story.get()))
                    add(*story);
            }
        }
        return m_bytes;
    }

private:
    static constexpr qint64 blockHeader = 16;

    // A new key enters the map as false; exchange returns that and stores true, so the first visit
    // gives true and later ones false. Null gives false and is not counted.
    bool once(const void *block) { return block != nullptr && !std::exchange(m_seen[block], true); }

    template <typename T> void list(const QList<T> &values)
    {
        // Capacity is used, not size, since reserved room takes memory too. Copies of a QList
        // share one data address, which identifies the block. What the elements themselves refer
        // to is added by the caller.
        if (values.capacity() > 0 && once(values.constData()))
            m_bytes += blockHeader + values.capacity() * static_cast<qint64>(sizeof(T));
    }

    void string(const QString &text)
    {
        // Capacity is 0 for string literals, whose text lies in the program itself. Otherwise it
        // is two bytes per UTF-16 unit, terminator included: capacity 10 gives 16 + 22 = 38.
        if (text.capacity() > 0 && once(text.constData()))
            m_bytes += blockHeader + (text.capacity() + 1) * 2;
    }

    // Copies of a QUrl share one private object, whose address is the key; a default-constructed
    // URL has none and adds nothing. data_ptr() is not const, hence the cast, but nothing is
    // changed through it.
    void url(const QUrl &url)
    {
        // QUrl keeps its seven components as strings of its own.
        if (!once(const_cast<QUrl &>(url).data_ptr()))
            return;
        m_bytes += 32 + 7 * static_cast<qint64>(sizeof(QString));
        // The getters may return fresh copies, so their addresses are no key; the text length is
        // counted instead, once per private object.
        for (const QString &part : { url.scheme(), url.host(), url.path(QUrl::FullyEncoded),
                 url.query(QUrl::FullyEncoded), url.fragment(QUrl::FullyEncoded) }) {
            if (!part.isEmpty())
                m_bytes += blockHeader + (part.size() + 1) * 2;
        }
    }

    void add(const CatalogStory &story)
    {
        // sizeof covers the members themselves, optional values included, so the lines below add
        // only what these refer to elsewhere.
        m_bytes += blockHeader + static_cast<qint64>(sizeof(CatalogStory)); // make_shared: one block
        url(story.article);
        list(story.audio);
        for (const AudioItem &item : story.audio) {
            url(item.url);
            if (item.title)
                string(*item.title);
            list(item.tracks);
            for (const Track &track : item.tracks)
                string(track.title);
        }
        if (story.epub)
            url(*story.epub);
        if (story.image)
            url(*story.image);
        string(story.imageDescription);
        for (const QList<CategoryPath> *paths : { &story.musicPaths, &story.youthPaths }) {
            list(*paths);
            for (const CategoryPath &path : *paths) {
                list(path);
                for (const CategoryRef &ref : path)
                    string(ref.name);
            }
        }
        string(story.slug);
        string(story.summary);
        string(story.title);
    }

    std::map<const void *, bool> m_seen;
    qint64 m_bytes = 0;
};

// Times the parsing alone, from arrays decoded beforehand. The catalog is destroyed inside the
// loop body, so freeing it is part of the time.
void buildCatalog(benchmark::State &state)
{
    const Input &data = input();
    for (auto _ : state) {
        Catalog catalog = parseCatalog(catalogIndex(data.categories), data.posts);
        benchmark::DoNotOptimize(catalog);
    }
}

// Starts from the same bytes as baseline(), so both times include decoding the JSON.
void decodeAndBuildCatalog(benchmark::State &state)
{
    const Input &data = input();
    for (auto _ : state) {
        const QJsonArray categories = QJsonDocument::fromJson(data.categoriesJson).array();
        const QJsonArray posts = QJsonDocument::fromJson(data.postsJson).array();
        Catalog catalog = parseCatalog(catalogIndex(categories), posts);
        benchmark::DoNotOptimize(catalog);
    }
}

// The least any reader of these answers does: decode the JSON, parse each content once.
void baseline(benchmark::State &state)
{
    const Input &data = input();
    GumboOptions options = kGumboDefaultOptions;
    // The content is a fragment, so gumbo parses it as the inside of a div instead of a whole
    // document.
    options.fragment_context = GUMBO_TAG_DIV;
    // With a limit of 0 gumbo keeps no list of parse errors, which would add work to the baseline.
    options.max_errors = 0;
    for (auto _ : state) {
        const QJsonArray categories = QJsonDocument::fromJson(data.categoriesJson).array();
        const QJsonArray posts = QJsonDocument::fromJson(data.postsJson).array();
        benchmark::DoNotOptimize(categories);
        for (const QJsonValue post : posts) {
            // Gumbo's nodes point into this buffer, so `html` must live until the output is
            // destroyed.
            const QByteArray html = post[u"content"][u"rendered"].toString().toUtf8();
            GumboOutput *output
                = gumbo_parse_with_options(&options, html.constData(), static_cast<size_t>(html.size()));
            benchmark::DoNotOptimize(output->root);
            // Takes the options of the parse call, because they hold the function that frees the
            // memory.
            gumbo_destroy_output(&options, output);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The names are also the keys under which the times are read from reporter.cpuMs below, so
    // both places must change together.
    for (const auto &[name, function] : { std::pair { "catalog_parse", &buildCatalog },
             { "catalog_decode_and_parse", &decodeAndBuildCatalog }, { "baseline_decode_and_gumbo", &baseline } }) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    }
    // CPU time, and repetitions of the three taken in turn, so that other work on the machine
    // weighs on all of them alike.
    std::vector<char *> arguments(argv, argv + argc);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    // Goes right after the program name, so an option from the command line comes later and
    // prevails. The vector holds a raw pointer into `interleaving`, which must live through
    // Initialize().
    arguments.insert(arguments.begin() + 1, interleaving.data());
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Input &data = input();
    const Catalog catalog = parseCatalog(catalogIndex(data.categories), data.posts);
    const qint64 catalogBytes = MemoryEstimate().of(catalog);
    const qint64 jsonBytes = data.categoriesJson.size() + data.postsJson.size();
    qsizetype stories = 0;
    // A story listed in two sections counts in both, so the sum can differ from the number of
    // posts.
    for (const CatalogSection section : allCatalogSections)
        stories += catalog.stories(section).size();

    const double parseMs = reporter.cpuMs["catalog_parse"];
    const double endToEndMs = reporter.cpuMs["catalog_decode_and_parse"];
    const double baselineMs = reporter.cpuMs["baseline_decode_and_gumbo"];
    std::printf("posts=%d categories=%lld section_entries=%lld\n", postCount,
        static_cast<long long>(data.categories.size()), static_cast<long long>(stories));
    // A baseline of zero prints the ratio 0.000 instead of dividing by it; otherwise 300 ms
    // against 200 ms prints 1.500.
    std::printf("decode_and_parse_ms=%.2f decode_and_parse_ratio=%.3f\n", endToEndMs,
        baselineMs > 0 ? endToEndMs / baselineMs : 0.0);
    // Here parse_ms leaves out JSON decoding while baseline_ms includes it; the ratio printed
    // before has decoding on both sides.
    std::printf("summary: parse_ms=%.2f baseline_ms=%.2f ratio=%.3f catalog_bytes=%lld json_bytes=%lld\n", parseMs,
        baselineMs, baselineMs > 0 ? parseMs / baselineMs : 0.0, static_cast<long long>(catalogBytes),
        static_cast<long long>(jsonBytes));
    return 0;
}
