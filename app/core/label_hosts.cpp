/*
 * Puts each configured host behind an https scheme so that QUrl can parse it, turning
 * "Example.org:8443" into "example.org"; the list is built on the first call.
 */
#include "label_hosts.h"

#include "build_settings.h"

#include <QUrl>

namespace {

QString normalisedHost(const QString &host)
{
    return QUrl(QStringLiteral("https://") + host).host();
}

} // namespace

const QStringList &labelHosts()
{
    static const QStringList hosts { normalisedHost(BuildSettings::catalogHost()),
        normalisedHost(QStringLiteral("www.") + BuildSettings::catalogHost()),
        normalisedHost(BuildSettings::downloadsHost()) };
    return hosts;
}
