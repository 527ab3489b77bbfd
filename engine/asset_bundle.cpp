/*
 * Reads asset files below one folder by key and lists the font files found there. load() passes
 * the key through isValidKey() before it touches the disk, and reports each failure as an
 * AssetError whose text joins key and reason.
 */
#include "asset_bundle.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// The base class is built first, so key and reason are still whole when the message is made from
// them and only then move into the members.
AssetError::AssetError(QString key, QString reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(key, reason).toStdString())
    , m_key(std::move(key))
    , m_reason(std::move(reason))
{ }

AssetBundle::AssetBundle(QString folder)
    : m_folder(std::move(folder))
{ }

bool AssetBundle::isValidKey(const QString &key)
{
    if (key.isEmpty() || key.contains(QLatin1Char('\\')) || key.contains(QLatin1Char(':')) || key.contains(QChar(0)))
        return false;
    const QStringList segments = key.split(QLatin1Char('/'));
    // split() keeps empty parts, so "/a", "a//b" and "a/" each give an empty segment and are
    // refused, just as "a/../b" is.
    return std::none_of(segments.cbegin(), segments.cend(), [](const QString &segment) {
        return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
    });
}

QByteArray AssetBundle::load(const QString &key) const
{
    if (!isValidKey(key))
        throw AssetError(key, QStringLiteral("invalid asset key"));
    QFile file(m_folder + QLatin1Char('/') + key);
    if (!QFileInfo(file).isFile())
        throw AssetError(key, QStringLiteral("no such asset"));
    if (!file.open(QIODevice::ReadOnly))
        throw AssetError(key, file.errorString());
    // readAll() has no error result of its own: a failed read just gives fewer bytes, so error()
    // has to be asked afterwards.
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AssetError(key, file.errorString());
    return bytes;
}

QStringList AssetBundle::fontFiles() const
{
    QStringList files;
    QDirIterator it(
        m_folder, { QStringLiteral("*.ttf"), QStringLiteral("*.otf") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // The iterator promises no order; sorting gives the same list for the same files.
    files.sort();
    return files;
}
