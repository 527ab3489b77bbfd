/*
 * Holds one process-wide reader and passes asset reads through it.
 */
#include "assets.h"

#include "errors.h"

namespace {

AssetReader &installedReader()
{
    static AssetReader reader;
    return reader;
}

} // namespace

AssetReader setAssetReader(AssetReader reader)
{
    return std::exchange(installedReader(), std::move(reader));
}

QByteArray readAsset(const QString &key)
{
    const AssetReader &reader = installedReader();
    // Calling an empty std::function would throw std::bad_function_call, which handlers for
    // AppError do not catch.
    if (!reader)
        throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
    return reader(key);
}

QUrl assetPictureUrl(const QString &key)
{
    return QUrl(QStringLiteral("image://") + assetImageProviderId + QLatin1Char('/') + key);
}
