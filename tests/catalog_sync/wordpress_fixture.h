#pragma once

// A small catalog site for the tests of the WordPress client and the catalog controller: the
// four sections' categories, posts, and their REST collections served page by page by FakeSite.

#include "catalog.h"
#include "fake_site.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace fixture {

// "/wp-json/wp/v2/" + the collection's name.
[[nodiscard]] QByteArray collectionPath(const QByteArray &endpoint);

[[nodiscard]] QJsonObject category(qint64 id, qint64 parent, const QString &slug, const QString &name);

// The roots of all four sections, where the audio root sits below the music root (so its id
// belongs to both), with one music and one youth subcategory. Ids in array order: music root 1,
// audio root 2 (below 1), literature root 3, youth root 4, youth child 5, music child 6.
[[nodiscard]] QJsonArray sectionCategories();
// The same without the category of one section's root.
[[nodiscard]] QJsonArray categoriesWithout(const QString &rootSlug);

// A post that the catalog accepts, on the build's catalog host.
[[nodiscard]] QJsonObject post(const QString &slug, const QList<qint64> &categories);

// One page of a collection; `totalPages` is sent as "X-WP-TotalPages" when given.
[[nodiscard]] FakeResponse page(const QJsonArray &items, std::optional<QByteArray> totalPages = std::nullopt);

// Serves the collection: the request for page n gets responses[n - 1]; a page beyond them is
// answered with 400, as the site does.
void servePages(FakeSite &site, const QByteArray &endpoint, QList<FakeResponse> responses);

// A whole site: the categories on one page and the given posts on one page.
void serveCatalog(FakeSite &site, const QJsonArray &posts);

// The cache file's content for these answers, as the client writes it.
[[nodiscard]] QByteArray cacheContent(const QJsonArray &categories, const QJsonArray &posts);

// The stories' slugs per section, "music: a b; youth: c", or "none" for no catalog.
[[nodiscard]] QString describe(const CatalogRef &catalog);

} // namespace fixture
