#pragma once

// An app state for view tests: the catalog of a site the test names (by default a loopback
// port where nobody listens, so refreshes fail at once), an update manifest on such a port
// too (state().setUpdateManifest() names another), and the catalog cache, the books and the
// reading positions and the kept update check in a temporary folder.

#include "quillfen_app_state.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace testsupport {

class TestAppState
{
public:
    explicit TestAppState(std::optional<AppRelease> release = std::nullopt, QUrl apiBase = {});

    [[nodiscard]] QuillfenAppState &state() { return *m_state; }
    [[nodiscard]] CatalogController &catalog() { return *m_state->catalog(); }
    [[nodiscard]] QString cacheFile() const { return m_folder.filePath(QStringLiteral("Katalog/wordpress.json")); }
    [[nodiscard]] QString keptUpdateFile() const
    {
        return m_folder.filePath(QStringLiteral("Update/neue-version.json"));
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QuillfenAppState> m_state;
};

// An API base on loopback where no server listens.
[[nodiscard]] QUrl unreachableApiBase();

} // namespace testsupport
