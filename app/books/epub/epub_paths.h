#pragma once

// Archive paths inside a publication: percent-decoding, joining an href to the package
// document's folder, and lookups by lower-cased path.

#include <QString>

#include <optional>

// The text with percent-escapes decoded as UTF-8; a malformed escape leaves it unchanged.
[[nodiscard]] QString decodeUri(const QString &text);

// The bytes as UTF-8 text, or none for a malformed sequence (one cut short at the end too).
// The reader keeps its own: it depends on nothing of the app.
[[nodiscard]] std::optional<QString> strictUtf8Text(const QByteArray &bytes);

// Joins `href` to `folder`, resolving only the leading "./" and "../" segments; climbing above
// the archive root leaves the rest at the root.
[[nodiscard]] QString combineHref(QString href, QString folder);

// The part of `path` before its last "/", or the empty text.
[[nodiscard]] QString directoryFromFile(const QString &path);

struct MapLowerCaseExt
{
    template <typename Map>
    [[nodiscard]] static std::optional<typename Map::mapped_type> get(const Map &map, const QString &key)
    {
        const auto found = map.constFind(key.toLower());
        if (found == map.constEnd())
            return std::nullopt;
        return *found;
    }
};
