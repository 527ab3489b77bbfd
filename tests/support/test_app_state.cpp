#include "test_app_state.h"

#include <QTcpServer>

namespace testsupport {

QUrl unreachableApiBase()
{
    // A port that was free a moment ago: connections to it are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/wp-json/wp/v2/").arg(port));
}

TestAppState::TestAppState(std::optional<AppRelease> release, QUrl apiBase)
{
    const QUrl base = apiBase.isEmpty() ? unreachableApiBase() : apiBase;
    m_state = std::make_unique<QuillfenAppState>(WordPressCatalog(base, cacheFile()), std::move(release),
        AppStateFolders{m_folder.filePath(QStringLiteral("E-Books")), m_folder.filePath(QStringLiteral("Lesestand"))});
    // Never the downloads host: a view test that shows the update notice stays on loopback.
    QUrl manifest = unreachableApiBase();
    manifest.setScheme(QStringLiteral("https"));
    manifest.setPath(QStringLiteral("/app/windows/latest.json"));
    m_state->setUpdateManifest(manifest);
}

} // namespace testsupport
