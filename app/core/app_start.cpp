/*
 * Connects the app to the running engine and brings up its first view. startApp() installs the
 * asset reader and the player factory first, since the licence sources and the release read depend
 * on assets, then registers the licences, awaits the release and shows the root.
 */
#include "app_start.h"

#include "app_updates.h"
#include "audio_player_factory.h"
#include "assets.h"
#include "bundled_licences.h"
#include "diagnostics.h"
#include "engine.h"
#include "errors.h"
#include "licence_registry.h"
#include "plugin_registry.h"

#include <QVariantMap>

namespace {

const QUrl rootComponent(QStringLiteral("qrc:/Quillfen/App/QuillfenApp.qml"));

void showRoot(const std::optional<AppRelease> &release)
{
    // Looked up only now, after the wait for the release; when the engine is gone by then, nothing
    // is shown.
    Engine *engine = Engine::current();
    if (!engine)
        return;
    engine->showRoot(rootComponent, {{QStringLiteral("releaseLine"), releaseLine(release)}});
}

} // namespace

void bindToEngine()
{
    // Both callbacks ask for the current engine on each call instead of capturing one, so they
    // hold no pointer that could outlive it.
    setAssetReader([](const QString &key) {
        const Engine *engine = Engine::current();
        if (!engine)
            throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
        try {
            return engine->assets().load(key);
        } catch (const AssetError &error) {
            // Translated because callers of readAsset() are promised a FileSystemError.
            throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key, error.reason());
        }
    });
    setAudioPlayerFactory([]() -> std::unique_ptr<AudioPlayer> {
        const Engine *engine = Engine::current();
        auto *source = engine ? engine->plugins()->object<AudioPlayerSource>(QString::fromLatin1(audioPlayerObjectName))
                              : nullptr;
        // A missing engine and a missing plugin both end here as a null source.
        if (!source)
            throw AudioPlayerError(QStringLiteral("Audioplayer-Plugin nicht registriert"));
        return source->createPlayer();
    });
}

void registerFontLicence()
{
    LicenceRegistry::addSource([] {
        const QString text = QString::fromUtf8(readAsset(fontLicenceAsset));
        return QList<LicenceEntry>{licenceFromPlainText({QStringLiteral("Bricolage Grotesque")}, text)};
    });
}

QCoro::Task<> startApp()
{
    bindToEngine();
    registerFontLicence();
    registerBundledLicences();
    // Stays empty when reading fails, and showRoot() passes that on to releaseLine().
    std::optional<AppRelease> release;
    try {
        release = co_await loadAppRelease();
    } catch (const AppError &error) {
        // The release is only shown and compared; without it the app starts like one whose
        // manifest has no version line, rather than never showing a window.
        logDiagnostic(QStringLiteral("Installierte Version konnte nicht gelesen werden: "), error);
    }
    showRoot(release);
}
