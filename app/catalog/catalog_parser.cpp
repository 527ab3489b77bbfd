#include "catalog_parser.h"

#include "catalog_json.h"
#include "html_document.h"
#include "quillfen_url.h"
#include "text_input.h"

#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Real posts hold a few ten thousand characters of markup; one that is far longer is skipped
// before anything parses it.
constexpr qsizetype maxPostContentLength = qsizetype(8) << 20;

// Made once; every post's content is queried with the same ones.
struct Selectors
{
    html::Selector audioOrLink { u"audio, a[href]" };
    html::Selector link { u"a[href]" };
    html::Selector audio { u"audio" };
    html::Selector source { u"source[src]" };
    html::Selector image { u"img[src]" };
    html::Selector smiley { u"img.wp-smiley, img.emoji" };
    html::Selector player { u".qf-album-player" };
    html::Selector track { u"[data-qf-track-ms]" };
    html::Selector notSummary { u"a.more-link, .screen-reader-text" };
};

const Selectors &selectors()
{
    static const Selectors instance;
    return instance;
}

QJsonValue member(const QJsonValue &object, QLatin1StringView name)
{
    return object.isObject() ? object.toObject().value(name) : QJsonValue(QJsonValue::Undefined);
}

// The "rendered" text of a member such as "title"; none when either level is missing.
std::optional<QString> rendered(const QJsonObject &post, QLatin1StringView name)
{
    const QJsonValue text = member(post.value(name), QLatin1StringView("rendered"));
    if (!text.isString())
        return std::nullopt;
    return text.toString();
}

// Titles and excerpts lose white space at both ends, no-break spaces included.
QString trimmedPlainText(const QString &html)
{
    return html::plainText(html).trimmed();
}

