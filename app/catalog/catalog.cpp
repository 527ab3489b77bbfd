/*
 * Supplies the catalog model's derived values: section slugs, the identity and display title of
 * audio files, and the QVariant forms through which QML reads optional and list fields. Nothing
 * here changes a record. Titles fall back from the item's own text to its file name, and the list
 * getters share two conversion helpers.
 */
#include "catalog.h"

#include <algorithm>

QString categorySlug(CatalogSection section)
{
    // There is no default case, and a value without a case is undefined behaviour at
    // Q_UNREACHABLE, so a new section needs its slug here.
    switch (section) {
    case CatalogSection::music:
        return QStringLiteral("gratismusik");
    case CatalogSection::audio:
        return QStringLiteral("hoergeschichten");
    case CatalogSection::literature:
        return QStringLiteral("buecheramazon");
    case CatalogSection::youth:
        return QStringLiteral("kinder-jungendliche");
    }
    Q_UNREACHABLE();
}

QString audioFileKey(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

bool AudioItem::isSameFile(const AudioItem &other) const
{
    return audioFileKey(url) == audioFileKey(other.url);
}

QString audioTitle(const AudioItem &item)
{
    // A title of nothing but white space counts as missing and falls through to the file name.
    if (item.title) {
        const QString title = item.title->trimmed();
        if (!title.isEmpty())
            return title;
    }
    return audioFileNameTitle(item.url);
}

QString audioFileNameTitle(const QUrl &url)
{
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    // Without a slash lastIndexOf gives -1, and the name starts at 0.
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype extensionLength = dot < 0 ? 0 : name.size() - dot - 1;
    const auto isLetterOrDigit = [](char c) {
        // Setting bit 0x20 folds ASCII capitals to small letters, so one range check covers both
        // cases.
        const char lower = char(c | 0x20);
        return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z');
    };
    // "Lied.mp3" becomes "Lied" and "a.tar.gz" becomes "a.tar", while "Nr.%201" keeps its ending
    // because "%" is neither letter nor digit.
    if (dot >= 0 && extensionLength >= 1 && extensionLength <= 4
        && std::all_of(name.cbegin() + dot + 1, name.cend(), isLetterOrDigit))
        name.truncate(dot);
    return QUrl::fromPercentEncoding(name);
}

bool Catalog::isEmpty() const
{
    return std::all_of(m_sections.cbegin(), m_sections.cend(), [](const auto &stories) { return stories.isEmpty(); });
}

namespace {

template<typename T>
QVariantList variantList(const QList<T> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const T &value : values)
        list.append(QVariant::fromValue(value));
    return list;
}

QVariantList pathValues(const QList<CategoryPath> &paths)
{
    QVariantList list;
    list.reserve(paths.size());
    // Each path is wrapped in a QVariant explicitly, because appending a bare QVariantList would
    // splice its elements in: paths of two and one categories must give two entries, not three.
    for (const CategoryPath &path : paths)
        list.append(QVariant(variantList(path)));
    return list;
}

} // namespace

QVariant AudioItem::durationMsValue() const
{
    // An invalid QVariant keeps an absent duration distinct from a known duration of 0.
    return durationMs ? QVariant(*durationMs) : QVariant();
}

QVariant AudioItem::titleValue() const
{
    return title ? QVariant(*title) : QVariant();
}

QVariantList AudioItem::trackValues() const
{
    return variantList(tracks);
}

QVariantList CatalogStory::audioValues() const
{
    return variantList(audio);
}

QVariantList CatalogStory::musicPathValues() const
{
    return pathValues(musicPaths);
}

QVariantList CatalogStory::youthPathValues() const
{
    return pathValues(youthPaths);
}
