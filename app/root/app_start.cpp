#include "app_start.h"

#include "app_updates.h"
#include "assets.h"
#include "audio_player_factory.h"
#include "bundled_licences.h"
#include "desktop_media_controls.h"
#include "diagnostics.h"
#include "engine.h"
#include "errors.h"
#include "external_links.h"
#include "layout_rules.h"
#include "library_sections.h"
#include "licence_registry.h"
#include "next_frame.h"
#include "plugin_registry.h"
#include "qml_engine_setup.h"
#include "qml_url_policy.h"
#include "quillfen_app_state.h"
#include "root_log.h"
#include "tls_trust.h"
#include "wordpress_catalog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

void bindToEngine()
{
    setAssetReader([](const QString &key) {
        const Engine *engine = Engine::current();
        if (!engine)
            throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key);
        try {
            return engine->assets().load(key);
        } catch (const AssetError &error) {
            throw FileSystemError(QStringLiteral("Asset nicht verfügbar"), key, error.reason());
        }
    });
    setAudioPlayerFactory([]() -> std::unique_ptr<AudioPlayer> {
        const Engine *engine = Engine::current();
        auto *source = engine ? engine->plugins()->object<AudioPlayerSource>(QString::fromLatin1(audioPlayerObjectName))
                              : nullptr;
        if (!source)
            throw AudioPlayerError(QStringLiteral("Audioplayer-Plugin nicht registriert"));
        return source->createPlayer(appTlsConfiguration());
    });
    // Until the host shows the view, the engine draws its frames; "after the next frame"
    // means after the engine's.
    setFrameScheduler([](QQuickWindow *window, std::function<void()> callback) {
        Engine *engine = Engine::current();
        if (!engine || engine->view() != window)
            return false;
        engine->addNextFrameCallback(std::move(callback));
        return true;
    });
}

namespace {

void prefetchFirstFramePictures(QQmlEngine &qmlEngine, qreal devicePixelRatio)
{
    auto *pictures = dynamic_cast<AssetImageProvider *>(qmlEngine.imageProvider(assetImageProviderId));
    if (!pictures)
        return;
    // The main menu's tiles, at the size they ask for: decoded while the QML is being built.
    QStringList sections;
    for (const LibrarySection &section : librarySections())
        sections.append(QStringLiteral("assets/menu/") + section.image);
    pictures->prefetch(sections, sectionTilePictureSize * devicePixelRatio);
    QStringList social;
    for (const SocialLink &link : socialLinks())
        social.append(QStringLiteral("assets/social/") + link.image);
    pictures->prefetch(social, socialTilePictureSize * devicePixelRatio);
}

} // namespace

void registerFontLicence()
{
    LicenceRegistry::addSource([] {
        const QString text = QString::fromUtf8(readAsset(fontLicenceAsset));
        return QList<LicenceEntry> { licenceFromPlainText({ QStringLiteral("Bricolage Grotesque") }, text) };
    });
}

QCoro::Task<> startApp(StartOptions options)
{
    bindToEngine();
    registerFontLicence();
    registerBundledLicences();
    std::optional<AppRelease> release;
    try {
        release = co_await loadAppRelease();
    } catch (const AppError &error) {
        // The release is only shown and compared; without it the app starts like one whose
        // manifest has no version line, rather than never showing a window.
        logDiagnostic(lcApp(), QStringLiteral("Installierte Version konnte nicht gelesen werden: "), error);
    }
    Engine *engine = Engine::current();
    if (!engine)
        throw std::logic_error("the app starts without a running engine");
    QmlUrlPolicy policy = appQmlUrlPolicy();
    policy.codeFolders.append(options.codeFolders);
    prepareQmlEngine(*engine->qmlEngine(), policy, appPictureCache());
    prefetchFirstFramePictures(
        *engine->qmlEngine(), engine->view() ? engine->view()->effectiveDevicePixelRatio() : qApp->devicePixelRatio());
    WordPressCatalog catalogSource = options.catalogSource ? options.catalogSource() : WordPressCatalog::quillfen();
    auto *state = new QuillfenAppState(std::move(catalogSource), release, AppStateFolders::ofUser(), engine);
    engine->showRoot(options.root);
    // The shell shows at once; the catalog (the cache, then the site) starts right after the
    // first frame, so that opening TLS and reading the cache do not hold that frame back.
    engine->addNextFrameCallback([state = QPointer<QuillfenAppState>(state)] {
        if (state)
            state->start();
    });
    // The desktop's media controls too: joining the session bus takes round trips to its daemon.
    engine->addNextFrameCallback([state = QPointer<QuillfenAppState>(state), engine] {
        if (state)
            startDesktopMediaControls(*state->playback(), engine->view(), state);
    });
}

void endAfterFailedStart(const std::exception &error)
{
    logDiagnostic(lcApp(), QStringLiteral("QUILLFEN konnte nicht gestartet werden: "), error);
    std::fflush(stdout);
    std::fflush(stderr);
    // Nothing of the half-started app is torn down: its objects may be in any state.
    std::_Exit(EXIT_FAILURE);
}

namespace {

QCoro::Task<> runStart(StartOptions options)
{
    try {
        co_await startApp(std::move(options));
    } catch (const std::exception &error) {
        endAfterFailedStart(error);
    }
}

} // namespace

void launchApp(StartOptions options)
{
    QCoro::connect(runStart(std::move(options)), QCoreApplication::instance(), [] {});
}