// A word that is an absolute web address, maybe followed by the punctuation of its sentence,
// which it captures.
const QRegularExpression &addressWord()
{
    static const QRegularExpression pattern(
        QStringLiteral("^https?://[^\\s/?#.,;:!]\\S*?([.,;:!?]*)$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The text without its words that are bare web addresses: WordPress's automatic excerpt keeps
// the text of a paragraph that is only a link. The white space around a dropped address
// becomes one space; punctuation after it stays with the text before it.
QString withoutAddressWords(const QString &text)
{
    static const QRegularExpression tokens(QStringLiteral("\\s+|\\S+"));
    QString result;
    result.reserve(text.size());
    QString space; // white space since the last word kept
    bool collapse = false;
    for (const QRegularExpressionMatch &token : tokens.globalMatch(text)) {
        const QStringView piece = token.capturedView();
        if (piece.front().isSpace()) {
            space += piece;
            continue;
        }
        const QRegularExpressionMatch address = addressWord().match(piece);
        if (address.hasMatch()) {
            const QStringView punctuation = address.capturedView(1);
            if (!punctuation.isEmpty() && !result.isEmpty()) {
                result += punctuation;
                space.clear();
            }
            collapse = true;
            continue;
        }
        if (collapse && !result.isEmpty())
            result += u' ';
        else if (!collapse)
            result += space;
        result += piece;
        space.clear();
        collapse = false;
    }
    return result;
}

// The excerpt as plain text, without the theme's read-more link (an English "Continue
// reading" with the title) and without text meant for screen readers only.
QString summaryText(const QString &excerpt)
{
    const html::Document fragment = html::parseFragment(excerpt);
    for (html::Element *element : fragment.all(selectors().notSummary))
        element->remove();
    return withoutAddressWords(fragment.root()->textContent()).trimmed();
}

bool pathEndsWith(const QUrl &url, QLatin1StringView extension)
{
    return url.path(QUrl::FullyDecoded).endsWith(extension, Qt::CaseInsensitive);
}

// WordPress numbers the players of a rendered page in the query parameter "_" ("song.mp3?_=2"),
// so the number moves whenever newer posts with players are published; it names no other file.
QUrl withoutPlayerNumber(const QUrl &url)
{
    if (!url.hasQuery())
        return url;
    QStringList kept;
    bool dropped = false;
    for (const QString &item : url.query(QUrl::FullyEncoded).split(u'&')) {
        if (QUrl::fromPercentEncoding(item.section(u'=', 0, 0).toUtf8()) == u"_")
            dropped = true;
        else
            kept.append(item);
    }
    if (!dropped)
        return url;
    QUrl result = url;
    result.setQuery(kept.isEmpty() ? QString() : kept.join(u'&'));
    return result;
}

// An audio address of the story, or none when it is no label address.
std::optional<QUrl> audioUrl(const std::optional<QString> &value, const QUrl &article)
{
    const std::optional<QUrl> url = quillfenUrl(value, article);
    return url ? std::optional(withoutPlayerNumber(*url)) : std::nullopt;
}

// The audio element that holds `element`, or null.
const html::Element *enclosingAudio(const html::Element &element)
{
    for (const html::Element *parent = element.parentElement(); parent != nullptr; parent = parent->parentElement()) {
        if (parent->localName() == u"audio")
            return parent;
    }
    return nullptr;
}

// The caption of the figure nearest around `element`: the block editor's audio block keeps the
// title the author gave there. None when that figure has no caption or an empty one; a figure
// further out never lends its caption.
std::optional<QString> figureCaption(const html::Element &element)
{
    for (const html::Element *parent = element.parentElement(); parent != nullptr; parent = parent->parentElement()) {
        if (parent->localName() != u"figure")
            continue;
        for (const html::Element *child : parent->elementChildren()) {
            if (child->localName() != u"figcaption")
                continue;
            const QString caption = child->textContent().trimmed();
            return caption.isEmpty() ? std::nullopt : std::optional(caption);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// An audio element's own label, else its title attribute, else its figure's caption.
std::optional<QString> audioElementTitle(const html::Element &audio)
{
    if (std::optional<QString> label = audio.attribute(u"aria-label"))
        return label;
    if (std::optional<QString> title = audio.attribute(u"title"))
        return title;
    return figureCaption(audio);
}

std::optional<QJsonObject> featuredMedia(const QJsonObject &post)
{
    const QJsonValue media = member(post.value(QLatin1StringView("_embedded")), QLatin1StringView("wp:featuredmedia"));
    if (!media.isArray() || media.toArray().isEmpty() || !media.toArray().first().isObject())
        return std::nullopt;
    return media.toArray().first().toObject();
}

// The first picture of the content; WordPress's smileys and emoji, which it turns into
// pictures of their own, never stand for the story.
const html::Element *firstPicture(const html::Document &content)
{
    for (const html::Element *img : content.all(selectors().image)) {
        if (!selectors().smiley.matches(*img))
            return img;
    }
    return nullptr;
}

std::optional<QUrl> storyImage(
    const std::optional<QJsonObject> &featured, const html::Element *img, const html::Element *player)
{
    if (featured) {
        if (auto url = quillfenUrl(featured->value(QLatin1StringView("source_url"))))
            return url;
    }
    if (img != nullptr) {
        if (auto url = quillfenUrl(img->attribute(u"src")))
            return url;
    }
    if (player != nullptr)
        return quillfenUrl(player->attribute(u"data-qf-cover"));
    return std::nullopt;
}

QString imageDescription(const std::optional<QJsonObject> &featured, const html::Element *img)
{
    if (featured) {
        const QJsonValue alt = featured->value(QLatin1StringView("alt_text"));
        if (!alt.isUndefined() && !alt.isNull())
            return alt.isString() ? alt.toString() : QString();
    }
    return img != nullptr ? img->attribute(u"alt").value_or(QString()) : QString();
}

std::optional<QUrl> epubLink(const html::Node &content, const QUrl &article)
{
    for (const html::Element *link : content.all(selectors().link)) {
        std::optional<QUrl> url = quillfenUrl(link->attribute(u"href"), article);
        if (url && pathEndsWith(*url, QLatin1StringView(".epub")))
            return url;
    }
    return std::nullopt;
}

QList<qint64> categoryIds(const QJsonArray &categories)
{
    QList<qint64> ids;
    ids.reserve(categories.size());
    for (const QJsonValue value : categories) {
        if (const std::optional<qint64> id = wholeNumber(value))
            ids.append(*id);
    }
    return ids;
}

QList<CategoryPath> youthPaths(const CatalogIndex &index, const QList<qint64> &ids)
{
    QList<CategoryPath> paths;
    bool anyNonEmpty = false;
    for (const qint64 id : ids) {
        const auto found = index.youthPaths.constFind(id);
        if (found == index.youthPaths.cend())
            continue;
        paths.append(*found);
        anyNonEmpty = anyNonEmpty || !found->isEmpty();
    }
    if (anyNonEmpty)
        paths.removeIf([](const CategoryPath &path) { return path.isEmpty(); });
    return paths;
}

// Only the deepest category of each branch gives a path: an id that lies on the path of
// another of the post's categories is left out.
QList<CategoryPath> musicPaths(const CatalogIndex &index, const QList<qint64> &ids)
{
    QSet<qint64> onDeeperPath;
    for (const qint64 id : ids) {
        const CategoryPath path = index.musicPaths.value(id);
        for (const CategoryRef &ref : path) {
            if (ref.id != id)
                onDeeperPath.insert(ref.id);
        }
    }
    QList<CategoryPath> paths;
    for (const qint64 id : ids) {
        const auto found = index.musicPaths.constFind(id);
        if (found != index.musicPaths.cend() && !found->isEmpty() && !onDeeperPath.contains(id))
            paths.append(*found);
    }
    return paths;
}

struct Post
{
    CatalogStory story;
    QList<qint64> categoryIds;
};

std::optional<Post> readPost(const CatalogIndex &index, const QJsonObject &post)
{
    const std::optional<QUrl> article = quillfenUrl(post.value(QLatin1StringView("link")));
    const QJsonValue slug = post.value(QLatin1StringView("slug"));
    const QString title = trimmedPlainText(rendered(post, QLatin1StringView("title")).value_or(QString()));
    const QJsonValue categories = post.value(QLatin1StringView("categories"));
    if (!article || !slug.isString() || !isSlug(slug.toString()) || title.isEmpty() || !categories.isArray())
        return std::nullopt;
    const QString html = rendered(post, QLatin1StringView("content")).value_or(QString());
    if (html.size() > maxPostContentLength)
        return std::nullopt;
    const QList<qint64> ids = categoryIds(categories.toArray());

    // Markup beyond the parser's limits (nesting, attributes, work) is no usable post.
    const html::Document content = html::parseFragment(html);
    if (content.exceedsLimits())
        return std::nullopt;
    const std::optional<QJsonObject> featured = featuredMedia(post);
    const html::Element *img = firstPicture(content);
    const html::Element *player = content.first(selectors().player);

    CatalogStory story;
    story.article = *article;
    story.audio = readAudio(*content.root(), *article, player);
    story.epub = epubLink(*content.root(), *article);
    story.image = storyImage(featured, img, player);
    story.imageDescription = imageDescription(featured, img);
    story.musicPaths = musicPaths(index, ids);
    story.slug = slug.toString();
    story.summary = summaryText(rendered(post, QLatin1StringView("excerpt")).value_or(QString()));
    story.title = title;
    story.youthPaths = youthPaths(index, ids);
    return Post { std::move(story), ids };
}

} // namespace

Catalog parseCatalog(const CatalogIndex &index, const QJsonArray &posts)
{
    Catalog::Sections sections;
    for (const QJsonValue value : posts) {
        if (!value.isObject())
            continue;
        std::optional<Post> post = readPost(index, value.toObject());
        if (!post)
            continue;
        const QList<qint64> &ids = post->categoryIds;
        const bool isYouthStory = !post->story.youthPaths.isEmpty();
        const auto shared = std::make_shared<const CatalogStory>(std::move(post->story));
        for (const CatalogSection section : allCatalogSections) {
            const CategoryIdSet &sectionIds = index.section(section);
            const bool filed
                = std::any_of(ids.cbegin(), ids.cend(), [&](qint64 id) { return sectionIds.contains(id); });
            // A youth story is never listed among the audio stories.
            if (filed && !(section == CatalogSection::audio && isYouthStory))
                sections[static_cast<std::size_t>(section)].append(shared);
        }
    }
    return Catalog(std::move(sections));
}

QList<AudioItem> readAudio(const html::Node &content, const QUrl &article, const html::Element *player)
{
    const html::Element *playerAudio = player != nullptr ? player->first(selectors().audio) : nullptr;
    QList<AudioItem> items;
    QHash<QString, qsizetype> positions;
    // The position of the item under the item's URL, inserting it when the URL is new.
    const auto insert = [&](AudioItem item) {
        const QString key = audioFileKey(item.url);
        const auto found = positions.constFind(key);
        if (found != positions.cend())
            return *found;
        items.append(std::move(item));
        positions.insert(key, items.size() - 1);
        return items.size() - 1;
    };

    // Audio elements that gave an item: a link inside one is its fallback for browsers
    // without audio and names the same file, however its address is written.
    QSet<const html::Element *> playable;
    for (const html::Element *element : content.all(selectors().audioOrLink)) {
        if (element->localName() != u"audio") {
            if (playable.contains(enclosingAudio(*element)))
                continue;
            const std::optional<QUrl> url = audioUrl(element->attribute(u"href"), article);
            if (!url || !pathEndsWith(*url, QLatin1StringView(".mp3")))
                continue;
            const QString text = element->textContent().trimmed();
            insert({ std::nullopt, text.isEmpty() ? std::nullopt : std::optional(text), {}, *url });
            continue;
        }
        std::optional<QUrl> url = audioUrl(element->attribute(u"src"), article);
        if (!url) {
            for (const html::Element *source : element->all(selectors().source)) {
                url = audioUrl(source->attribute(u"src"), article);
                if (url)
                    break;
            }
        }
        if (!url)
            continue;
        playable.insert(element);
        const qsizetype position = insert({ std::nullopt, audioElementTitle(*element), {}, *url });
        if (element == playerAudio)
            items[position] = withTracklist(items[position], *player);
    }
    return items;
}

AudioItem withTracklist(const AudioItem &item, const html::Element &player)
{
    std::optional<qint64> durationMs;
    if (const std::optional<QString> duration = player.attribute(u"data-qf-duration-ms"))
        durationMs = parseWholeNumber(*duration);
    if (durationMs && *durationMs < 1)
        durationMs.reset();

    QList<Track> tracks;
    for (const html::Element *element : player.all(selectors().track)) {
        const QString title = element->textContent().trimmed();
        const std::optional<qint64> startMs
            = parseWholeNumber(element->attribute(u"data-qf-track-ms").value_or(QString()));
        if (title.isEmpty() || !startMs)
            continue;
        if (*startMs >= 0 && (!durationMs || *startMs < *durationMs))
            tracks.append({ *startMs, title });
    }
    // Tracks that start together keep the order of the markup.
    std::stable_sort(
        tracks.begin(), tracks.end(), [](const Track &a, const Track &b) { return a.startMs < b.startMs; });
    return { durationMs, item.title, tracks, item.url };
}
