#pragma once

// Covers in a real QNetworkDiskCache, as the app's picture cache holds them.

#include <QBuffer>
#include <QImage>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QTest>

namespace testsupport {

inline QByteArray coverPng()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0x83, 0xBB, 0xED));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An entry for `url` whose head declares `declaredLength` bytes.
inline void cacheCover(QNetworkDiskCache &cache, const QUrl &url, const QByteArray &bytes, qint64 declaredLength)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setRawHeaders({ { "Content-Type", "image/png" }, { "Content-Length", QByteArray::number(declaredLength) } });
    QIODevice *device = cache.prepare(meta);
    QVERIFY(device);
    device->write(bytes);
    cache.insert(device);
}

} // namespace testsupport
