#include "test_app_state.h"

#include "refusing_port.h"

namespace testsupport {

QUrl unreachableApiBase()
{
    // One port for the whole test program, refusing connections until it ends.
    static const RefusingPort *const refusing = new RefusingPort;
    if (!refusing->isBound())
        qFatal("unreachableApiBase: no loopback port to bind");
    return QUrl(QStringLiteral("http://127.0.0.1:%1/wp-json/wp/v2/").arg(refusing->port()));
}

TestAppState::TestAppState(std::optional<AppRelease> release, QUrl apiBase)
{
    const QUrl base = apiBase.isEmpty() ? unreachableApiBase() : apiBase;
    m_state = std::make_unique<QuillfenAppState>(WordPressCatalog(base, cacheFile()), std::move(release),
        AppStateFolders { m_folder.filePath(QStringLiteral("E-Books")), m_folder.filePath(QStringLiteral("Lesestand")),
            m_folder.filePath(QStringLiteral("Hoerstand.json")), m_folder.filePath(QStringLiteral("Weiter.json")),
            keptUpdateFile(), ReadingSettingsStore::fileIn(m_folder.path()) });
    // Never the downloads host: a view test that shows the update notice stays on loopback.
    QUrl manifest = unreachableApiBase();
    manifest.setScheme(QStringLiteral("https"));
    manifest.setPath(QStringLiteral("/app/windows/latest.json"));
    m_state->setUpdateManifest(manifest);
}

} // namespace testsupport
