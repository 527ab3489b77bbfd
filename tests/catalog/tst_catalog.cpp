/*
 * Feeds hand-built WordPress-style JSON and HTML fragments to the catalog code and compares what
 * comes out: the category index, the stories with their links, pictures and audio, and the filing
 * into sections. Tests change one part of a known category tree or a known good post, run it
 * through catalogIndex and parseCatalog, and compare compact text forms made by the describe
 * helpers. Data functions hold input and expected result side by side, with an empty string
 * usually standing for none. Towards the end, odd values and broken markup go through the same
 * path and are checked against general rules instead of exact results.
 */
#include "build_settings.h"
#include "catalog.h"
#include "catalog_index.h"
#include "catalog_json.h"
#include "catalog_parser.h"
#include "errors.h"
#include "html_document.h"
#include "quillfen_url.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The path has to begin with a slash, since it is joined directly to the host. Hosts come from the
// build settings so that the expectations hold for whichever host is configured.
QString siteUrl(const QString &path)
{
    return u"https://"_s + BuildSettings::catalogHost() + path;
}

QString downloadsUrl(const QString &path)
{
    return u"https://"_s + BuildSettings::downloadsHost() + path;
}

// A text with "{site}" and "{downloads}" standing for the two hosts of the build.
QString withHosts(QString text)
{
    return text.replace(u"{site}"_s, BuildSettings::catalogHost())
        .replace(u"{downloads}"_s, BuildSettings::downloadsHost());
}

// The name is a JSON value and not a string, so tests can pass null or numbers where the site
// would send text.
QJsonObject category(qint64 id, qint64 parent, const QString &slug, const QJsonValue &name)
{
    return { { u"id"_s, id }, { u"parent"_s, parent }, { u"slug"_s, slug }, { u"name"_s, name } };
}

// The site's tree: the four section roots, two levels below music and youth, and a
// category outside every section.
QJsonArray siteCategories()
{
    // Children carry their root's digit in front: 10, 11 and 12 belong to music, 20 to audio, 40
    // and 41 to youth. Id 11 hangs below 10 and 41 below 40, which gives paths of two levels, and
    // one name contains an HTML reference that has to be decoded.
    return {
        category(1, 0, u"gratismusik"_s, u"Gratismusik"_s),
        category(10, 1, u"soundtracks"_s, u"Soundtracks"_s),
        category(11, 10, u"filmmusik"_s, u"Film &amp; Fernsehen"_s),
        category(12, 1, u"alben"_s, u"Alben"_s),
        category(2, 0, u"hoergeschichten"_s, u"Hörgeschichten"_s),
        category(20, 2, u"krimis"_s, u"Krimis"_s),
        category(3, 0, u"buecheramazon"_s, u"Bücher"_s),
        category(4, 0, u"kinder-jungendliche"_s, u"Jugend"_s),
        category(40, 4, u"abenteuer"_s, u"Abenteuer"_s),
        category(41, 40, u"piraten"_s, u"Piraten"_s),
        category(99, 0, u"sonstiges"_s, u"Sonstiges"_s),
    };
}

// The final slash matters when relative links are resolved: buch.epub then lands inside the
// die-reise folder and not beside it.
const QString article = u"/geschichten/die-reise/"_s;

// A usable post filed under literature; tests change one member at a time.
QJsonObject post(const QString &content = {}, const QJsonArray &categories = { 3 })
{
    return { { u"link"_s, siteUrl(article) }, { u"slug"_s, u"die-reise"_s },
        { u"title"_s, QJsonObject { { u"rendered"_s, u"Die Reise"_s } } },
        { u"excerpt"_s, QJsonObject { { u"rendered"_s, u"<p>Kurz erz&auml;hlt.</p>\n"_s } } },
        { u"content"_s, QJsonObject { { u"rendered"_s, content } } }, { u"categories"_s, categories } };
}

// Uses the unchanged category tree, so a test calling this varies the posts alone.
Catalog parse(const QJsonArray &posts)
{
    return parseCatalog(catalogIndex(siteCategories()), posts);
}

// Every story of the catalog once, in section order.
QList<CatalogStoryRef> allStories(const Catalog &catalog)
{
    // A story filed under two sections is one shared object, so comparing the references is enough
    // to leave out the repeats.
    QList<CatalogStoryRef> stories;
    for (const CatalogSection section : allCatalogSections) {
        for (const CatalogStoryRef &story : catalog.stories(section)) {
            if (!stories.contains(story))
                stories.append(story);
        }
    }
    return stories;
}

// Empty when the post was skipped, but also when it was read and none of its categories belongs to
// a section.
std::optional<CatalogStory> storyOf(const QJsonObject &post)
{
    const QList<CatalogStoryRef> stories = allStories(parse({ post }));
    if (stories.isEmpty())
        return std::nullopt;
    return *stories.first();
}

// Writes a path as id:name steps joined by slashes, such as 10:Soundtracks/11:Film & Fernsehen. An
// empty path gives an empty string, the same as a missing map entry, so tests that care about the
// difference also ask the map with contains.
QString describe(const CategoryPath &path)
{
    QStringList parts;
    for (const CategoryRef &ref : path)
        parts.append(QString::number(ref.id) + u':' + ref.name);
    return parts.join(u'/');
}

QStringList describe(const QList<CategoryPath> &paths)
{
    QStringList list;
    for (const CategoryPath &path : paths)
        list.append(describe(path));
    return list;
}

// Gives address, title, length and tracks separated by bars, with a dash for a missing title or
// length. Without tracks the text ends in a bar and a space, which is why expected strings such as
// "a.mp3 | Titel | - | " end that way.
QString describe(const AudioItem &item)
{
    QStringList tracks;
    for (const Track &track : item.tracks)
        tracks.append(QString::number(track.startMs) + u' ' + track.title);
    return item.url.toString() + u" | "_s + item.title.value_or(u"-"_s) + u" | "_s
        + (item.durationMs ? QString::number(*item.durationMs) : u"-"_s) + u" | "_s + tracks.join(u", ");
}

QStringList describe(const QList<AudioItem> &items)
{
    QStringList list;
    for (const AudioItem &item : items)
        list.append(describe(item));
    return list;
}

QStringList slugsOf(const QList<CatalogStoryRef> &stories)
{
    QStringList slugs;
    for (const CatalogStoryRef &story : stories)
        slugs.append(story->slug);
    return slugs;
}

// Takes a copy, so lists found in different orders can be compared without touching the originals.
QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The first element of the fragment that matches, for readAudio and withTracklist.
const html::Element *firstOf(const html::Document &document, QStringView selector)
{
    return document.first(selector);
}

// States the address rule a second time, independently of quillfenUrl, so that the general checks
// do not lean on the function they are meant to check. The www form is accepted for the catalog
// host alone.
bool isLabelUrl(const QUrl &url)
{
    const QStringList hosts { BuildSettings::catalogHost(), u"www."_s + BuildSettings::catalogHost(),
        BuildSettings::downloadsHost() };
    return url.scheme() == u"https" && url.userInfo().isEmpty() && hosts.contains(url.host(), Qt::CaseInsensitive);
}

