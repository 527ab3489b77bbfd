#pragma once

// Which release of the app this is, read from the app manifest asset, and whether the
// downloads host has published a newer Windows release.

#include "http_client.h"

#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <qcorotask.h>

#include <array>
#include <chrono>
#include <optional>

// The installed release.
struct AppRelease
{
    Q_GADGET
    // Undefined in QML when there is no date.
    Q_PROPERTY(QVariant dateLabel READ dateLabelValue)
    Q_PROPERTY(QString version MEMBER version)

public:
    // The release date as day.month.year with the digits as written (07.03.2025); none when
    // the app manifest has no usable date line.
    std::optional<QString> dateLabel;
    // Three dot-separated numbers as written in the app manifest (1.4.2); never empty.
    QString version;

    bool operator==(const AppRelease &) const = default;

    [[nodiscard]] QVariant dateLabelValue() const { return dateLabel ? QVariant(*dateLabel) : QVariant(); }
};

// The installed release from the asset "assets/app_manifest.yaml"; none when the asset has
// no usable version line. A missing or unreadable asset is not caught: its error (from the
// asset reader, or FormatError for text that is not UTF-8) reaches the caller.
QCoro::Task<std::optional<AppRelease>> loadAppRelease();

// The version line under the brand name: "Version 1.4.2", with " · Release 07.03.2025" when
// the date is known; empty when the installed release is not known.
[[nodiscard]] QString releaseLine(const std::optional<AppRelease> &release);

// A newer release published on the downloads host.
struct AppUpdate
{
    // The installer, in the folder of the release manifest on its host.
    QUrl download;
    // The newer version exactly as the release manifest writes it.
    QString version;

    bool operator==(const AppUpdate &) const = default;
};

// A manifest larger than this is not read to its end.
inline constexpr qint64 releaseManifestMaxBytes = 65536;
// Every stage of the update check (connection, opening, head, each wait for the body).
inline constexpr HttpLimits updateCheckLimits { std::chrono::seconds(5), std::chrono::seconds(5),
    std::chrono::seconds(5), std::chrono::seconds(5) };

// The folder of the downloads host that holds this build's releases: "windows" or "linux".
[[nodiscard]] QString releaseFolder();
// "https://" + downloads host + "/app/" + releaseFolder() + "/latest.json".
[[nodiscard]] const QUrl &publicManifest();
// Three groups of one to six digits joined by dots.
[[nodiscard]] const QRegularExpression &numericVersion();
// An installer name: "QUILLFEN-", letters, digits, dots, underscores or hyphens, then ".zip" or
// ".exe", in any letter case.
[[nodiscard]] const QRegularExpression &releaseFile();
// A Linux package name: "QUILLFEN-", letters, digits, dots, underscores or hyphens, then
// ".tar.gz", in any letter case.
[[nodiscard]] const QRegularExpression &linuxReleaseFile();
// The package names a manifest may announce: Linux packages for a manifest in a "linux"
// folder, installers otherwise.
[[nodiscard]] const QRegularExpression &releaseFileFor(const QUrl &manifestUrl);

// Major, minor and patch of a strict version text; none unless the whole text is one.
[[nodiscard]] std::optional<std::array<int, 3>> versionParts(const QString &text);

// The update that a release manifest announces over the installed version, or none: the
// manifest must be a JSON object with a strict "version" newer than the installed one and a
// "download" that is a bare package name for the manifest's platform (releaseFileFor),
// resolved against `manifestUrl`. Throws
// FormatError for text that is not JSON.
[[nodiscard]] std::optional<AppUpdate> updateFromManifest(
    const QString &text, const QUrl &manifestUrl, const QString &installedVersion);

// What one update check learned: whether the downloads host gave an answer at all (a refused
// connection or a time-out gives none), and the update that the answer announces.
struct UpdateAnswer
{
    // Answered, with this update.
    UpdateAnswer(AppUpdate found) // NOLINT(google-explicit-constructor): a check's usual result
        : answered(true)
        , update(std::move(found))
    { }
    // Answered, without an update.
    UpdateAnswer(std::nullopt_t) // NOLINT(google-explicit-constructor)
        : answered(true)
    { }
    // No answer.
    [[nodiscard]] static UpdateAnswer unanswered()
    {
        UpdateAnswer answer(std::nullopt);
        answer.answered = false;
        return answer;
    }

    bool answered;
    std::optional<AppUpdate> update;

    bool operator==(const UpdateAnswer &) const = default;
};

// fetchAppUpdate with the difference between "no newer release" and "no answer": network
// failures and time-outs give an unanswered result, every other outcome an answered one.
QCoro::Task<UpdateAnswer> askForAppUpdate(
    QUrl manifestUrl, QString installedVersion, HttpLimits limits = updateCheckLimits);

// checkWindowsRelease with the difference between "no newer release" and "no answer".
QCoro::Task<UpdateAnswer> askForWindowsRelease(
    QUrl manifestUrl = publicManifest(), HttpLimits limits = updateCheckLimits);

// Fetches the release manifest with a client of its own and evaluates it. Every network,
// time-out, status, size, format and content failure gives none, silently; errors of any
// other kind reach the caller. The client is closed on every path before the result is out.
QCoro::Task<std::optional<AppUpdate>> fetchAppUpdate(
    QUrl manifestUrl, QString installedVersion, HttpLimits limits = updateCheckLimits);

// The update check: none without any request when the installed release is unknown,
// otherwise the update that the release manifest announces.
QCoro::Task<std::optional<AppUpdate>> checkWindowsRelease(
    QUrl manifestUrl = publicManifest(), HttpLimits limits = updateCheckLimits);
