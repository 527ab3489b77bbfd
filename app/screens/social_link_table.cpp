/*
 * Turns the social links into maps that QML can read by key, putting the social assets folder
 * before each image name to make its picture URL.
 */
#include "social_link_table.h"

#include "layout_rules.h"

#include "assets.h"
#include "external_links.h"

#include <QUrl>
#include <QVariantMap>

QVariantList SocialLinkTable::rows()
{
    QVariantList rows;
    for (const SocialLink &link : socialLinks()) {
        rows.append(QVariantMap { { QStringLiteral("name"), link.name },
            { QStringLiteral("imageUrl"), assetPictureUrl(QStringLiteral("assets/social/") + link.image) },
            { QStringLiteral("url"), QUrl(link.url) } });
    }
    return rows;
}

QSize SocialLinkTable::pictureSize()
{
    return socialTilePictureSize;
}
