/*
 * Hands an address to the host through one awaited channel call, and holds a fixed list of social
 * links.
 */
#include "external_links.h"

#include "build_settings.h"
#include "method_channel.h"

QCoro::Task<> openExternalLink(QUrl address, BinaryMessenger *messenger)
{
    // Lives in the coroutine's frame, so it outlasts the wait for the reply.
    const MethodChannel channel(externalLinksChannelName, messenger);
    co_await channel.invokeMethod(
        QStringLiteral("openUrl"), codec::EncodableValue(address.toString(QUrl::FullyEncoded).toStdString()));
}

const QList<SocialLink> &socialLinks()
{
    static const QList<SocialLink> links {
        { QStringLiteral("YouTube"), QStringLiteral("youtube.webp"), BuildSettings::youtubeUrl() },
        { QStringLiteral("Instagram"), QStringLiteral("instagram.webp"), BuildSettings::instagramUrl() },
    };
    return links;
}
