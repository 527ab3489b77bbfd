#pragma once

// A ZIP archive decoded in memory: every entry with its stored name and its inflated bytes.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

struct ArchiveFile
{
    QString name;
    QByteArray content;
};

using Archive = QList<std::shared_ptr<const ArchiveFile>>;

// A book of a few hundred megabytes is already far beyond any real one, while a ZIP bomb
// (a small archive that inflates to gigabytes) would otherwise exhaust the process's memory.
inline constexpr qint64 defaultMaxInflatedBytes = qint64(256) * 1024 * 1024;

// Decodes the archive held in `bytes`, in archive order. Raises ZipError when the ZIP reader
// refuses it or when its entries together inflate to more than `maxInflatedBytes`, whatever
// sizes the archive declares.
[[nodiscard]] Archive decodeZip(const QByteArray &bytes, qint64 maxInflatedBytes = defaultMaxInflatedBytes);