// What every story has to satisfy, whatever the input was.
void verifyInvariants(const Catalog &catalog)
{
    // A failed check returns from this helper and not from the test that called it; the failure is
    // recorded all the same.
    for (const CatalogStoryRef &story : allStories(catalog)) {
        QVERIFY(isLabelUrl(story->article));
        QVERIFY(!story->slug.isEmpty());
        // Compares plain character ranges, so letters such as ä are refused although they are
        // lower-case letters too.
        QVERIFY(std::all_of(story->slug.cbegin(), story->slug.cend(),
            [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'; }));
        QVERIFY(!story->title.isEmpty());
        // Title and summary have to arrive trimmed. The picture's description is left out here on
        // purpose of the rules: it is taken over with its spaces.
        QCOMPARE(story->title, story->title.trimmed());
        QCOMPARE(story->summary, story->summary.trimmed());
        if (story->epub) {
            QVERIFY(isLabelUrl(*story->epub));
            QVERIFY(story->epub->path().endsWith(u".epub", Qt::CaseInsensitive));
        }
        if (story->image)
            QVERIFY(isLabelUrl(*story->image));
        // Collects the fully encoded addresses, so one file must not appear as two audio items of
        // a story.
        QSet<QString> urls;
        for (const AudioItem &item : story->audio) {
            QVERIFY(isLabelUrl(item.url));
            QVERIFY(!urls.contains(item.url.toString(QUrl::FullyEncoded)));
            urls.insert(item.url.toString(QUrl::FullyEncoded));
            // A length is either missing or at least 1; zero and negative values from the markup
            // must have been turned into no length.
            QVERIFY(!item.durationMs || *item.durationMs >= 1);
            for (qsizetype i = 0; i < item.tracks.size(); ++i) {
                QVERIFY(item.tracks[i].startMs >= 0);
                // With a known length each track has to start before the end, so a start equal to
                // the length is already too late.
                QVERIFY(!item.durationMs || item.tracks[i].startMs < *item.durationMs);
                QVERIFY(!item.tracks[i].title.isEmpty());
                // Equal starts are allowed, descending ones are not.
                QVERIFY(i == 0 || item.tracks[i - 1].startMs <= item.tracks[i].startMs);
            }
        }
        // A story filed directly under the music root gets no path at all, so an empty one must
        // not turn up here. Youth follows a different rule, checked next.
        for (const CategoryPath &path : story->musicPaths)
            QVERIFY(!path.isEmpty());
        const bool anyYouthPath = std::any_of(story->youthPaths.cbegin(), story->youthPaths.cend(),
            [](const CategoryPath &path) { return !path.isEmpty(); });
        // For youth an empty path stands for the root itself. It may remain only as long as no
        // deeper path exists, so a mixture of empty and filled paths breaks the rule.
        if (anyYouthPath) {
            QVERIFY(std::none_of(story->youthPaths.cbegin(), story->youthPaths.cend(),
                [](const CategoryPath &path) { return path.isEmpty(); }));
        }
    }
    // A story with youth paths belongs to youth and must not be listed under audio as well.
    for (const CatalogStoryRef &story : catalog.stories(CatalogSection::audio))
        QVERIFY(story->youthPaths.isEmpty());
}

// Sets the member at `path` (object keys, or array positions as numbers) to `value`.
QJsonValue replaced(const QJsonValue &root, QList<QJsonValue> path, const QJsonValue &value)
{
    // An empty path means that the value itself is replaced. Otherwise the first step is taken off
    // and the function calls itself for the member below, so title then rendered changes the inner
    // member and rebuilds the object around it. The JSON values are copies, so the caller's post
    // stays as it was.
    if (path.isEmpty())
        return value;
    const QJsonValue key = path.takeFirst();
    if (key.isString()) {
        // A value that is no object becomes an empty one here, so a path can also create members
        // that did not exist.
        QJsonObject object = root.toObject();
        // Inserting an undefined value into a QJsonObject removes the key, which is how a nested
        // member can be made to go missing.
        object.insert(key.toString(), replaced(object.value(key.toString()), path, value));
        return object;
    }
    QJsonArray array = root.toArray();
    const auto index = static_cast<qsizetype>(key.toInteger());
    // Fills the array with nulls up to the wanted position, since replace needs an existing
    // element.
    while (array.size() <= index)
        array.append(QJsonValue());
    array.replace(index, replaced(array.at(index), path, value));
    return array;
}

} // namespace

class TestCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelUrlRule_data()
    {
        // A JSON value and not a string, because the rule also has to answer for numbers, null,
        // objects and arrays.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("base"); // empty: no base
        QTest::addColumn<QString>("expected"); // empty: none

        const QString story = withHosts(u"https://{site}/geschichten/die-reise/"_s);
        // The row name is passed through a format because addRow reads its first argument as one.
        const auto row = [](const char *name, const QJsonValue &value, const QString &base, const QString &expected) {
            QTest::addRow("%s", name) << value << base << expected;
        };
        row("catalog host", withHosts(u"https://{site}/a.mp3"_s), {}, withHosts(u"https://{site}/a.mp3"_s));
        row("catalog host with www", withHosts(u"https://www.{site}/a"_s), {}, withHosts(u"https://www.{site}/a"_s));
        row("downloads host", withHosts(u"https://{downloads}/b.epub"_s), {},
            withHosts(u"https://{downloads}/b.epub"_s));
        // The whole address is upper-cased after the host was filled in. Scheme and host come back
        // in small letters while the path keeps its capitals, because only the former ignore case.
        row("scheme and host in capitals", withHosts(u"HTTPS://{site}/A.mp3"_s).toUpper(), {},
            withHosts(u"https://{site}/A.MP3"_s));
        // Port, query and fragment play no part in the decision and are kept in the result.
        row("any port", withHosts(u"https://{site}:8443/x?y=1#z"_s), {}, withHosts(u"https://{site}:8443/x?y=1#z"_s));
        // White space around the address is removed, including the no-break space.
        row("white space around", withHosts(u"\u00A0 \n https://{site}/a\t"_s), {}, withHosts(u"https://{site}/a"_s));
        row("space in the path", withHosts(u"https://{site}/Die Reise.mp3"_s), {},
            withHosts(u"https://{site}/Die%20Reise.mp3"_s));
        row("plain http", withHosts(u"http://{site}/a"_s), {}, {});
        row("foreign host", u"https://example.org/a"_s, {}, {});
        // The host has to match as a whole. This row and the next put extra text behind and in
        // front of it, which a simple search for the name would let through.
        row("label host as a prefix", withHosts(u"https://{site}.example.org/a"_s), {}, {});
        row("label host as a suffix", withHosts(u"https://evil{site}/a"_s), {}, {});
        row("other subdomain", withHosts(u"https://shop.{site}/a"_s), {}, {});
        // The www form belongs to the catalog host; the downloads host is accepted without any
        // prefix only.
        row("www before the downloads host", withHosts(u"https://www.{downloads}/a"_s), {}, {});
        // An otherwise acceptable address is refused as soon as it carries a user name, with or
        // without a password.
        row("user information", withHosts(u"https://reader@{site}/a"_s), {}, {});
        row("user and password", withHosts(u"https://reader:secret@{site}/a"_s), {}, {});
        // Ports end at 65535, so this one makes the whole address invalid.
        row("invalid port", withHosts(u"https://{site}:99999/a"_s), {}, {});
        row("unclosed address literal", u"https://[::1/a"_s, {}, {});
        row("empty", u""_s, {}, {});
        // Given with a base on purpose: an empty reference would resolve to the base itself, and a
        // blank link would then point at the article.
        row("only white space", u" \u00A0\t"_s, story, {});
        row("number", 42, {}, {});
        row("null", QJsonValue(), {}, {});
        // A member called href is not looked up; anything that is not a string gives no address.
        row("object", QJsonObject { { u"href"_s, withHosts(u"https://{site}/a"_s) } }, {}, {});
        row("array", QJsonArray { withHosts(u"https://{site}/a"_s) }, {}, {});
        row("relative without base", u"a.mp3"_s, {}, {});
        // Resolved from the article's folder: one step up from die-reise leads to geschichten, and
        // the file name keeps its capitals.
        row("relative path", u"../audio/a.MP3"_s, story, withHosts(u"https://{site}/geschichten/audio/a.MP3"_s));
        row("same folder", u"a.mp3"_s, story, withHosts(u"https://{site}/geschichten/die-reise/a.mp3"_s));
        row("absolute path", u"/wp-content/a.mp3"_s, story, withHosts(u"https://{site}/wp-content/a.mp3"_s));
        // The article lies two folders deep, so the third step up has nowhere to go and is dropped
        // at the root.
        row("too many parent steps", u"../../../a.mp3"_s, story, withHosts(u"https://{site}/a.mp3"_s));
        // An address starting with two slashes names its own host and takes just the scheme from
        // the base. The host is checked after resolving, so the next row with a foreign host is
        // refused.
        row("network path to the site", withHosts(u"//{downloads}/a.mp3"_s), story,
            withHosts(u"https://{downloads}/a.mp3"_s));
        row("network path elsewhere", u"//example.org/a.mp3"_s, story, {});
        row("absolute foreign with base", u"https://example.org/a.mp3"_s, story, {});
        // The scheme in front makes this a complete address of another kind, so the base does not
        // turn it into a file of the site.
        row("other scheme with base", u"ftp:a.mp3"_s, story, {});
    }

    void labelUrlRule()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        // An empty base column becomes no base at all, since an empty QUrl would be a different
        // argument.
        const std::optional<QUrl> relativeTo = base.isEmpty() ? std::nullopt : std::optional(QUrl(base));
        const std::optional<QUrl> url = quillfenUrl(value, relativeTo);
        QCOMPARE(url ? url->toString(QUrl::FullyEncoded) : QString(), expected);
        // Attribute values follow the same rule; a missing attribute gives none.
        if (value.isString()) {
            // The overload for attribute values has to agree with the JSON one, so the string rows
            // are run through both.
            const std::optional<QUrl> fromAttribute = quillfenUrl(std::optional(value.toString()), relativeTo);
            QCOMPARE(fromAttribute ? fromAttribute->toString(QUrl::FullyEncoded) : QString(), expected);
        }
        // Checked in each row, and therefore with and without a base.
        QCOMPARE(quillfenUrl(std::optional<QString>(), relativeTo), std::nullopt);
    }

    void wholeNumbersInJson_data()
    {
        // The number is wrapped in an array because a QJsonDocument holds an array or an object.
        QTest::addColumn<QByteArray>("json"); // one array element
        QTest::addColumn<std::optional<qint64>>("expected");

        QTest::addRow("integer") << "[3]"_ba << std::optional<qint64>(3);
        QTest::addRow("zero") << "[0]"_ba << std::optional<qint64>(0);
        // Negative zero is a whole number and has to come out as plain 0.
        QTest::addRow("negative zero") << "[-0.0]"_ba << std::optional<qint64>(0);
        QTest::addRow("negative") << "[-7]"_ba << std::optional<qint64>(-7);
        // What counts is the value, not the spelling: 3.0 and 3e2 are whole, 3.5 further down is
        // not.
        QTest::addRow("whole value written with a fraction") << "[3.0]"_ba << std::optional<qint64>(3);
        QTest::addRow("whole value with exponent") << "[3e2]"_ba << std::optional<qint64>(300);
        // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold.
        // Reading it by way of a double would give 9007199254740992, so the integer has to be
        // taken directly.
        QTest::addRow("beyond double precision") << "[9007199254740993]"_ba << std::optional<qint64>(9007199254740993);
        QTest::addRow("fraction") << "[3.5]"_ba << std::optional<qint64>();
        // A whole number in the mathematical sense, but far beyond the 64-bit range, so the answer
        // is none instead of a cut-off value.
        QTest::addRow("too large") << "[1e300]"_ba << std::optional<qint64>();
        // Digits inside a string are not converted here; text from markup has its own function,
        // tested next.
        QTest::addRow("number as text") << "[\"3\"]"_ba << std::optional<qint64>();
        QTest::addRow("null") << "[null]"_ba << std::optional<qint64>();
        QTest::addRow("true") << "[true]"_ba << std::optional<qint64>();
        QTest::addRow("object") << "[{\"id\":3}]"_ba << std::optional<qint64>();
    }

    void wholeNumbersInJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        QVERIFY(document.isArray());
        QCOMPARE(wholeNumber(document.array().first()), expected);
    }

    void wholeNumbersInMarkup_data()
    {
        // Unlike the JSON function, this one reads text, as found in attributes. White space
        // around the number and one sign are accepted; the rest has to be ASCII digits.
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("expected");

        QTest::addRow("zero") << u"0"_s << std::optional<qint64>(0);
        QTest::addRow("white space around") << u" \t180\n"_s << std::optional<qint64>(180);
        QTest::addRow("no-break space around") << u"\u00A0 12 "_s << std::optional<qint64>(12);
        QTest::addRow("plus sign") << u"+5"_s << std::optional<qint64>(5);
        QTest::addRow("minus sign") << u" -90"_s << std::optional<qint64>(-90);
        QTest::addRow("leading zeros") << u"007"_s << std::optional<qint64>(7);
        // This row and the next are the two ends of the 64-bit range, and both have to be read
        // exactly.
        QTest::addRow("largest") << u"9223372036854775807"_s << std::optional<qint64>(9223372036854775807);
        // The expected value comes from numeric_limits because the literal would be a minus
        // applied to 9223372036854775808, which does not fit the type.
        QTest::addRow("smallest") << u"-9223372036854775808"_s
                                  << std::optional<qint64>(std::numeric_limits<qint64>::min());
        // One more than the largest value: the result is none, not a number wrapped round to the
        // negative side.
        QTest::addRow("overflow") << u"9223372036854775808"_s << std::optional<qint64>();
        QTest::addRow("far too long") << u"123456789012345678901234567890"_s << std::optional<qint64>();
        QTest::addRow("empty") << u""_s << std::optional<qint64>();
        QTest::addRow("blank") << u"   "_s << std::optional<qint64>();
        QTest::addRow("sign alone") << u"-"_s << std::optional<qint64>();
        // White space is removed at the ends only, so a gap between sign and digits spoils the
        // number.
        QTest::addRow("space after the sign") << u"- 5"_s << std::optional<qint64>();
        QTest::addRow("two signs") << u"+-5"_s << std::optional<qint64>();
        QTest::addRow("fraction") << u"1.5"_s << std::optional<qint64>();
        QTest::addRow("exponent") << u"1e3"_s << std::optional<qint64>();
        QTest::addRow("hexadecimal") << u"0x10"_s << std::optional<qint64>();
        QTest::addRow("trailing letters") << u"12ms"_s << std::optional<qint64>();
        // These are Arabic-Indic digits. A test for digits in the Unicode sense would accept them,
        // so the function has to look for 0 to 9.
        QTest::addRow("digits of another script") << u"\u0661\u0662"_s << std::optional<qint64>();
        // A space used to group thousands is not skipped, so the text is refused instead of being
        // read as 1.
        QTest::addRow("inner space") << u"1 000"_s << std::optional<qint64>();
    }

    void wholeNumbersInMarkup()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(parseWholeNumber(text), expected);
    }

    void indexCollectsSectionsAndPaths()
    {
        const CatalogIndex index = catalogIndex(siteCategories());
        // The root comes first and its descendants follow, at whatever depth; id 11 is included
        // although its direct parent is 10 and not the root.
        QCOMPARE(index.section(CatalogSection::music).ids(), QList<qint64>({ 1, 10, 11, 12 }));
        QCOMPARE(index.section(CatalogSection::audio).ids(), QList<qint64>({ 2, 20 }));
        QCOMPARE(index.section(CatalogSection::literature).ids(), QList<qint64>({ 3 }));
        QCOMPARE(index.section(CatalogSection::youth).ids(), QList<qint64>({ 4, 40, 41 }));

        // Counts the root and its three descendants.
        QCOMPARE(index.musicPaths.size(), 4);
        // Paths leave out the section root, so the root's own path is empty. The describe text
        // cannot tell that from a missing entry, hence the additional contains check.
        QCOMPARE(describe(index.musicPaths.value(1)), QString());
        QVERIFY(index.musicPaths.contains(1));
        QCOMPARE(describe(index.musicPaths.value(10)), u"10:Soundtracks");
        QCOMPARE(describe(index.musicPaths.value(11)), u"10:Soundtracks/11:Film & Fernsehen");
        QCOMPARE(describe(index.musicPaths.value(12)), u"12:Alben");
        QCOMPARE(index.youthPaths.size(), 3);
        QCOMPARE(describe(index.youthPaths.value(41)), u"40:Abenteuer/41:Piraten");
        // Paths are kept for music and youth; ids of the other sections, and those outside every
        // section such as 99, must not slip in.
        QVERIFY(!index.youthPaths.contains(20));
        QVERIFY(!index.musicPaths.contains(99));
    }

    void childBeforeParentGivesTheSameIndex()
    {
        QJsonArray reversed;
        const QJsonArray categories = siteCategories();
        // Walks from the end to the front, stepping back before reading because end points behind
        // the last element.
        for (auto it = categories.end(); it != categories.begin();)
            reversed.append(*--it);
        const CatalogIndex forward = catalogIndex(categories);
        const CatalogIndex backward = catalogIndex(reversed);
        // The ids are sorted first, as the order in which a section finds them depends on the
        // input. The paths below have to be equal without such help.
        for (const CatalogSection section : allCatalogSections)
            QCOMPARE(sorted(backward.section(section).ids()), sorted(forward.section(section).ids()));
        QCOMPARE(backward.musicPaths, forward.musicPaths);
        QCOMPARE(backward.youthPaths, forward.youthPaths);

        // A long chain listed from the bottom up takes a pass per level.
        QJsonArray chain = siteCategories();
        // Builds ids 540 down to 501, each with the next lower id as parent, and hangs 500 under
        // the music root last. Until that last entry is read, none of the others can be tied to a
        // section.
        for (qint64 id = 540; id > 500; --id)
            chain.append(category(id, id - 1, u"stufe-"_s + QString::number(id), QString::number(id)));
        chain.append(category(500, 1, u"stufe-500"_s, u"500"_s));
        const CatalogIndex deep = catalogIndex(chain);
        // The levels are 500 to 540, which makes 41; the section root is not part of the path. The
        // music section then holds these 41 and the 4 ids of the ordinary tree.
        QCOMPARE(deep.musicPaths.value(540).size(), 41);
        QCOMPARE(deep.musicPaths.value(540).first().id, 500);
        QCOMPARE(deep.musicPaths.value(540).last().name, u"540");
        QCOMPARE(deep.section(CatalogSection::music).ids().size(), 4 + 41);
    }

    // Each category keeps its whole path, so a chain thousands deep would cost its square.
    void categoryTreeTooDeepIsRefused_data()
    {
        // Counts the levels below the section root, which itself does not count towards the limit.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("listedBottomUp");
        QTest::addColumn<bool>("refused");
        // The limit is tried in both listing orders, because a parent read first and a parent read
        // last take different ways to the same depth.
        QTest::addRow("at the limit") << maxCategoryDepth << false << false;
        QTest::addRow("at the limit, bottom up") << maxCategoryDepth << true << false;
        QTest::addRow("one level more") << maxCategoryDepth + 1 << false << true;
        QTest::addRow("one level more, bottom up") << maxCategoryDepth + 1 << true << true;
        QTest::addRow("thousands of levels") << 8000 << false << true;
    }

    void categoryTreeTooDeepIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, listedBottomUp);
        QFETCH(bool, refused);
        QJsonArray chain = siteCategories();
        QList<QJsonObject> levels;
        // Level 0 gets id 1000 under the youth root 4; level n gets id 1000 + n with parent 999 +
        // n. With a depth of 3 the ids are 1000, 1001 and 1002, and the deepest is 1000 + depth -
        // 1.
        for (int level = 0; level < depth; ++level)
            levels.append(category(1000 + level, level == 0 ? 4 : 999 + level, u"stufe-%1"_s.arg(level), u"S"_s));
        if (listedBottomUp)
            std::reverse(levels.begin(), levels.end());
        for (const QJsonObject &level : std::as_const(levels))
            chain.append(level);
        if (!refused) {
            // At the limit nothing may be lost, so the deepest category's path has one entry per
            // level.
            QCOMPARE(catalogIndex(chain).youthPaths.value(1000 + depth - 1).size(), depth);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(FormatError, (void)catalogIndex(chain));
        // The macro above checks the type of the exception but does not hand it over, so the call
        // is made again to read its text.
        try {
            (void)catalogIndex(chain);
        } catch (const FormatError &error) {
            QCOMPARE(error.text(), u"WordPress-Kategorien tiefer als %1 Ebenen verschachtelt"_s.arg(maxCategoryDepth));
        }
    }

    // Content beyond the parser's limits skips that post only.
    void postBeyondTheParseLimitsIsSkipped_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("kept");
        // 600 open elements are too many, while the last row shows that 400 still pass; the limit
        // lies somewhere between the two.
        QTest::addRow("nested beyond the limit") << u"<div>"_s.repeated(600) << false;
        // A b element left open is re-opened in each following paragraph, so paragraph n holds n
        // of them and 600 paragraphs come to 180,300. The differing ids matter: HTML re-opens at
        // most three identical formatting elements, which would keep the tree small.
        QTest::addRow("formatting re-opened in every paragraph")
            << [] {
                   QString html;
                   for (int index = 1; index <= 600; ++index)
                       html += u"<p><b id=%1>x</p>"_s.arg(index);
                   return html;
               }()
            << false;
        // The attributes repeat one name, of which HTML keeps the first. The element would end up
        // small, yet the post is refused for what was written.
        QTest::addRow("an element with thousands of attributes")
            << u"<p "_s + u"a=1 "_s.repeated(2000) + u">x</p>"_s << false;
        QTest::addRow("nested within the limit") << u"<div>"_s.repeated(400) << true;
    }

    void postBeyondTheParseLimitsIsSkipped()
    {
        QFETCH(QString, content);
        QFETCH(bool, kept);
        // Placed behind the post under test, so its presence shows that parsing went on after the
        // refusal.
        QJsonObject other = post(u"<p>gut</p>"_s);
        other.insert(u"slug"_s, u"die-andere"_s);
        const Catalog catalog = parse({ post(content), other });
        const QList<CatalogStoryRef> &stories = catalog.stories(CatalogSection::literature);
        // Two stories when the content was accepted, otherwise the other post alone. A content
        // beyond the limits costs the whole post here, unlike broken markup, which merely empties
        // the content.
        QCOMPARE(stories.size(), kept ? 2 : 1);
        QCOMPARE(stories.last()->slug, u"die-andere"_s);
    }

    void indexSkipsUnusableCategories()
    {
        // The four roots come first because the index cannot be built without them. Of what
        // follows, one entry is usable, the one with id 8.0; the others have the wrong type, a bad
        // id, or a parent that does not lead to a section.
        const QJsonArray categories {
            category(1, 0, u"gratismusik"_s, u"Musik"_s),
            category(2, 0, u"hoergeschichten"_s, u"Hören"_s),
            category(3, 0, u"buecheramazon"_s, u"Bücher"_s),
            category(4, 0, u"kinder-jungendliche"_s, u"Jugend"_s),
            u"not a category"_s,
            QJsonValue(),
            QJsonArray { 5, 1 },
            QJsonObject { { u"id"_s, u"6"_s }, { u"parent"_s, 1 }, { u"slug"_s, u"id-als-text"_s } },
            QJsonObject { { u"id"_s, 7.5 }, { u"parent"_s, 1 }, { u"slug"_s, u"id-mit-bruch"_s } },
            QJsonObject { { u"id"_s, 8.0 }, { u"parent"_s, 1 }, { u"slug"_s, u"id-ganz"_s }, { u"name"_s, u"Acht"_s } },
            QJsonObject { { u"id"_s, 9 }, { u"parent"_s, u"1"_s }, { u"slug"_s, u"eltern-als-text"_s } },
            QJsonObject { { u"id"_s, 13 }, { u"slug"_s, u"ohne-eltern"_s } },
            QJsonObject { { u"id"_s, 14 }, { u"parent"_s, 777 }, { u"slug"_s, u"eltern-unbekannt"_s } },
            // Two categories that name each other as parent are reached from nowhere.
            QJsonObject { { u"id"_s, 15 }, { u"parent"_s, 16 }, { u"slug"_s, u"kreis-a"_s } },
            QJsonObject { { u"id"_s, 16 }, { u"parent"_s, 15 }, { u"slug"_s, u"kreis-b"_s } },
            // A second category with id 8 is not added again, nor does it change the path.
            QJsonObject {
                { u"id"_s, 8 }, { u"parent"_s, 1 }, { u"slug"_s, u"doppelt"_s }, { u"name"_s, u"Doppelt"_s } },
        };
        const CatalogIndex index = catalogIndex(categories);
        // Id 8 was written as 8.0 and is accepted as whole, while 7.5 and the text "6" are not. A
        // parent given as text ties a category to nothing, so 9 is missing too.
        QCOMPARE(index.section(CatalogSection::music).ids(), QList<qint64>({ 1, 8 }));
        // The first entry with an id wins; the later one named Doppelt changes neither name nor
        // path.
        QCOMPARE(describe(index.musicPaths.value(8)), u"8:Acht");
        QCOMPARE(index.section(CatalogSection::youth).ids(), QList<qint64>({ 4 }));
        QCOMPARE(index.musicPaths.size(), 2);
    }

    void parentZeroIsNoParent()
    {
        // A category with id 0 under a section root does not pull in the site's top level.
        QJsonArray categories = siteCategories();
        // The roots and 99 have parent 0, which means no parent. If 0 were treated as an ordinary
        // id, this entry would adopt them and the music section would swallow the whole site.
        categories.append(category(0, 1, u"null"_s, u"Null"_s));
        const CatalogIndex index = catalogIndex(categories);
        // The category with id 0 is itself accepted as a child of music; just its number is not
        // followed any further.
        QCOMPARE(index.section(CatalogSection::music).ids(), QList<qint64>({ 1, 10, 11, 12, 0 }));
        QVERIFY(!index.section(CatalogSection::music).contains(2));
        QVERIFY(!index.section(CatalogSection::music).contains(99));
    }

    void twoRootCategoriesOfASection()
    {
        QJsonArray categories = siteCategories();
        categories.append(category(5, 0, u"gratismusik"_s, u"Musik (alt)"_s));
        categories.append(category(50, 5, u"alt"_s, u"Alt"_s));
        const CatalogIndex index = catalogIndex(categories);
        // Both roots are listed before the descendants, and these follow from either root in input
        // order.
        QCOMPARE(index.section(CatalogSection::music).ids(), QList<qint64>({ 1, 5, 10, 11, 12, 50 }));
        QVERIFY(index.musicPaths.contains(5));
        // The second root is a root like the first, so it has an empty path and does not appear in
        // the path of its child 50.
        QCOMPARE(describe(index.musicPaths.value(5)), QString());
        QCOMPARE(describe(index.musicPaths.value(50)), u"50:Alt");
    }

    void categoryNames_data()
    {
        QTest::addColumn<QJsonObject>("child");
        QTest::addColumn<QString>("name");

        // Has no name member at all, which one of the rows needs; the other rows add one through
        // the lambda, which works on a copy.
        const QJsonObject base { { u"id"_s, 70 }, { u"parent"_s, 1 }, { u"slug"_s, u"kind"_s } };
        const auto with = [&base](const QJsonValue &name) {
            QJsonObject child = base;
            child.insert(u"name"_s, name);
            return child;
        };
        QTest::addRow("ampersand reference") << with(u"Musik &amp; Klang"_s) << u"Musik & Klang"_s;
        QTest::addRow("tags dropped") << with(u"<b>Fett</b> und <i>schr&auml;g</i>"_s) << u"Fett und schräg"_s;
        // Names are decoded but keep the space in front and the no-break space behind, unlike
        // titles and summaries.
        QTest::addRow("not trimmed") << with(u" Abstand&nbsp;"_s) << u" Abstand\u00A0"_s;
        // An empty name counts as given and stays empty. The slug steps in only when the name is
        // absent or null, as the next two rows show.
        QTest::addRow("empty name stays empty") << with(u""_s) << QString();
        QTest::addRow("name absent") << base << u"kind"_s;
        QTest::addRow("name null") << with(QJsonValue()) << u"kind"_s;
        // Numbers and true are turned into their text here instead of being treated as missing.
        QTest::addRow("number as its text") << with(42) << u"42"_s;
        QTest::addRow("true as its text") << with(true) << u"true"_s;
        // One object is changed step by step. Each row stores a copy at that moment, so the later
        // changes do not reach the earlier rows.
        QJsonObject nameless = base;
        nameless.insert(u"slug"_s, QJsonValue());
        QTest::addRow("name and slug null") << nameless << QString();
        nameless.remove(u"slug"_s);
        QTest::addRow("name and slug absent") << nameless << QString();
        nameless.insert(u"slug"_s, 7);
        QTest::addRow("slug as a number") << nameless << u"7"_s;
    }

    void categoryNames()
    {
        QFETCH(QJsonObject, child);
        QFETCH(QString, name);
        QJsonArray categories = siteCategories();
        categories.append(child);
        const CatalogIndex index = catalogIndex(categories);
        // Asked first, because a missing entry would give an empty path and calling first on it
        // would fail.
        QVERIFY(index.musicPaths.contains(70));
        const CategoryPath path = index.musicPaths.value(70);
        // The category hangs directly under the music root, so its own entry is the whole path.
        QCOMPARE(path.size(), 1);
        QCOMPARE(path.first().id, 70);
        QCOMPARE(path.first().name, name);
    }

    void missingSectionRoot_data()
    {
        QTest::addColumn<QStringList>("removedSlugs");
        QTest::addColumn<QString>("message");

        QTest::addRow("music") << QStringList { "gratismusik" } << u"WordPress-Kategorie fehlt: gratismusik"_s;
        QTest::addRow("audio") << QStringList { "hoergeschichten" } << u"WordPress-Kategorie fehlt: hoergeschichten"_s;
        QTest::addRow("literature") << QStringList { "buecheramazon" } << u"WordPress-Kategorie fehlt: buecheramazon"_s;
        QTest::addRow("youth") << QStringList { "kinder-jungendliche" }
                               << u"WordPress-Kategorie fehlt: kinder-jungendliche"_s;
        // The youth slug is removed first in the list, yet the message names the audio one, since
        // sections are looked up in their fixed order of music, audio, literature and youth.
        QTest::addRow("first missing in section order") << QStringList { "kinder-jungendliche", "hoergeschichten" }
                                                        << u"WordPress-Kategorie fehlt: hoergeschichten"_s;
    }

    void missingSectionRoot()
    {
        QFETCH(QStringList, removedSlugs);
        QFETCH(QString, message);
        QJsonArray categories;
        for (const QJsonValue value : siteCategories()) {
            // Drops the roots alone. Their children stay in the input and then point to a parent
            // that does not exist, which must not lead to another error.
            if (!removedSlugs.contains(value[u"slug"].toString()))
                categories.append(value);
        }
        // Turns the exception into an optional, so a call that does not throw becomes an ordinary
        // failed check below.
        const auto error = [&]() -> std::optional<FormatError> {
            try {
                std::ignore = catalogIndex(categories);
            } catch (const FormatError &caught) {
                return caught;
            }
            return std::nullopt;
        }();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
    }

    void rootSlugsMatchExactly_data()
    {
        QTest::addColumn<QJsonValue>("slug");
        // None of these may pass as the music root: case is significant, the trailing space is not
        // trimmed, and a slug inside an array is not taken out of it.
        QTest::addRow("capital letter") << QJsonValue(u"Gratismusik"_s);
        QTest::addRow("trailing space") << QJsonValue(u"gratismusik "_s);
        QTest::addRow("not text") << QJsonValue(QJsonArray { u"gratismusik"_s });
    }

    void rootSlugsMatchExactly()
    {
        QFETCH(QJsonValue, slug);
        QJsonArray categories = siteCategories();
        // The first entry of the site's tree is the music root.
        QJsonObject music = categories.at(0).toObject();
        music.insert(u"slug"_s, slug);
        categories.replace(0, music);
        QVERIFY_THROWS_EXCEPTION(FormatError, std::ignore = catalogIndex(categories));
    }

    void noPostsGiveFourEmptySections()
    {
        // No posts is a valid state and not an error: the catalog exists, with each section empty.
        const Catalog catalog = parse({});
        for (const CatalogSection section : allCatalogSections)
            QVERIFY(catalog.stories(section).isEmpty());
        QVERIFY(catalog.isEmpty());
    }

    void storyFields()
    {
        // Fills the parts a story can have in one go, so a mix-up between two fields shows here.
        // The categories lead to a youth path, a music path and literature, in that order.
        QJsonObject full = post(withHosts(u"<p>Text</p><img src=\"https://{site}/bild.jpg\" alt=\"Ein Bild\">"
                                          "<a href=\"buch.epub\">Buch</a><a href=\"teil1.mp3\"> Teil 1 </a>"_s),
            QJsonArray { 41, 11, 3 });
        // The numeric references become quotation marks and the em element disappears. The white
        // space at both ends goes, including a no-break space, while the one between Teil and 1
        // stays.
        full.insert(
            u"title"_s, QJsonObject { { u"rendered"_s, u"  &#8222;Die Reise&#8220; <em>Teil&nbsp;1</em>\u00A0\n"_s } });
        const std::optional<CatalogStory> story = storyOf(full);
        QVERIFY(story);
        QCOMPARE(story->article.toString(), siteUrl(article));
        QCOMPARE(story->slug, u"die-reise");
        QCOMPARE(story->title, u"\u201EDie Reise\u201C Teil\u00A01");
        QCOMPARE(story->summary, u"Kurz erzählt.");
        QCOMPARE(story->image->toString(), siteUrl(u"/bild.jpg"_s));
        QCOMPARE(story->imageDescription, u"Ein Bild");
        // The links in the content are relative and are resolved against the article's own
        // address.
        QCOMPARE(story->epub->toString(), siteUrl(article + u"buch.epub"_s));
        QCOMPARE(describe(story->audio), QStringList { siteUrl(article + u"teil1.mp3 | Teil 1 | - | "_s) });
        QCOMPARE(describe(story->musicPaths), QStringList { u"10:Soundtracks/11:Film & Fernsehen"_s });
        QCOMPARE(describe(story->youthPaths), QStringList { u"40:Abenteuer/41:Piraten"_s });
    }

    void malformedPostsAreSkipped_data()
    {
        QTest::addColumn<QList<QJsonValue>>("member"); // path to the member that changes
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("kept");

        // Rows name the member by its path, in the form the replaced helper takes, together with
        // the new value and whether the post is still usable.
        const auto row = [](const char *name, const QList<QJsonValue> &member, const QJsonValue &value, bool kept) {
            QTest::addRow("%s", name) << member << value << kept;
        };
        const QList<QJsonValue> link { u"link"_s };
        const QList<QJsonValue> slug { u"slug"_s };
        const QList<QJsonValue> title { u"title"_s, u"rendered"_s };
        // The accepted form next to the refused ones: the article's address follows the same rule
        // as links in the content.
        row("link on www host", link, withHosts(u"https://www.{site}/x/"_s), true);
        row("link on foreign host", link, u"https://example.org/geschichten/die-reise/"_s, false);
        row("link over http", link, withHosts(u"http://{site}/x/"_s), false);
        row("link with user information", link, withHosts(u"https://admin@{site}/x/"_s), false);
        // A link of the post has nothing to be resolved against, so it must be complete, in
        // contrast to the links inside the content.
        row("relative link", link, u"/geschichten/die-reise/"_s, false);
        row("link missing", link, QJsonValue(QJsonValue::Undefined), false);
        row("link a number", link, 5, false);
        row("slug with digits and hyphens", slug, u"teil-2-von-3"_s, true);
        // Slugs are refused and not repaired: a capital letter is not turned into a small one.
        row("slug with capital letter", slug, u"Die-reise"_s, false);
        row("slug with underscore", slug, u"die_reise"_s, false);
        row("slug with umlaut", slug, u"m\u00e4rchen"_s, false);
        // In a regular expression a dollar sign also matches in front of a final newline, so the
        // check has to cover the text to its very end.
        row("slug with trailing newline", slug, u"die-reise\n"_s, false);
        row("slug with space", slug, u"die reise"_s, false);
        row("slug empty", slug, u""_s, false);
        row("slug a number", slug, 12, false);
        row("slug missing", slug, QJsonValue(QJsonValue::Undefined), false);
        // What remains after decoding, dropping tags and trimming decides; a title of nothing but
        // white space counts as no title, and without a title the post is skipped.
        row("title only a no-break space", title, u"&nbsp;"_s, false);
        row("title only white space and tags", title, u" <b>\u3000</b>\n"_s, false);
        row("title a number", title, 7, false);
        // The same kind of markup inside the content costs just the content, but a title that
        // cannot be read leaves nothing to show for the story.
        row("title markup the parser gives up on", title, u"<table><math><td><mi><select></table>"_s, false);
        row("title not an object", { u"title"_s }, u"Die Reise"_s, false);
        row("title missing", { u"title"_s }, QJsonValue(QJsonValue::Undefined), false);
        // The categories have to be an array. An object with a usable number inside, or the number
        // by itself, is not taken as a list of one.
        row("categories an object", { u"categories"_s }, QJsonObject { { u"0"_s, 3 } }, false);
        row("categories a number", { u"categories"_s }, 3, false);
        row("categories missing", { u"categories"_s }, QJsonValue(QJsonValue::Undefined), false);
        // Excerpt and content are optional, whether missing or of the wrong type, and the story is
        // kept without them.
        row("excerpt missing", { u"excerpt"_s }, QJsonValue(QJsonValue::Undefined), true);
        row("content missing", { u"content"_s }, QJsonValue(QJsonValue::Undefined), true);
        row("content rendered a number", { u"content"_s, u"rendered"_s }, 5, true);
    }

    void malformedPostsAreSkipped()
    {
        QFETCH(QList<QJsonValue>, member);
        QFETCH(QJsonValue, value);
        QFETCH(bool, kept);
        QJsonObject changed = post();
        // A missing top-level member is made by removing it outright; nested members go through
        // the replaced helper.
        if (value.isUndefined() && member.size() == 1)
            changed.remove(member.first().toString());
        else
            changed = replaced(changed, member, value).toObject();
        const Catalog catalog = parse({ changed });
        // The basic post is filed under literature, so this one section shows whether it survived.
        QCOMPARE(catalog.stories(CatalogSection::literature).size(), kept ? 1 : 0);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("excerpt");
        QTest::addColumn<QString>("summary");

        QTest::addRow("plain excerpt") << u"<p>Kurz erz&auml;hlt.</p>\n"_s << u"Kurz erzählt."_s;
        // The link is left out with all of its text, including the nested screen-reader part, and
        // the space that stood before it is trimmed.
        QTest::addRow("read-more link left out")
            << withHosts(u"<p>Es war einmal ein Schiff &hellip; <a href=\"https://{site}/geschichten/die-reise/\" "
                         "class=\"more-link\">Continue reading<span class=\"screen-reader-text\"> "
                         "&#8220;Die Reise&#8221;</span></a></p>\n"_s)
            << u"Es war einmal ein Schiff …"_s;
        // The paragraph that held just the link becomes empty and leaves no line break behind the
        // text.
        QTest::addRow("read-more link in a paragraph of its own")
            << u"<p>Text</p>\n<p class=\"link-more\"><a href=\"x\" class=\"more-link\">Weiterlesen</a></p>"_s
            << u"Text"_s;
        QTest::addRow("screen-reader text left out")
            << u"<p>Kurz<span class=\"screen-reader-text\"> (Auszug)</span> erz&auml;hlt.</p>"_s << u"Kurz erzählt."_s;
        // Leaving out a link depends on its class; the text of an ordinary link belongs to the
        // sentence.
        QTest::addRow("other links keep their text") << u"<p>Mit <a href=\"x\">Link</a>.</p>"_s << u"Mit Link."_s;
        QTest::addRow("address alone")
            << withHosts(u"<p>https://{site}/wp-content/uploads/2026/05/quillfen-nachtzug.mp3</p>\n"_s) << QString();
        // Once the address is gone, the space in front of it is at the end and trimmed.
        QTest::addRow("address after the text")
            << withHosts(u"<p>Der Nachtzug f&auml;hrt ab. https://{site}/wp-content/uploads/nachtzug.mp3</p>"_s)
            << u"Der Nachtzug fährt ab."_s;
        // The white space on both sides of the address, here with line break and tab, shrinks to a
        // single space so that the words neither stick together nor stand apart.
        QTest::addRow("address inside a sentence, white space collapsed")
            << u"<p>Hier \n https://example.org/x?y=1&amp;z=2 \t zum H&ouml;ren.</p>"_s << u"Hier zum Hören."_s;
        // The line breaks around the removed paragraph are part of that white space, so Erst and
        // Dann end up on one line.
        QTest::addRow("address paragraph between paragraphs")
            << u"<p>Erst</p>\n<p>https://example.org/a.mp3</p>\n<p>Dann</p>"_s << u"Erst Dann"_s;
        QTest::addRow("http as well as https")
            << u"<p>A http://example.org/a B HTTPS://EXAMPLE.ORG/b C</p>"_s << u"A B C"_s;
        // Comma and full stop behind an address belong to the sentence: they stay and move up to
        // the word before, giving "unter," and "Laden."
        QTest::addRow("address followed by punctuation")
            << u"<p>Mehr unter https://example.org/seite, oder im Laden https://example.org/x.</p>"_s
            << u"Mehr unter, oder im Laden."_s;
        // At the start there is no word the full stop could attach to, so it goes together with
        // the address.
        QTest::addRow("punctuation of an address at the start goes with it")
            << u"<p>https://example.org/x. Danach</p>"_s << u"Danach"_s;
        // An address is removed when a word begins with it. Text in front of it, another scheme, a
        // missing scheme, one slash instead of two, or nothing behind the slashes keeps the word
        // as it is.
        QTest::addRow("words that only contain an address stay")
            << u"<p>(https://example.org/x) siehe:https://example.org/y www.example.org ftp://example.org/z "
               "https:// https:/x</p>"_s
            << u"(https://example.org/x) siehe:https://example.org/y www.example.org ftp://example.org/z https:// "
               "https:/x"_s;
        // White space is collapsed around removed addresses only. The line break between
        // paragraphs and the double space survive here.
        QTest::addRow("other white space stays")
            << u"<p>Zeile eins</p>\n<p>Zeile  zwei</p>"_s << u"Zeile eins\nZeile  zwei"_s;
    }

    void summaries()
    {
        QFETCH(QString, excerpt);
        QFETCH(QString, summary);
        const std::optional<CatalogStory> story
            = storyOf(replaced(post(), { u"excerpt"_s, u"rendered"_s }, excerpt).toObject());
        QVERIFY(story);
        QCOMPARE(story->summary, summary);
    }

    void postsThatAreNoObjectsAreSkipped()
    {
        // The array holding a post is not unpacked, so of these six entries the bare post is the
        // one that counts.
        const Catalog catalog = parse({ u"post"_s, QJsonValue(), 3, QJsonArray { post() }, post(), true });
        QCOMPARE(catalog.stories(CatalogSection::literature).size(), 1);
    }

    void optionalPartsFallBackToNothing()
    {
        QJsonObject bare = post();
        bare.remove(u"excerpt"_s);
        // A string in place of the content object is not read as HTML, so the link in it gives no
        // audio.
        bare.insert(u"content"_s, u"<a href=\"a.mp3\">not an object</a>"_s);
        bare.insert(u"_embedded"_s, u"broken"_s);
        const std::optional<CatalogStory> story = storyOf(bare);
        QVERIFY(story);
        QCOMPARE(story->summary, QString());
        QVERIFY(story->audio.isEmpty());
        QCOMPARE(story->epub, std::nullopt);
        QCOMPARE(story->image, std::nullopt);
        QCOMPARE(story->imageDescription, QString());
        QVERIFY(story->musicPaths.isEmpty());
        QVERIFY(story->youthPaths.isEmpty());
    }

    void pictureAndDescription_data()
    {
        QTest::addColumn<QJsonValue>("embedded");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("image"); // empty: none
        QTest::addColumn<QString>("description");

        const QString featuredUrl = siteUrl(u"/featured.jpg"_s);
        // Wraps one media entry the way WordPress embeds it, as the first element of a list under
        // wp:featuredmedia.
        const auto media = [](const QJsonObject &first) {
            return QJsonObject { { u"wp:featuredmedia"_s, QJsonArray { first } } };
        };
        // The spaces in the alternative text are there to show that a description is taken over
        // untrimmed.
        const QJsonObject featured { { u"source_url"_s, featuredUrl }, { u"alt_text"_s, u" Titelbild "_s } };
        // The first img has no source. Neither its missing address nor its text "ohne Quelle" may
        // be used, so the second one supplies both.
        const QString img
            = withHosts(u"<img alt=\"ohne Quelle\"><img src=\"https://{site}/img.jpg\" alt=\"Im Text\">"_s);
        const QString player
            = withHosts(u"<div class=\"qf-album-player\" data-qf-cover=\"https://{site}/cover.jpg\"></div>"_s);
        const QString imgUrl = siteUrl(u"/img.jpg"_s);
        const QString coverUrl = siteUrl(u"/cover.jpg"_s);
        // Both lambdas work on copies, so the complete media entry stays available to the other
        // rows.
        const auto without = [&featured](const QString &key) {
            QJsonObject changed = featured;
            changed.remove(key);
            return changed;
        };
        const auto with = [&featured](const QString &key, const QJsonValue &value) {
            QJsonObject changed = featured;
            changed.insert(key, value);
            return changed;
        };

        // Sets out the order of choice with all three sources present: the featured picture, then
        // an img in the content, then the album player's cover.
        QTest::addRow("featured first") << QJsonValue(media(featured)) << img + player << featuredUrl
                                        << u" Titelbild "_s;
        // Address and description are chosen separately. The foreign address sends the picture to
        // the img, but the description still comes from the featured entry.
        QTest::addRow("foreign featured gives way to img")
            << QJsonValue(media(with(u"source_url"_s, u"https://example.org/f.jpg"_s))) << img + player << imgUrl
            << u" Titelbild "_s;
        QTest::addRow("featured without url")
            << QJsonValue(media(without(u"source_url"_s))) << img << imgUrl << u" Titelbild "_s;
        // An empty alternative text is an answer and is kept. Null or a missing member, as in the
        // next two rows, is none and passes the question on to the img.
        QTest::addRow("empty featured alt text stays empty")
            << QJsonValue(media(with(u"alt_text"_s, u""_s))) << img << featuredUrl << QString();
        QTest::addRow("null featured alt text asks the img")
            << QJsonValue(media(with(u"alt_text"_s, QJsonValue()))) << img << featuredUrl << u"Im Text"_s;
        QTest::addRow("missing featured alt text asks the img")
            << QJsonValue(media(without(u"alt_text"_s))) << img << featuredUrl << u"Im Text"_s;
        // A value of the wrong type gives an empty description and does not fall back to the img,
        // in contrast to null.
        QTest::addRow("featured alt text not text")
            << QJsonValue(media(with(u"alt_text"_s, 5))) << img << featuredUrl << QString();
        QTest::addRow("no featured media") << QJsonValue() << img + player << imgUrl << u"Im Text"_s;
        QTest::addRow("empty media list")
            << QJsonValue(QJsonObject { { u"wp:featuredmedia"_s, QJsonArray {} } }) << img << imgUrl << u"Im Text"_s;
        QTest::addRow("media list of no object")
            << QJsonValue(QJsonObject { { u"wp:featuredmedia"_s, QJsonArray { featuredUrl } } }) << img << imgUrl
            << u"Im Text"_s;
        QTest::addRow("media not a list")
            << QJsonValue(QJsonObject { { u"wp:featuredmedia"_s, featured } }) << img << imgUrl << u"Im Text"_s;
        // Unlike links to books and audio, an img source is not resolved against the article, so a
        // relative one gives no picture. Its alternative text still counts.
        QTest::addRow("relative img source gives no picture")
            << QJsonValue() << u"<img src=\"bild.jpg\" alt=\"relativ\">"_s << QString() << u"relativ"_s;
        // The foreign img is passed over for the picture, which then comes from the cover, but it
        // still provides the description.
        QTest::addRow("cover after a foreign img")
            << QJsonValue() << u"<img src=\"https://example.org/x.jpg\" alt=\"fremd\">"_s + player << coverUrl
            << u"fremd"_s;
        QTest::addRow("cover alone") << QJsonValue() << player << coverUrl << QString();
        QTest::addRow("img without alt") << QJsonValue() << withHosts(u"<img src=\"https://{site}/img.jpg\">"_s)
                                         << imgUrl << QString();
        QTest::addRow("alt text taken unchanged")
            << QJsonValue() << withHosts(u"<img src=\"https://{site}/img.jpg\" alt=\" a&amp;b \">"_s) << imgUrl
            << u" a&b "_s;
        // Both kinds of smiley are recognised by their class and skipped, although their addresses
        // would be acceptable and they come first.
        QTest::addRow("smileys are no picture")
            << QJsonValue()
            << withHosts(u"<p>Hallo <img src=\"https://{site}/wp-includes/images/smilies/simple-smile.png\" "
                         "alt=\":)\" class=\"wp-smiley\"> und <img class=\"emoji\" alt=\"\U0001F600\" "
                         "src=\"https://{site}/emoji/1f600.svg\"></p><img src=\"https://{site}/img.jpg\" alt=\"Im Text\">"_s)
            << imgUrl << u"Im Text"_s;
        // The smiley's alternative text is skipped with it, so the description is empty and not
        // ":)".
        QTest::addRow("a smiley alone leaves the cover")
            << QJsonValue()
            << withHosts(u"<img src=\"https://{site}/smile.png\" alt=\":)\" class=\"wp-smiley\">"_s) + player
            << coverUrl << QString();
        QTest::addRow("nothing") << QJsonValue() << u"<p>Text</p>"_s << QString() << QString();
    }

    void pictureAndDescription()
    {
        QFETCH(QJsonValue, embedded);
        QFETCH(QString, content);
        QFETCH(QString, image);
        QFETCH(QString, description);
        QJsonObject changed = post(content);
        // A null column means that the post gets no _embedded member at all.
        if (!embedded.isNull())
            changed.insert(u"_embedded"_s, embedded);
        const std::optional<CatalogStory> story = storyOf(changed);
        QVERIFY(story);
        QCOMPARE(story->image ? story->image->toString() : QString(), image);
        QCOMPARE(story->imageDescription, description);
    }

    void epubLink_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("epub"); // empty: none

        QTest::addRow("relative link") << u"<a href=\"buch.epub\">Buch</a>"_s << siteUrl(article + u"buch.epub"_s);
        // The extension is compared without regard to case, and the address keeps its capitals.
        QTest::addRow("extension in capitals")
            << withHosts(u"<a href=\"https://{downloads}/B.EPUB\">x</a>"_s) << downloadsUrl(u"/B.EPUB"_s);
        // The extension is looked for at the end of the path, so a query may follow. A later row
        // has it in the query alone, which does not count.
        QTest::addRow("query after the path") << u"<a href=\"/b.epub?v=2\">x</a>"_s << siteUrl(u"/b.epub?v=2"_s);
        // The first link is on a foreign host and the second ends in .html, so the third is taken:
        // one step up from the article's folder gives /geschichten/c.epub. The fourth would also
        // do but comes too late.
        QTest::addRow("first acceptable of several")
            << u"<a href=\"https://example.org/a.epub\">x</a><a href=\"b.epub.html\">y</a>"
               "<a href=\"../c.epub\">z</a><a href=\"d.epub\">w</a>"_s
            << siteUrl(u"/geschichten/c.epub"_s);
        QTest::addRow("extension only in the query") << u"<a href=\"buch?f=x.epub\">x</a>"_s << QString();
        QTest::addRow("no link") << u"<p>buch.epub</p>"_s << QString();
    }

    void epubLink()
    {
        QFETCH(QString, content);
        QFETCH(QString, epub);
        const std::optional<CatalogStory> story = storyOf(post(content));
        QVERIFY(story);
        QCOMPARE(story->epub ? story->epub->toString() : QString(), epub);
    }

    void audioFiles_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("items");

        // Puts the article's address in front of a whole expected line, not just a file name, so
        // the text after the bar travels along.
        const auto at = [](const QString &file) { return siteUrl(article + file); };
        QTest::addRow("link with text") << u"<a href=\"a.mp3\"> Kapitel <b>1</b> </a>"_s
                                        << QStringList { at(u"a.mp3 | Kapitel 1 | - | "_s) };
        QTest::addRow("relative link in capitals resolved")
            << u"<a href=\"../Audio/A.MP3\">A</a>"_s
            << QStringList { siteUrl(u"/geschichten/Audio/A.MP3 | A | - | "_s) };
        // An image or a blank inside the link is no title. The item is still listed, with its
        // title missing instead of empty.
        QTest::addRow("link without text has no title")
            << u"<a href=\"a.mp3\"><img src=x></a><a href=b.mp3> </a>"_s
            << QStringList { at(u"a.mp3 | - | - | "_s), at(u"b.mp3 | - | - | "_s) };
        // Four reasons to ignore a link: a foreign host, an extension that merely contains .mp3,
        // another file type, and an anchor with a name but no address.
        QTest::addRow("links elsewhere ignored")
            << u"<a href=\"https://example.org/a.mp3\">x</a><a href=\"a.mp3.html\">y</a><a href=\"a.mp4\">z</a>"
               "<a name=\"a.mp3\">w</a>"_s
            << QStringList {};
        // Both addresses resolve to the same file, so there is one item, with the title met first.
        QTest::addRow("same file twice, first title wins")
            << u"<a href=\"a.mp3\">Erster</a><a href=\"./a.mp3\">Zweiter</a>"_s
            << QStringList { at(u"a.mp3 | Erster | - | "_s) };
        QTest::addRow("query after the path")
            << u"<a href=\"a.mp3?download=1\">A</a>"_s << QStringList { at(u"a.mp3?download=1 | A | - | "_s) };
        // An audio element says what it is, so its source needs no extension; a link has nothing
        // but its extension to go by.
        QTest::addRow("audio source needs no extension") << u"<audio src=\"stream?id=3\" aria-label=\"Live\"></audio>"_s
                                                         << QStringList { at(u"stream?id=3 | Live | - | "_s) };
        QTest::addRow("aria-label before title") << u"<audio src=a.mp3 title=Titel aria-label=Label></audio>"_s
                                                 << QStringList { at(u"a.mp3 | Label | - | "_s) };
        QTest::addRow("title attribute") << u"<audio src=a.mp3 title=Titel></audio>"_s
                                         << QStringList { at(u"a.mp3 | Titel | - | "_s) };
        QTest::addRow("audio without label")
            << u"<audio src=a.mp3></audio>"_s << QStringList { at(u"a.mp3 | - | - | "_s) };
        // Passed over in turn are the element's own foreign source, a plain http one and a source
        // without an address. The first acceptable one is b.ogg, and c.mp3 is not listed as a
        // second item.
        QTest::addRow("first acceptable source")
            << u"<audio src=\"https://example.org/x.mp3\"><source src=\"http://x/y.mp3\"><source>"
               "<source src=\"b.ogg\"><source src=\"c.mp3\"></audio>"_s
            << QStringList { at(u"b.ogg | - | - | "_s) };
        QTest::addRow("own source before children")
            << u"<audio src=a.mp3><source src=b.mp3></audio>"_s << QStringList { at(u"a.mp3 | - | - | "_s) };
        QTest::addRow("audio without acceptable source ignored")
            << u"<audio src=\"https://example.org/x.mp3\"><source src=\"\"></audio><audio></audio>"_s << QStringList {};
        // The file a.mp3 first appears in an audio element without a label. The later link neither
        // moves it nor gives it the title A.
        QTest::addRow("order of first appearance")
            << u"<a href=b.mp3>B</a><audio src=a.mp3></audio><a href=a.mp3>A</a><a href=c.mp3>C</a>"_s
            << QStringList { at(u"b.mp3 | B | - | "_s), at(u"a.mp3 | - | - | "_s), at(u"c.mp3 | C | - | "_s) };
        // The player's audio is the file already listed from the link. The item keeps its place
        // and title and gains the length and tracks of the player.
        QTest::addRow("link then album player with the same file")
            << u"<a href=\"album.mp3\">Das Album</a><div class=\"qf-album-player\" data-qf-duration-ms=\"300000\">"
               "<audio src=\"album.mp3\" aria-label=\"Player\"></audio><ol><li data-qf-track-ms=\"0\">Eins</li>"
               "<li data-qf-track-ms=\"120000\">Zwei</li></ol></div>"_s
            << QStringList { at(u"album.mp3 | Das Album | 300000 | 0 Eins, 120000 Zwei"_s) };
        // The first audio inside the player has a foreign address and gives no item. Tracks and
        // length are then dropped and not passed on to the second audio, which they may not
        // describe.
        QTest::addRow("only the player's first audio gets the tracks")
            << u"<audio src=before.mp3></audio><div class=qf-album-player data-qf-duration-ms=5000>"
               "<audio src=\"https://example.org/x.mp3\"></audio><audio src=second.mp3></audio>"
               "<span data-qf-track-ms=1>T</span></div>"_s
            << QStringList { at(u"before.mp3 | - | - | "_s), at(u"second.mp3 | - | - | "_s) };
        // Both files are listed, but length and tracks are read from the first player in the
        // content alone.
        QTest::addRow("only the first player counts")
            << u"<div class=qf-album-player data-qf-duration-ms=5000><audio src=one.mp3></audio>"
               "<i data-qf-track-ms=1>Eins</i></div><div class=qf-album-player data-qf-duration-ms=9000>"
               "<audio src=two.mp3></audio><i data-qf-track-ms=2>Zwei</i></div>"_s
            << QStringList { at(u"one.mp3 | - | 5000 | 1 Eins"_s), at(u"two.mp3 | - | - | "_s) };
        QTest::addRow("player audio without tracks still gets the length")
            << u"<div class=qf-album-player data-qf-duration-ms=5000><audio src=one.mp3></audio></div>"_s
            << QStringList { at(u"one.mp3 | - | 5000 | "_s) };
        // WordPress adds a parameter named _ to number its players. It is removed, so source and
        // fallback link name one file, and the fallback's text, which is just the address, is not
        // used as a title.
        QTest::addRow("WordPress audio shortcode: one file, without the player's number")
            << withHosts(u"<audio class=\"wp-audio-shortcode\" id=\"audio-12-1\" preload=\"none\" controls>"
                         "<source type=\"audio/mpeg\" src=\"https://{site}/wp-content/uploads/song.mp3?_=1\" />"
                         "<a href=\"https://{site}/wp-content/uploads/song.mp3\">"
                         "https://{site}/wp-content/uploads/song.mp3</a></audio>"_s)
            << QStringList { siteUrl(u"/wp-content/uploads/song.mp3 | - | - | "_s) };
        // The numbers 7 and 2 differ, yet both addresses shrink to a.mp3 and count as the same
        // file.
        QTest::addRow("player numbers of two renderings name one file")
            << u"<a href=\"a.mp3?_=7\">A</a><audio src=\"a.mp3?_=2\"></audio>"_s
            << QStringList { at(u"a.mp3 | A | - | "_s) };
        // Names that merely contain an underscore and a value equal to it stay, in their original
        // order.
        QTest::addRow("only the parameter named _ goes")
            << u"<audio src=\"a.mp3?v=2&amp;_=3&amp;__=4&amp;_x=5&amp;y=_\"></audio>"_s
            << QStringList { at(u"a.mp3?v=2&__=4&_x=5&y=_ | - | - | "_s) };
        // The link inside the audio offers the same recording in another format, so it is not a
        // separate item even though the address differs. The link behind the element is.
        QTest::addRow("fallback link is the audio's own file")
            << u"<audio src=\"a.ogg\" title=\"Lied\"><a href=\"a.mp3\">a.mp3</a></audio><a href=\"b.mp3\">B</a>"_s
            << QStringList { at(u"a.ogg | Lied | - | "_s), at(u"b.mp3 | B | - | "_s) };
        // With no item for the audio element itself, the link inside is the one way to the file
        // and is kept.
        QTest::addRow("link inside an audio without an acceptable source stands alone")
            << u"<audio src=\"https://example.org/x.mp3\"><a href=\"a.mp3\">A</a></audio>"_s
            << QStringList { at(u"a.mp3 | A | - | "_s) };
    }

    // The title an audio element gives its file; "-" for none.
    void audioElementTitles_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("title");

        // Contains a reference, nested markup and white space at both ends, so the first row also
        // checks how a caption is cleaned up.
        const QString caption = u"<figcaption class=\"wp-element-caption\"> Stadt &amp; Fluss <em>(Titelsong)</em>"
                                "\n</figcaption>"_s;
        QTest::addRow("block editor caption") << u"<figure class=\"wp-block-audio\"><audio controls src=\"a.mp3\">"
                                                 "</audio>"_s + caption + u"</figure>"_s
                                              << u"Stadt & Fluss (Titelsong)"_s;
        // The caption may stand in front of the audio, and the audio may lie deeper inside the
        // figure.
        QTest::addRow("caption before the audio") << u"<figure><figcaption>Vorn</figcaption><div><audio src=a.mp3>"
                                                     "</audio></div></figure>"_s
                                                  << u"Vorn"_s;
        // Attributes of the audio element itself come before the caption, the label as well as the
        // title in the next row.
        QTest::addRow("aria-label wins") << u"<figure><audio src=a.mp3 aria-label=Label></audio>"_s + caption
                + u"</figure>"_s
                                         << u"Label"_s;
        QTest::addRow("title attribute wins") << u"<figure><audio src=a.mp3 title=Titel></audio>"_s + caption
                + u"</figure>"_s
                                              << u"Titel"_s;
        // A caption without visible text gives no title instead of an empty one.
        QTest::addRow("empty caption") << u"<figure><audio src=a.mp3></audio><figcaption> <b></b>&nbsp;</figcaption>"
                                          "</figure>"_s
                                       << u"-"_s;
        QTest::addRow("figure without caption") << u"<figure><audio src=a.mp3></audio></figure>"_s << u"-"_s;
        QTest::addRow("caption outside a figure")
            << u"<div><audio src=a.mp3></audio><figcaption>Lose</figcaption></div>"_s << u"-"_s;
        // The figure has to enclose the audio; a neighbouring one describes something else.
        QTest::addRow("caption of a figure beside the audio")
            << u"<audio src=a.mp3></audio><figure><img src=x.jpg><figcaption>Bild</figcaption></figure>"_s << u"-"_s;
        QTest::addRow("nested figures: the inner figure's caption")
            << u"<figure><figure><audio src=a.mp3></audio><figcaption>Innen</figcaption></figure>"
               "<figcaption>Außen</figcaption></figure>"_s
            << u"Innen"_s;
        // The search stops at the nearest figure around the audio, even when that one has no
        // caption to offer.
        QTest::addRow("nested figures: an inner figure without caption lends none from outside")
            << u"<figure><figure><audio src=a.mp3></audio></figure><figcaption>Außen</figcaption></figure>"_s
            << u"-"_s;
        // The inner figure's caption comes first in the document but belongs to the picture.
        // Captions inside nested figures are skipped, and the outer figure's own is used.
        QTest::addRow("nested figures: a picture's caption inside is not the audio's")
            << u"<figure><audio src=a.mp3></audio><figure><img src=x.jpg><figcaption>Bild</figcaption></figure>"
               "<figcaption>Lied</figcaption></figure>"_s
            << u"Lied"_s;
        // Captions serve audio elements alone; a link is named by its own text.
        QTest::addRow("a link keeps its text") << u"<figure><a href=a.mp3>Link</a><figcaption>Unterschrift"
                                                  "</figcaption></figure>"_s
                                               << u"Link"_s;
    }

    void audioElementTitles()
    {
        QFETCH(QString, content);
        QFETCH(QString, title);
        const std::optional<CatalogStory> story = storyOf(post(content));
        QVERIFY(story);
        // Guards the call of first below, and also shows that the figure around the audio adds no
        // second item.
        QCOMPARE(story->audio.size(), 1);
        QCOMPARE(story->audio.first().title.value_or(u"-"_s), title);
    }

    void audioTitleFallback_data()
    {
        QTest::addColumn<AudioItem>("item");
        QTest::addColumn<QString>("title");

        // The members are length, title, tracks and address, in that order. The short host is no
        // obstacle, as audioTitle picks a name and does not judge the address.
        const auto file = [](const char *address, std::optional<QString> title = std::nullopt) {
            return AudioItem { std::nullopt, std::move(title), {}, QUrl(QString::fromLatin1(address)) };
        };
        QTest::addRow("own title, trimmed") << file("https://h/a.mp3", u" Lied \n"_s) << u"Lied"_s;
        // A title of nothing but white space is treated like a missing one, so the file name takes
        // over.
        QTest::addRow("blank title counts as none") << file("https://h/Lied.mp3", u" \u00A0"_s) << u"Lied"_s;
        QTest::addRow("file name without extension")
            << file("https://h/wp-content/uploads/quillfen-stadt-und-fluss.mp3") << u"quillfen-stadt-und-fluss"_s;
        // The extension is removed whatever its case, and the remaining name is decoded as UTF-8.
        QTest::addRow("percent-decoded") << file("https://h/Stadt%20%26%20Fluss%20%C3%BCber.MP3")
                                         << u"Stadt & Fluss über"_s;
        QTest::addRow("other audio extensions") << file("https://h/a/Folge.ogg") << u"Folge"_s;
        // One extension is removed and no more, so the inner .mp3 stays part of the name.
        QTest::addRow("only the last extension") << file("https://h/b.mp3.mp3") << u"b.mp3"_s;
        QTest::addRow("query and fragment play no part") << file("https://h/a/Teil.m4a?v=2#t=5") << u"Teil"_s;
        QTest::addRow("no extension") << file("https://h/stream") << u"stream"_s;
        // The last dot is followed by a space and words, which do not look like an extension;
        // cutting there would leave just "Kapitel 1".
        QTest::addRow("a dot inside a sentence is no extension")
            << file("https://h/Kapitel%201.%20Der%20Anfang") << u"Kapitel 1. Der Anfang"_s;
        // The path has to be split at its slashes before decoding. Done the other way round, the
        // decoded slash would cut the name to B.
        QTest::addRow("an encoded slash stays inside the name") << file("https://h/A%2FB.mp3") << u"A/B"_s;
        // There is no file name after the last slash, so the result is empty. The folder name
        // audio is not used in its place.
        QTest::addRow("path ending in a slash") << file("https://h/audio/") << QString();
        QTest::addRow("a name that is only an extension") << file("https://h/.mp3") << QString();
    }

    void audioTitleFallback()
    {
        QFETCH(AudioItem, item);
        QFETCH(QString, title);
        QCOMPARE(audioTitle(item), title);
    }

    void audioFiles()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, items);
        const std::optional<CatalogStory> story = storyOf(post(content));
        QVERIFY(story);
        QCOMPARE(describe(story->audio), items);

        // readAudio on its own gives the same list.
        const html::Document fragment = html::parseFragment(content);
        // Runs the function without the JSON around it. The third argument is the first album
        // player, or null for the many rows that have none.
        const QList<AudioItem> direct
            = readAudio(*fragment.root(), QUrl(siteUrl(article)), firstOf(fragment, u".qf-album-player"));
        QCOMPARE(describe(direct), items);
    }

    void trackList_data()
    {
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("expected");

        // Attributes and tracks vary from row to row; the audio element in between is fixed.
        const auto player = [](const QString &duration, const QString &tracks) {
            return u"<div class=qf-album-player "_s + duration + u"><audio src=a.mp3></audio>"_s + tracks + u"</div>"_s;
        };
        // The starts are deliberately out of order, 0, 180 and 90, so the rows show the sorting as
        // well.
        const QString mixed = u"<li data-qf-track-ms=0>Anfang</li><li data-qf-track-ms=180>Ende</li>"
                              "<li data-qf-track-ms=90>Mitte</li>"_s;
        QTest::addRow("sorted by start") << player(u"data-qf-duration-ms=1000"_s, mixed)
                                         << u"a.mp3 | - | 1000 | 0 Anfang, 90 Mitte, 180 Ende"_s;
        // Ende starts at 180, exactly at the length, and is dropped together with the one at 999;
        // a track has to start before the end.
        QTest::addRow("at or after the length dropped")
            << player(u"data-qf-duration-ms=180"_s, mixed + u"<li data-qf-track-ms=999>Danach</li>"_s)
            << u"a.mp3 | - | 180 | 0 Anfang, 90 Mitte"_s;
        // A length of zero says nothing usable. It becomes no length, and then no track is dropped
        // for lying behind it.
        QTest::addRow("length zero: no length, nothing dropped")
            << player(u"data-qf-duration-ms=0"_s, mixed) << u"a.mp3 | - | - | 0 Anfang, 90 Mitte, 180 Ende"_s;
        QTest::addRow("negative length") << player(u"data-qf-duration-ms=-5"_s, mixed)
                                         << u"a.mp3 | - | - | 0 Anfang, 90 Mitte, 180 Ende"_s;
        QTest::addRow("length not a number")
            << player(u"data-qf-duration-ms=\"3 min\""_s, mixed) << u"a.mp3 | - | - | 0 Anfang, 90 Mitte, 180 Ende"_s;
        QTest::addRow("no length attribute") << player({}, mixed) << u"a.mp3 | - | - | 0 Anfang, 90 Mitte, 180 Ende"_s;
        // Attribute numbers follow the rules of parseWholeNumber, with a plus sign and white space
        // around them allowed.
        QTest::addRow("sign and white space")
            << player(u"data-qf-duration-ms=\" +200 \""_s, u"<b data-qf-track-ms=\" +10\t\">A</b>"_s)
            << u"a.mp3 | - | 200 | 10 A"_s;
        QTest::addRow("negative start dropped")
            << player({}, u"<b data-qf-track-ms=-1>Vorher</b>"_s) << u"a.mp3 | - | - | "_s;
        QTest::addRow("empty title dropped")
            << player({}, u"<b data-qf-track-ms=5> <i></i>\u00A0</b>"_s) << u"a.mp3 | - | - | "_s;
        // A time such as 1:30 and an attribute without a value are no whole numbers. Those two
        // elements are skipped, and the third is still read.
        QTest::addRow("start not a number skipped")
            << player({}, u"<b data-qf-track-ms=\"1:30\">A</b><b data-qf-track-ms>B</b><b data-qf-track-ms=7>C</b>"_s)
            << u"a.mp3 | - | - | 7 C"_s;
        // The value 05 reads as 5, so three tracks share a start and have to keep their order in
        // the document.
        QTest::addRow("equal starts keep document order")
            << player({},
                   u"<b data-qf-track-ms=5>Zweiter</b><b data-qf-track-ms=0>Erster</b>"
                   "<b data-qf-track-ms=5>Dritter</b><b data-qf-track-ms=05>Vierter</b>"_s)
            << u"a.mp3 | - | - | 0 Erster, 5 Zweiter, 5 Dritter, 5 Vierter"_s;
        // Long enough that an unstable sort would mix up the equal starts.
        QString many;
        QStringList byStart;
        // Collects the expected order: for each start the titles in document order. The expression
        // (i * 7) % 5 is 0 for i = 0, 5, 10 and so on, which gives "0 T0, 0 T5, 0 T10", with eight
        // titles for each of the five starts.
        for (int start = 0; start < 5; ++start) {
            for (int i = 0; i < 40; ++i) {
                if ((i * 7) % 5 == start)
                    byStart.append(QString::number(start * 10) + u" T"_s + QString::number(i));
            }
        }
        // Uses the same expression times ten as the start, so T0 gets 0, T1 gets 20, T2 gets 40,
        // T3 gets 10 and T4 gets 30, and neighbours in the document are spread across the sorted
        // list.
        for (int i = 0; i < 40; ++i)
            many += u"<b data-qf-track-ms=%1>T%2</b>"_s.arg((i * 7) % 5 * 10).arg(i);
        QTest::addRow("many equal starts keep document order")
            << player({}, many) << u"a.mp3 | - | - | "_s + byStart.join(u", "_s);
        // The white space at both ends goes, while the no-break space between Das and Lied stays.
        QTest::addRow("title trimmed, markup dropped")
            << player({}, u"<li data-qf-track-ms=0>\n  <span>01.</span> Das&nbsp;Lied \u00A0</li>"_s)
            << u"a.mp3 | - | - | 0 01. Das\u00A0Lied"_s;
        // The outer element's text includes that of the inner one, so both tracks carry the title
        // Innen, with their own starts.
        QTest::addRow("nested track elements each count")
            << player({}, u"<ol data-qf-track-ms=0><li data-qf-track-ms=4>Innen</li></ol>"_s)
            << u"a.mp3 | - | - | 0 Innen, 4 Innen"_s;
    }

    void trackList()
    {
        QFETCH(QString, player);
        QFETCH(QString, expected);
        // The player's own attribute is not one of its tracks.
        const html::Document fragment = html::parseFragment(
            player.replace(u"<div class=qf-album-player "_s, u"<div class=qf-album-player data-qf-track-ms=1 "_s));
        // The added attribute has the value 1. If the player itself were counted, a track starting
        // at 1 with the text of the whole player would show up in each result.
        const html::Element *element = firstOf(fragment, u".qf-album-player");
        QVERIFY(element != nullptr);
        // The relative address is enough here, since withTracklist passes it on without resolving
        // it.
        const AudioItem plain { std::nullopt, std::nullopt, {}, QUrl(u"a.mp3"_s) };
        QCOMPARE(describe(withTracklist(plain, *element)), expected);

        // Starts out with a track of its own. The comparison at the end shows that the player's
        // tracks replace the old ones and are not added to them, while title and address are kept.
        const AudioItem titled { std::nullopt, u"Album"_s, { { 3, u"alt"_s } }, QUrl(u"a.mp3"_s) };
        const AudioItem withTracks = withTracklist(titled, *element);
        QCOMPARE(withTracks.title, u"Album"_s);
        QCOMPARE(withTracks.url, titled.url);
        QCOMPARE(withTracks.tracks, withTracklist(plain, *element).tracks);
    }

    void sectionsOfAStory_data()
    {
        QTest::addColumn<QJsonArray>("categories");
        // The numbers are 0 for music, 1 for audio, 2 for literature and 3 for youth.
        QTest::addColumn<QList<int>>("sections"); // indexes of CatalogSection
        QTest::addColumn<QStringList>("musicPaths");
        QTest::addColumn<QStringList>("youthPaths");

        QTest::addRow("literature") << QJsonArray { 3 } << QList<int> { 2 } << QStringList {} << QStringList {};
        QTest::addRow("audio tree alone") << QJsonArray { 20 } << QList<int> { 1 } << QStringList {} << QStringList {};
        // The story has an audio category too, but youth takes it over, so it is not listed in
        // both.
        QTest::addRow("youth and audio: youth only")
            << QJsonArray { 20, 40 } << QList<int> { 3 } << QStringList {} << QStringList { u"40:Abenteuer"_s };
        QTest::addRow("music and literature")
            << QJsonArray { 3, 12 } << QList<int> { 0, 2 } << QStringList { u"12:Alben"_s } << QStringList {};
        // Being filed under the root is enough for the section, but it gives no music path; the
        // same case in youth gives an empty one.
        QTest::addRow("music root only") << QJsonArray { 1 } << QList<int> { 0 } << QStringList {} << QStringList {};
        // The story is in 10 and in its child 11. The path to 11 already passes through 10, so the
        // shorter path is left out.
        QTest::addRow("music subcategory and its child")
            << QJsonArray { 10, 11 } << QList<int> { 0 } << QStringList { u"10:Soundtracks/11:Film & Fernsehen"_s }
            << QStringList {};
        // The deeper category is met first here, so a parent has to be recognised as covered in
        // either order.
        QTest::addRow("child before its parent")
            << QJsonArray { 11, 1, 10 } << QList<int> { 0 } << QStringList { u"10:Soundtracks/11:Film & Fernsehen"_s }
            << QStringList {};
        // Separate branches are both kept, in the order in which the post names its categories,
        // not in that of the tree.
        QTest::addRow("two branches in category order")
            << QJsonArray { 12, 11 } << QList<int> { 0 }
            << QStringList { u"12:Alben"_s, u"10:Soundtracks/11:Film & Fernsehen"_s } << QStringList {};
        QTest::addRow("youth root only") << QJsonArray { 4 } << QList<int> { 3 } << QStringList {}
                                         << QStringList { QString() };
        // Repeated root entries are not merged: two mentions give two empty paths.
        QTest::addRow("youth root twice")
            << QJsonArray { 4, 4 } << QList<int> { 3 } << QStringList {} << QStringList { QString(), QString() };
        // Next to a real path the empty one of the root says nothing more and is dropped.
        QTest::addRow("youth root and subcategory") << QJsonArray { 4, 41 } << QList<int> { 3 } << QStringList {}
                                                    << QStringList { u"40:Abenteuer/41:Piraten"_s };
        // In contrast to music, a youth path that is the beginning of another one is kept.
        QTest::addRow("youth keeps every level") << QJsonArray { 41, 40 } << QList<int> { 3 } << QStringList {}
                                                 << QStringList { u"40:Abenteuer/41:Piraten"_s, u"40:Abenteuer"_s };
        QTest::addRow("unknown category")
            << QJsonArray { 99, 12345 } << QList<int> {} << QStringList {} << QStringList {};
        // A 3 written as text and 3.5 must not be taken for category 3, so the story ends up in no
        // section.
        QTest::addRow("ids that are no whole numbers") << QJsonArray { u"3"_s, 3.5, QJsonValue(), QJsonObject {} }
                                                       << QList<int> {} << QStringList {} << QStringList {};
        QTest::addRow("whole id written with a fraction")
            << QJsonArray { 3.0 } << QList<int> { 2 } << QStringList {} << QStringList {};
        // Categories from all four sections lead to three, because youth again takes the story
        // away from audio.
        QTest::addRow("every section") << QJsonArray { 11, 20, 3, 41 } << QList<int> { 0, 2, 3 }
                                       << QStringList { u"10:Soundtracks/11:Film & Fernsehen"_s }
                                       << QStringList { u"40:Abenteuer/41:Piraten"_s };
    }

    void sectionsOfAStory()
    {
        QFETCH(QJsonArray, categories);
        QFETCH(QList<int>, sections);
        QFETCH(QStringList, musicPaths);
        QFETCH(QStringList, youthPaths);
        const Catalog catalog = parse({ post({}, categories) });
        QList<int> filed;
        CatalogStoryRef story;
        for (const CatalogSection section : allCatalogSections) {
            const QList<CatalogStoryRef> &stories = catalog.stories(section);
            // The catalog holds one post, so a second entry would mean that it was filed twice in
            // the same section.
            QVERIFY(stories.size() <= 1);
            if (stories.isEmpty())
                continue;
            // Sections are visited in their fixed order, so the expected lists are written in
            // ascending order.
            filed.append(static_cast<int>(section));
            // One post, one story object in every section.
            QVERIFY(!story || story == stories.first());
            story = stories.first();
        }
        QCOMPARE(filed, sections);
        // Rows that expect no section have no story left to look at.
        if (story) {
            QCOMPARE(describe(story->musicPaths), musicPaths);
            QCOMPARE(describe(story->youthPaths), youthPaths);
        }
    }

    void storiesKeepThePostOrder()
    {
        QJsonArray posts;
        // The slug mitte occurs twice, once under music and once under literature, and neither
        // post follows the order of slugs or sections.
        for (const auto &[slug, categoryId] : QList<std::pair<QString, int>> {
                 { u"neu"_s, 3 }, { u"mitte"_s, 12 }, { u"alt"_s, 3 }, { u"mitte"_s, 3 } }) {
            QJsonObject entry = post({}, QJsonArray { categoryId });
            entry.insert(u"slug"_s, slug);
            posts.append(entry);
        }
        const Catalog catalog = parse(posts);
        // Posts are not de-duplicated: the same slug twice gives two stories.
        QCOMPARE(slugsOf(catalog.stories(CatalogSection::literature)), QStringList({ "neu", "alt", "mitte" }));
        QCOMPARE(slugsOf(catalog.stories(CatalogSection::music)), QStringList({ "mitte" }));
        // Equal slugs do not make the posts one: they give two separate objects, unlike one post
        // filed in two sections.
        QVERIFY(catalog.stories(CatalogSection::music).first() != catalog.stories(CatalogSection::literature).last());
    }

    void anyValueAnywhereNeverBreaksParsing()
    {
        // Two million characters, put in turn into each place that the list of members names.
        const QString huge = QString(2'000'000, u'x');
        const QList<QJsonValue> oddValues {
            QJsonValue(),
            QJsonValue(QJsonValue::Undefined),
            true,
            0,
            -1.5,
            1e300,
            u""_s,
            u"   "_s,
            u"<"_s,
            huge,
            QJsonArray {},
            QJsonArray { QJsonValue(), 3 },
            QJsonObject {},
            QJsonObject { { u"rendered"_s, 5 } },
            QJsonObject { { u"rendered"_s, QJsonArray { u"x"_s } } },
        };
        // Contains a link, a player with cover, length and track, and a picture, so that the other
        // replacements run with the reading of all these parts at work.
        const QString content = withHosts(
            u"<a href=\"a.mp3\">A</a><div class=qf-album-player data-qf-duration-ms=100 data-qf-cover=c.jpg>"
            "<audio src=a.mp3></audio><b data-qf-track-ms=1>T</b></div><img src=\"https://{site}/i.jpg\">"_s);
        QJsonObject full = post(content, QJsonArray { 11, 41, 20 });
        full.insert(u"_embedded"_s,
            QJsonObject { { u"wp:featuredmedia"_s,
                QJsonArray {
                    QJsonObject { { u"source_url"_s, siteUrl(u"/f.jpg"_s) }, { u"alt_text"_s, u"F"_s } } } } });
        // The empty path at the top replaces the whole post; the others go from the members down
        // to the parts of the embedded media.
        const QList<QList<QJsonValue>> members {
            {},
            { u"link"_s },
            { u"slug"_s },
            { u"title"_s },
            { u"title"_s, u"rendered"_s },
            { u"excerpt"_s },
            { u"excerpt"_s, u"rendered"_s },
            { u"content"_s },
            { u"content"_s, u"rendered"_s },
            { u"categories"_s },
            { u"categories"_s, 0 },
            { u"_embedded"_s },
            { u"_embedded"_s, u"wp:featuredmedia"_s },
            { u"_embedded"_s, u"wp:featuredmedia"_s, 0 },
            { u"_embedded"_s, u"wp:featuredmedia"_s, 0, u"source_url"_s },
            { u"_embedded"_s, u"wp:featuredmedia"_s, 0, u"alt_text"_s },
        };
        QJsonArray posts;
        for (const QList<QJsonValue> &member : members) {
            // Each of the 16 places gets each of the 15 values, one change per post, which makes
            // 240 posts in a single run.
            for (const QJsonValue &value : oddValues)
                posts.append(replaced(full, member, value));
        }
        const CatalogIndex index = catalogIndex(siteCategories());
        Catalog catalog;
        QVERIFY_THROWS_NO_EXCEPTION(catalog = parseCatalog(index, posts));
        verifyInvariants(catalog);
        // Only the changes to optional parts leave a story behind.
        QVERIFY(!catalog.stories(CatalogSection::youth).isEmpty());
        // Some posts have to be lost, namely those whose link, slug, title or categories became
        // unusable.
        QVERIFY(catalog.stories(CatalogSection::youth).size() < posts.size());
        // The post names an audio category, but its youth category stands beside it, and youth
        // takes precedence.
        QVERIFY(catalog.stories(CatalogSection::audio).isEmpty());

        // Categories of any shape give an index or the format error, nothing else.
        for (const QJsonValue &value : oddValues) {
            for (const QString &key : { u"id"_s, u"parent"_s, u"slug"_s, u"name"_s }) {
                QJsonArray categories = siteCategories();
                // The same member is replaced in all categories at once, so a bad slug or id takes
                // the section roots away while a bad name leaves the tree intact.
                for (qsizetype i = 0; i < categories.size(); ++i)
                    categories.replace(i, replaced(categories.at(i), { key }, value));
                try {
                    const CatalogIndex odd = catalogIndex(categories);
                    // If an index was built, however thin, a full post is parsed with it, so the
                    // paths from odd names and parents are checked too.
                    verifyInvariants(parseCatalog(odd, { full }));
                } catch (const FormatError &error) {
                    QVERIFY(error.message().startsWith(u"WordPress-Kategorie fehlt: "));
                }
            }
        }
    }

    void brokenMarkupInContent_data()
    {
        QTest::addColumn<QString>("content");
        // Counts what can still be found; the exact titles do not matter for markup this broken.
        QTest::addColumn<int>("audioItems");

        const auto repeated = [](const QString &piece, int count) {
            QString text;
            for (int i = 0; i < count; ++i)
                text += piece;
            return text;
        };
        // The two tags repeated 200 times give 400 nested elements, which is still within the
        // limit tested further up.
        QTest::addRow("deep nesting") << repeated(u"<div><span>"_s, 200) + u"<a href=a.mp3>A</a>"_s << 1;
        // The thousand links name the same file, so one item is left.
        QTest::addRow("misnested formatting") << repeated(u"<b><i><a href=a.mp3>x</b></i>"_s, 1000) << 1;
        // The last tag is never finished and is lost at the end of the text, but link and audio,
        // though unclosed, are both found.
        QTest::addRow("unclosed tags everywhere")
            << u"<a href=a.mp3><audio src=b.mp3><div class=qf-album-player"_s << 2;
        QTest::addRow("stray end tags") << u"</audio></a></div><a href=a.mp3>A</a></p>"_s << 1;
        // The links stand where a table allows none. The parser moves the first one out of the
        // table, and both files are still found.
        QTest::addRow("table soup") << u"<table><a href=a.mp3>A<tr><td><a href=b.mp3>B</table>"_s << 2;
        // The NUL stands inside the text of the link; the literal keeps its full length, so the
        // closing tag behind it is parsed as well.
        QTest::addRow("nul characters") << u"<a href=a.mp3>A\u0000</a>"_s << 1;
        // gumbo fails an assertion here; the content counts as empty and the story stays.
        QTest::addRow("markup the parser gives up on")
            << u"<a href=a.mp3>A</a><table><math><td><mi><select></table>"_s << 0;
    }

    void brokenMarkupInContent()
    {
        QFETCH(QString, content);
        QFETCH(int, audioItems);
        const std::optional<CatalogStory> story = storyOf(post(content));
        QVERIFY(story);
        QCOMPARE(story->audio.size(), audioItems);
        // The story above was a copy of one entry; this parses the post again to check the
        // complete catalog against the general rules.
        verifyInvariants(parse({ post(content) }));
    }
};

// Nothing here needs a window or the GUI, so the main function without GUI support is enough.
QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
