/*
 * Builds the JSON of a small WordPress site and has a FakeSite serve it, so that tests run against
 * fixed answers. Categories and posts are made as JSON values, page() wraps an array of them as
 * one HTTP response, and servePages() registers a list of such responses under a collection's
 * path. serveCatalog() chains these steps for both collections. In the other direction, describe()
 * flattens a catalog into one line of text that a test can compare.
 */
#include "wordpress_fixture.h"

#include "build_settings.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUrlQuery>

namespace fixture {

QByteArray collectionPath(const QByteArray &endpoint)
{
    return "/wp-json/wp/v2/" + endpoint;
}

QJsonObject category(qint64 id, qint64 parent, const QString &slug, const QString &name)
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), name },
        { QStringLiteral("parent"), parent }, { QStringLiteral("slug"), slug } };
}

QJsonArray sectionCategories()
{
    return QJsonArray { category(1, 0, QStringLiteral("gratismusik"), QStringLiteral("Gratismusik")),
        category(2, 1, QStringLiteral("hoergeschichten"), QStringLiteral("Hörgeschichten")),
        category(3, 0, QStringLiteral("buecheramazon"), QStringLiteral("Bücher")),
        category(4, 0, QStringLiteral("kinder-jungendliche"), QStringLiteral("Jugend")),
        category(5, 4, QStringLiteral("maerchen"), QStringLiteral("Märchen")),
        category(6, 1, QStringLiteral("soundtracks"), QStringLiteral("Soundtracks")) };
}

QJsonArray categoriesWithout(const QString &rootSlug)
{
    QJsonArray categories;
    for (const auto &value : sectionCategories()) {
        // Only the root itself is dropped. Without "gratismusik", categories 2 and 6 stay in the
        // array and still name parent 1, which is then absent.
        if (value[QLatin1String("slug")].toString() != rootSlug)
            categories.append(value);
    }
    return categories;
}

QJsonObject post(const QString &slug, const QList<qint64> &categories)
{
    QJsonArray ids;
    for (const qint64 id : categories)
        ids.append(id);
    return QJsonObject { { QStringLiteral("slug"), slug },
        { QStringLiteral("title"),
            QJsonObject { { QStringLiteral("rendered"), QStringLiteral("Titel von ") + slug } } },
        { QStringLiteral("link"), QStringLiteral("https://%1/%2/").arg(BuildSettings::catalogHost(), slug) },
        { QStringLiteral("categories"), ids } };
}

FakeResponse page(const QJsonArray &items, std::optional<QByteArray> totalPages)
{
    FakeResponse response = FakeResponse::ok(QJsonDocument(items).toJson(), "application/json; charset=UTF-8");
    if (totalPages)
        response.headers.append({ "X-WP-TotalPages", *totalPages });
    return response;
}

void servePages(FakeSite &site, const QByteArray &endpoint, QList<FakeResponse> responses)
{
    // The handler owns the responses and never changes them, so asking for the same page again
    // gives the same answer.
    site.serve(collectionPath(endpoint), [responses = std::move(responses)](const FakeRequest &request) {
        const QUrlQuery query(QString::fromLatin1(request.rawQuery));
        // A missing or non-numeric "page" becomes 0 here and is refused with 400, so a client has
        // to ask for page 1 explicitly.
        const int number = query.queryItemValue(QStringLiteral("page")).toInt();
        if (number < 1 || number > responses.size())
            return FakeResponse::withStatus(400, R"({"code":"rest_post_invalid_page_number"})");
        return responses[number - 1];
    });
}

void serveCatalog(FakeSite &site, const QJsonArray &posts)
{
    servePages(site, "categories", { page(sectionCategories()) });
    servePages(site, "posts", { page(posts) });
}

QByteArray cacheContent(const QJsonArray &categories, const QJsonArray &posts)
{
    return QJsonDocument(
        QJsonObject { { QStringLiteral("categories"), categories }, { QStringLiteral("posts"), posts } })
        .toJson(QJsonDocument::Compact);
}

QString describe(const CatalogRef &catalog)
{
    if (!catalog)
        return QStringLiteral("none");
    // Indexed by the section's numeric value below, so the order must match the enumerators of
    // CatalogSection.
    static const QStringList names { QStringLiteral("music"), QStringLiteral("audio"), QStringLiteral("literature"),
        QStringLiteral("youth") };
    QStringList sections;
    for (const CatalogSection section : allCatalogSections) {
        QStringList slugs;
        for (const CatalogStoryRef &story : catalog->stories(section))
            slugs.append(story->slug);
        // Sections without stories are left out. If that leaves nothing the result is "empty",
        // which keeps a catalog without stories distinct from a null one, "none".
        if (!slugs.isEmpty())
            sections.append(names[static_cast<int>(section)] + QStringLiteral(": ") + slugs.join(QLatin1Char(' ')));
    }
    return sections.isEmpty() ? QStringLiteral("empty") : sections.join(QStringLiteral("; "));
}

} // namespace fixture
