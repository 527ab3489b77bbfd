#pragma once

// Local picture files of covers that the picture cache holds, for media controls that show
// a cover by file name (MPRIS's mpris:artUrl). The files live in a folder of this process
// and go with it.

#include <QTemporaryDir>
#include <QUrl>

#include <optional>

class QAbstractNetworkCache;

class CoverFiles
{
public:
    // Reads `cache` only; the cache stays its owner's.
    explicit CoverFiles(QAbstractNetworkCache *cache);

    // The file of `cover` as the cache holds it, written once; empty when the cache has no
    // complete copy of it.
    [[nodiscard]] QUrl fileFor(const QUrl &cover);

private:
    QAbstractNetworkCache *m_cache;
    std::optional<QTemporaryDir> m_folder; // made with the first file
};
