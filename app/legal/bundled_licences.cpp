/*
 * Reads the bundle's licence index and turns it into entries for the licence registry. Parsing is
 * all or nothing: the first unfit entry throws, so no partial package list is returned.
 * bundledLicences() then joins each package with its text.
 */
#include "bundled_licences.h"

#include "assets.h"
#include "errors.h"
#include "text_input.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

const QString licenceFolder = QStringLiteral("assets/licences/");

// Marked noreturn because callers go on to use values that exist only when the check passed.
[[noreturn]] void refuse(const QString &what)
{
    throw FormatError(QStringLiteral("Lizenzverzeichnis unbrauchbar: ") + what);
}

// A missing key, another type and an empty string are all refused, with the key named in the
// message.
QString nonEmptyString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        refuse(key);
    return value.toString();
}

} // namespace

QList<BundledPackage> parseBundledLicenceIndex(const QByteArray &json)
{
    const std::optional<QString> text = decodeUtf8Strictly(json);
    const std::optional<QJsonValue> root = text ? parseJsonValue(*text) : std::nullopt;
    // Undecodable bytes, broken JSON and a root other than an array all end in this one message.
    if (!root || !root->isArray())
        refuse(QStringLiteral("keine Liste"));
    QList<BundledPackage> packages;
    for (const QJsonValue &item : root->toArray()) {
        if (!item.isObject())
            refuse(QStringLiteral("Eintrag"));
        const QJsonObject object = item.toObject();
        BundledPackage package;
        package.package = nonEmptyString(object, QStringLiteral("package"));
        const QString textFile = nonEmptyString(object, QStringLiteral("text"));
        // The index only ever names files beside itself.
        if (textFile.contains(QLatin1Char('/')) || textFile.contains(QLatin1Char('\\'))
            || textFile.startsWith(QLatin1Char('.')))
            refuse(textFile);
        package.textAsset = licenceFolder + textFile;
        const QJsonValue libraries = object.value(QStringLiteral("libraries"));
        // The key is required, but an empty array passes.
        if (!libraries.isArray())
            refuse(QStringLiteral("libraries"));
        for (const QJsonValue &library : libraries.toArray()) {
            if (!library.isString())
                refuse(QStringLiteral("libraries"));
            package.libraries.append(library.toString());
        }
        packages.append(package);
    }
    return packages;
}

QList<LicenceEntry> bundledLicences()
{
    QList<LicenceEntry> entries;
    // Keyed by asset, for this call only: two packages naming one text cause one read and still
    // give two entries.
    QHash<QString, QString> texts;
    for (const BundledPackage &package : parseBundledLicenceIndex(readAsset(bundledLicencesIndex))) {
        // Packages of one source share one text asset; it is read once.
        auto text = texts.constFind(package.textAsset);
        if (text == texts.constEnd())
            text = texts.insert(package.textAsset, QString::fromUtf8(readAsset(package.textAsset)));
        entries.append(licenceFromDebianCopyright({ package.package }, *text));
    }
    return entries;
}

void registerBundledLicences()
{
    // Hands over the function itself, not its result.
    LicenceRegistry::addSource(bundledLicences);
}
