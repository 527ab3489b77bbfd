#include "app_updates.h"

#include "assets.h"
#include "errors.h"
#include "text_input.h"

#include "build_settings.h"

#include <QJsonObject>

#include <algorithm>

namespace {

const QString appManifestAsset = QStringLiteral("assets/app_manifest.yaml");

const QRegularExpression &versionLine()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^version:[ \t]*([0-9]+\.[0-9]+\.[0-9]+))"), QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression &releaseDateLine()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^quillfen_release_date:[ \t]*(\d{4}-\d{2}-\d{2})[ \t]*\r?$)"),
        QRegularExpression::MultilineOption);
    return pattern;
}

// Year-month-day becomes day.month.year; the digits stay as written, not checked as a date.
QString dateLabel(const QString &isoDate)
{
    QStringList parts = isoDate.split(QLatin1Char('-'));
    std::reverse(parts.begin(), parts.end());
    return parts.join(QLatin1Char('.'));
}

std::optional<AppRelease> releaseFromAppManifest(const QString &text)
{
    const QRegularExpressionMatch version = versionLine().match(text);
    if (!version.hasMatch())
        return std::nullopt;
    AppRelease release { std::nullopt, version.captured(1) };
    const QRegularExpressionMatch date = releaseDateLine().match(text);
    if (date.hasMatch())
        release.dateLabel = dateLabel(date.captured(1));
    return release;
}

// A match that covers the whole text: "$" also matches before a final line break, which
// would let "1.4.2\n" pass for a version.
std::optional<QRegularExpressionMatch> wholeMatch(const QRegularExpression &pattern, const QString &text)
{
    QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedEnd(0) != text.size())
        return std::nullopt;
    return match;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// A manifest holding, say, a bare string is JSON that is no object, not malformed text.
QJsonValue parseJson(const QString &text)
{
    std::optional<QJsonValue> value = parseJsonValue(text);
    if (!value)
        throw FormatError(QStringLiteral("Release-Manifest ist kein JSON"));
    return *std::move(value);
}

} // namespace

QCoro::Task<std::optional<AppRelease>> loadAppRelease()
{
    co_return releaseFromAppManifest(requireUtf8(readAsset(appManifestAsset), appManifestAsset));
}

QString releaseLine(const std::optional<AppRelease> &release)
{
    if (!release)
        return {};
    QString line = QStringLiteral("Version ") + release->version;
    if (release->dateLabel)
        line += QStringLiteral(" · Release ") + *release->dateLabel;
    return line;
}

QString releaseFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

const QUrl &publicManifest()
{
    static const QUrl url = [] {
        QUrl manifest;
        manifest.setScheme(QStringLiteral("https"));
        manifest.setAuthority(BuildSettings::downloadsHost());
        manifest.setPath(QStringLiteral("/app/") + releaseFolder() + QStringLiteral("/latest.json"));
        return manifest;
    }();
    return url;
}

const QRegularExpression &numericVersion()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^([0-9]{1,6})\.([0-9]{1,6})\.([0-9]{1,6})$)"));
    return pattern;
}

const QRegularExpression &releaseFile()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^QUILLFEN-[A-Za-z0-9._-]+\.(zip|exe)$)"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &linuxReleaseFile()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^QUILLFEN-[A-Za-z0-9._-]+\.tar\.gz$)"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &releaseFileFor(const QUrl &manifestUrl)
{
    // The manifest's folder names the platform its downloads are for, so that a build never
    // offers another platform's package.
    return manifestUrl.path().endsWith(QLatin1String("/linux/latest.json")) ? linuxReleaseFile() : releaseFile();
}

std::optional<std::array<int, 3>> versionParts(const QString &text)
{
    const auto match = wholeMatch(numericVersion(), text);
    if (!match)
        return std::nullopt;
    return std::array<int, 3> { match->captured(1).toInt(), match->captured(2).toInt(), match->captured(3).toInt() };
}

std::optional<AppUpdate> updateFromManifest(
    const QString &text, const QUrl &manifestUrl, const QString &installedVersion)
{
    const auto installed = versionParts(installedVersion);
    if (!installed)
        return std::nullopt;
    const QJsonValue manifest = parseJson(text);
    if (!manifest.isObject())
        return std::nullopt;
    const QJsonValue version = manifest[QLatin1String("version")];
    const QJsonValue download = manifest[QLatin1String("download")];
    if (!version.isString() || !download.isString())
        return std::nullopt;
    const auto published = versionParts(version.toString());
    if (!published)
        return std::nullopt;
    // The regular expression engine folds case by Unicode rules, which would let a Kelvin
    // sign pass for a "k": the name must be plain ASCII as well.
    const QString name = download.toString();
    if (!isAscii(name) || !wholeMatch(releaseFileFor(manifestUrl), name))
        return std::nullopt;
    if (*published <= *installed)
        return std::nullopt;
    return AppUpdate { manifestUrl.resolved(QUrl(name)), version.toString() };
}

QCoro::Task<UpdateAnswer> askForAppUpdate(QUrl manifestUrl, QString installedVersion, HttpLimits limits)
{
    // The client lives in this frame only: leaving it on any path aborts the exchange and
    // drops its connections before the caller sees the result.
    // Qt holds no more of the body than one byte past the cap before it is read.
    HttpClient client(HttpClientOptions { limits, false, releaseManifestMaxBytes + 1 });
    try {
        const HttpHeaders headers { { QByteArrayLiteral("cache-control"), QByteArrayLiteral("no-cache") },
            { QByteArrayLiteral("accept"), QByteArrayLiteral("application/json") } };
        HttpResponse response = co_await client.get(manifestUrl, headers);
        if (response.status() != 200)
            co_return std::nullopt;
        QByteArray body;
        while (const std::optional<QByteArray> chunk = co_await response.nextChunk()) {
            if (body.size() + chunk->size() > releaseManifestMaxBytes) {
                response.cancel();
                co_return std::nullopt;
            }
            body += *chunk;
        }
        std::optional<AppUpdate> update
            = updateFromManifest(requireUtf8(body, QStringLiteral("Release-Manifest")), manifestUrl, installedVersion);
        if (update)
            co_return *std::move(update);
        co_return std::nullopt;
    } catch (const NetworkError &) {
        co_return UpdateAnswer::unanswered();
    } catch (const TimeoutError &) {
        co_return UpdateAnswer::unanswered();
    } catch (const FormatError &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AppUpdate>> fetchAppUpdate(QUrl manifestUrl, QString installedVersion, HttpLimits limits)
{
    co_return (co_await askForAppUpdate(std::move(manifestUrl), std::move(installedVersion), limits)).update;
}

QCoro::Task<UpdateAnswer> askForWindowsRelease(QUrl manifestUrl, HttpLimits limits)
{
    const std::optional<AppRelease> installed = co_await loadAppRelease();
    if (!installed)
        co_return std::nullopt;
    co_return co_await askForAppUpdate(std::move(manifestUrl), installed->version, limits);
}

QCoro::Task<std::optional<AppUpdate>> checkWindowsRelease(QUrl manifestUrl, HttpLimits limits)
{
    co_return (co_await askForWindowsRelease(std::move(manifestUrl), limits)).update;
}
