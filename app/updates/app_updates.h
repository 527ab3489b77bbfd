#pragma once

// Which release of the app this is, read from the app manifest asset, and whether the
// downloads host has published a newer Windows release.

#include <QString>

#include <qcorotask.h>

#include <optional>

// The installed release.
struct AppRelease
{
    // The release date as day.month.year with the digits as written (07.03.2025); none when
    // the app manifest has no usable date line.
    std::optional<QString> dateLabel;
    // Three dot-separated numbers as written in the app manifest (1.4.2); never empty.
    QString version;

    bool operator==(const AppRelease &) const = default;
};

// The installed release from the asset "assets/app_manifest.yaml"; none when the asset has
// no usable version line. A missing or unreadable asset is not caught: its error (from the
// asset reader, or FormatError for text that is not UTF-8) reaches the caller.
QCoro::Task<std::optional<AppRelease>> loadAppRelease();
