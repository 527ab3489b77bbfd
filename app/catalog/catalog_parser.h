#pragma once

// Builds the catalog from the site's posts: JSON members for the story's texts and links,
// the rendered content's markup for audio files, the album player, picture and book.

#include "catalog.h"
#include "catalog_index.h"
#include "html_node.h"

#include <QJsonArray>
#include <QList>
#include <QUrl>

// One story per usable post, filed into the sections its categories belong to. Posts that
// are not objects, lack an acceptable link, slug or title, or whose "categories" is not an
// array are skipped, and so are posts whose content is too long or too deeply nested to
// parse at a bounded cost (see html::ParseLimits); the call itself never fails.
[[nodiscard]] Catalog parseCatalog(const CatalogIndex &index, const QJsonArray &posts);

// The audio files of a post's parsed content in order of first appearance, one item per
// URL: links to .mp3 files and audio elements, resolved against the article. The album
// player's own audio element gives its item the player's duration and track list.
[[nodiscard]] QList<AudioItem> readAudio(const html::Node &content, const QUrl &article, const html::Element *player);

// `item` with the album length and the track list of the album player's markup.
[[nodiscard]] AudioItem withTracklist(const AudioItem &item, const html::Element &player);
