/*
 * Turns short post descriptions into JSON in the form of the WordPress REST API and has a FakeSite
 * serve it beside a fixed category tree. sitePost() writes the flags of a description into the
 * HTML content as links or an image; the JSON has no separate field for them.
 */
#include "screens_site.h"

#include "build_settings.h"
#include "wordpress_fixture.h"

namespace testsupport {

namespace {

// The API wraps HTML texts in an object with a "rendered" member; title, excerpt and content all
// take this form.
QJsonObject rendered(const QString &text)
{
    return QJsonObject{{QStringLiteral("rendered"), text}};
}

} // namespace

QJsonArray screensCategories()
{
    // The first number is the id, the second the parent's id, 0 for a root. Posts refer to these
    // ids. 12 and 13 share the name "Live" and differ only in id and slug.
    return QJsonArray{fixture::category(1, 0, QStringLiteral("gratismusik"), QStringLiteral("Gratismusik")),
                      fixture::category(2, 0, QStringLiteral("hoergeschichten"), QStringLiteral("Hörgeschichten")),
                      fixture::category(3, 0, QStringLiteral("buecheramazon"), QStringLiteral("Bücher")),
                      fixture::category(4, 0, QStringLiteral("kinder-jungendliche"), QStringLiteral("Jugend")),
                      fixture::category(10, 1, QStringLiteral("filmmusik"), QStringLiteral("Filmmusik")),
                      fixture::category(11, 1, QStringLiteral("ambient"), QStringLiteral("ambient")),
                      fixture::category(12, 1, QStringLiteral("live"), QStringLiteral("Live")),
                      fixture::category(13, 1, QStringLiteral("live-2"), QStringLiteral("Live")),
                      fixture::category(14, 10, QStringLiteral("konzerte"), QStringLiteral("Konzerte")),
                      fixture::category(20, 4, QStringLiteral("abenteuer"), QStringLiteral("Abenteuer"))};
}

QJsonObject sitePost(const SitePost &post)
{
    const QString host = BuildSettings::catalogHost();
    QString content = QStringLiteral("<p>%1</p>").arg(post.summary);
    // The slug names the files too: "wald" with audio links to /audio/wald.mp3 on the catalog
    // host. The summary goes in unescaped, so markup in it stays markup.
    if (post.audio)
        content += QStringLiteral("<a href=\"https://%1/audio/%2.mp3\">Hören</a>").arg(host, post.slug);
    if (post.book)
        content += QStringLiteral("<a href=\"https://%1/books/%2.epub\">Buch</a>").arg(host, post.slug);
    if (post.picture)
        content += QStringLiteral("<img src=\"https://%1/bilder/%2.jpg\" alt=\"Bild\">").arg(host, post.slug);
    QJsonArray ids;
    for (const qint64 id : post.categories)
        ids.append(id);
    return QJsonObject{
        {QStringLiteral("slug"), post.slug},
        {QStringLiteral("title"), rendered(QStringLiteral("Titel von ") + post.slug)},
        {QStringLiteral("excerpt"), rendered(post.summary)},
        {QStringLiteral("content"), rendered(content)},
        {QStringLiteral("link"), QStringLiteral("https://%1/%2/").arg(host, post.slug)},
        {QStringLiteral("categories"), ids}};
}

void serveScreensSite(FakeSite &site, const QList<SitePost> &posts)
{
    QJsonArray items;
    for (const SitePost &post : posts)
        items.append(sitePost(post));
    fixture::servePages(site, "categories", {fixture::page(screensCategories())});
    fixture::servePages(site, "posts", {fixture::page(items)});
}

} // namespace testsupport
