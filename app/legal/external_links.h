#pragma once

// Opening addresses outside the app: the app never shows web pages itself but asks the
// desktop host, over its external-links channel, to open them in the user's browser.

#include <QList>
#include <QString>
#include <QUrl>

#include <qcorotask.h>

class BinaryMessenger;

inline const QString externalLinksChannelName = QStringLiteral("quillfen/external_links");

// Asks the host to open the address (its fully encoded text form) and completes when the host
// reports success. Throws the channel's errors otherwise: MethodCallError with "invalid_url" or
// "open_failed" for a refusal, MissingHandlerError or ChannelError when no host answers. It
// catches nothing; each caller decides what to show. Without a messenger, the running engine's.
QCoro::Task<> openExternalLink(QUrl address, BinaryMessenger *messenger = nullptr);

// One of the label's social-media pages, as the main menu's tiles show it.
struct SocialLink
{
    QString name;
    // File name under "assets/social/".
    QString image;
    QString url;
};

// YouTube, then Instagram; the addresses are settings of the build.
[[nodiscard]] const QList<SocialLink> &socialLinks();
