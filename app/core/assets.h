#pragma once

// The app's own assets (pictures, the font licence, the app manifest), read by key such as
// "assets/app_manifest.yaml". Where they live is the engine's business: it installs the
// reader when it loads the app; tests install their own.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

// Returns the asset's bytes; throws FileSystemError when there is no such asset.
using AssetReader = std::function<QByteArray(const QString &key)>;

// Installs the reader used from now on; returns the one that was in place.
AssetReader setAssetReader(AssetReader reader);

// Reads one asset through the installed reader. Throws FileSystemError when the asset is
// missing or no reader is installed.
[[nodiscard]] QByteArray readAsset(const QString &key);

// The QML engine serves the asset pictures at image://asset/<asset key>.
inline const QString assetImageProviderId = QStringLiteral("asset");

// image://asset/ + key, e.g. image://asset/assets/menu/musik.webp.
[[nodiscard]] QUrl assetPictureUrl(const QString &key);
