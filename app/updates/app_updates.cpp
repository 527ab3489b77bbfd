#include "app_updates.h"

#include "assets.h"
#include "errors.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString appManifestAsset = QStringLiteral("assets/app_manifest.yaml");

QString decodeStrictUtf8(const QByteArray &bytes, const QString &what)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        throw FormatError(what + QStringLiteral(" ist kein gültiges UTF-8"));
    return text;
}

const QRegularExpression &versionLine()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^version:[ \t]*([0-9]+\.[0-9]+\.[0-9]+))"),
                                            QRegularExpression::MultilineOption);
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
    AppRelease release{std::nullopt, version.captured(1)};
    const QRegularExpressionMatch date = releaseDateLine().match(text);
    if (date.hasMatch())
        release.dateLabel = dateLabel(date.captured(1));
    return release;
}

} // namespace

QCoro::Task<std::optional<AppRelease>> loadAppRelease()
{
    co_return releaseFromAppManifest(decodeStrictUtf8(readAsset(appManifestAsset), appManifestAsset));
}
