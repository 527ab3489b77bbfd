#include "screens_site.h"

#include "build_settings.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace testsupport {

namespace {

QJsonObject category(qint64 id, qint64 parent, const QString &slug, const QString &name)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("parent"), parent},
                       {QStringLiteral("slug"), slug}};
}

QJsonObject rendered(const QString &text)
{
    return QJsonObject{{QStringLiteral("rendered"), text}};
}

void serveOnePage(FakeSite &site, const QByteArray &endpoint, const QJsonArray &items)
{
    const QByteArray body = QJsonDocument(items).toJson();
    site.serve("/wp-json/wp/v2/" + endpoint, [body](const FakeRequest &request) {
        const QUrlQuery query(QString::fromLatin1(request.rawQuery));
        if (query.queryItemValue(QStringLiteral("page")).toInt() != 1)
            return FakeResponse::withStatus(400);
        return FakeResponse::ok(body, "application/json; charset=UTF-8");
    });
}

} // namespace

QJsonArray screensCategories()
{
    return QJsonArray{category(1, 0, QStringLiteral("gratismusik"), QStringLiteral("Gratismusik")),
                      category(2, 0, QStringLiteral("hoergeschichten"), QStringLiteral("Hörgeschichten")),
                      category(3, 0, QStringLiteral("buecheramazon"), QStringLiteral("Bücher")),
                      category(4, 0, QStringLiteral("kinder-jungendliche"), QStringLiteral("Jugend")),
                      category(10, 1, QStringLiteral("filmmusik"), QStringLiteral("Filmmusik")),
                      category(11, 1, QStringLiteral("ambient"), QStringLiteral("ambient")),
                      category(12, 1, QStringLiteral("live"), QStringLiteral("Live")),
                      category(13, 1, QStringLiteral("live-2"), QStringLiteral("Live")),
                      category(14, 10, QStringLiteral("konzerte"), QStringLiteral("Konzerte")),
                      category(20, 4, QStringLiteral("abenteuer"), QStringLiteral("Abenteuer"))};
}

QJsonObject sitePost(const SitePost &post)
{
    const QString host = BuildSettings::catalogHost();
    QString content = QStringLiteral("<p>%1</p>").arg(post.summary);
    if (post.audio)
        content += QStringLiteral("<a href=\"https://%1/audio/%2.mp3\">Hören</a>").arg(host, post.slug);
    if (post.book)
        content += QStringLiteral("<a href=\"https://%1/books/%2.epub\">Buch</a>").arg(host, post.slug);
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
    serveOnePage(site, "categories", screensCategories());
    serveOnePage(site, "posts", items);
}

} // namespace testsupport
