#pragma once

// A catalog site for the library screens' view tests: categories of every section with a few
// music and youth folders, and posts made from short descriptions, served by FakeSite.

#include "fake_site.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace testsupport {

// Category ids: music root 1 with folders 10 "Filmmusik", 11 "ambient", 12 "Live" and 13
// "Live" (two folders of one name); 14 "Konzerte" below 10; audio root 2; literature root 3;
// youth root 4 with folder 20 "Abenteuer".
[[nodiscard]] QJsonArray screensCategories();

struct SitePost
{
    QString slug;
    QList<qint64> categories;
    QString summary;
    bool audio = false;
    bool book = false;
    // A picture in the content (on the catalog host, which tests never reach).
    bool picture = false;
};

[[nodiscard]] QJsonObject sitePost(const SitePost &post);

// Serves the categories and these posts, one page each.
void serveScreensSite(FakeSite &site, const QList<SitePost> &posts);

} // namespace testsupport
