#pragma once

// The app's assets in the engine's asset folder, read by key ("assets/fonts/OFL.txt").
// A key is a relative path of plain segments; one that could leave the folder is refused.

#include "engine_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QUILLFEN_ENGINE_EXPORT AssetError : public std::runtime_error
{
public:
    AssetError(QString key, QString reason);

    [[nodiscard]] const QString &key() const { return m_key; }
    [[nodiscard]] const QString &reason() const { return m_reason; }

private:
    QString m_key;
    QString m_reason;
};

class QUILLFEN_ENGINE_EXPORT AssetBundle
{
public:
    explicit AssetBundle(QString folder);

    [[nodiscard]] const QString &folder() const { return m_folder; }

    // Throws AssetError for a refused key, a missing asset or a failed read.
    [[nodiscard]] QByteArray load(const QString &key) const;

    // The font files among the assets (.ttf, .otf), as file paths.
    [[nodiscard]] QStringList fontFiles() const;

    [[nodiscard]] static bool isValidKey(const QString &key);

private:
    QString m_folder;
};
