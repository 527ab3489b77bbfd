#pragma once

// The result of the last update check, kept in the app data folder, so that a newer release
// that an earlier run already found is in the main menu's first frame, before the downloads
// host has been asked again.

#include "app_updates.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

// An update as one check of one release manifest found it.
struct KeptRelease
{
    // The release manifest that announced it.
    QUrl manifest;
    AppUpdate update;

    bool operator==(const KeptRelease &) const = default;
};

// The file's content: {"manifest":"…","version":"…","download":"…"} without white space.
[[nodiscard]] QByteArray encodeKeptRelease(const KeptRelease &kept);
// The kept release that a file's content holds, or none: the content must be a JSON object
// whose strings name an https manifest, a strict version and a download that the manifest
// could have announced (a package name for its platform, in its own folder).
[[nodiscard]] std::optional<KeptRelease> decodeKeptRelease(const QByteArray &bytes);

// What a kept release means now: the update to show when it came from `manifest` and is
// newer than the installed version, otherwise none.
[[nodiscard]] std::optional<AppUpdate> keptUpdateFor(
    const KeptRelease &kept, const QUrl &manifest, const QString &installedVersion);
// Whether the installed release has caught up with the kept one (or the installed version is
// unknown), so that the kept result no longer means anything and goes.
[[nodiscard]] bool isCaughtUp(const KeptRelease &kept, const QString &installedVersion);

// The file of the kept result. Its writes run strictly one after another in the order they
// were asked for, each through the safe save.
class KeptUpdateStore : public QObject
{
    Q_OBJECT

public:
    // The store in `file` (the app's: app data folder + "/Update/neue-version.json"); an empty
    // file name keeps nothing. Touches no file.
    KeptUpdateStore(QString file, std::optional<QString> installedVersion, QObject *parent = nullptr);

    [[nodiscard]] const QString &file() const { return m_file; }

    // The update to show at once for `manifest`, read from the file: none without a file, for
    // a broken file (one log line) and for a release that is not newer than the installed
    // one. A kept release that the installed one has caught up with is dropped.
    [[nodiscard]] std::optional<AppUpdate> recall(const QUrl &manifest);

    // Keeps what a fresh check of `manifest` found: the update, or, when it found none, no
    // kept result at all. Returns the write's completion, which carries its error; failures
    // are also logged.
    QFuture<void> keep(const QUrl &manifest, const std::optional<AppUpdate> &update);

private:
    QFuture<void> queue(std::optional<QByteArray> bytes);

    QString m_file;
    std::optional<QString> m_installedVersion;
    QFuture<void> m_lastWrite;
};
