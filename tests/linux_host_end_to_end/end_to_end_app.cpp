// Shows a root, and after the first frame asks the host to open addresses that tell what
// it saw: whether the window was visible before and after that frame, which replies the
// refused calls got, and whether the host registered the audio player's plugin. Then it closes the window, which ends
// the host.

#include "app_entry.h"
#include "audio_player.h"
#include "engine.h"
#include "method_channel.h"
#include "plugin_registry.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace {

std::string yesNo(bool value)
{
    return value ? "yes" : "no";
}

QCoro::Task<> openLinks(bool visibleBefore, bool visibleAfter)
{
    const MethodChannel links(QStringLiteral("quillfen/external_links"));
    try {
        co_await links.invokeMethod(QStringLiteral("openUrl"),
            "https://example.org/first-frame?visible-before=" + yesNo(visibleBefore)
                + "&visible-after=" + yesNo(visibleAfter));
        std::string refused = "none";
        try {
            co_await links.invokeMethod(QStringLiteral("openUrl"), "http://example.org/");
        } catch (const MethodCallError &error) {
            refused = error.code();
        }
        std::string otherMethod = "answered";
        try {
            co_await links.invokeMethod(QStringLiteral("openURL"), "https://example.org/");
        } catch (const MissingHandlerError &) {
            otherMethod = "not-implemented";
        }
        const bool audioPlayer
            = Engine::current()->plugins()->object<AudioPlayerSource>(QString::fromLatin1(audioPlayerObjectName))
            != nullptr;
        co_await links.invokeMethod(QStringLiteral("openUrl"),
            "https://example.org/replies?http=" + refused + "&openURL=" + otherMethod
                + "&audio-player=" + yesNo(audioPlayer));
    } catch (const ChannelError &) {
        // What was recorded so far tells the test where it went wrong.
    }
    if (Engine::current())
        Engine::current()->view()->close();
}

} // namespace

QUILLFEN_APP_ENTRY_POINT(quillfen_main)
{
    Q_UNUSED(argumentCount);
    Q_UNUSED(arguments);
    Engine *engine = Engine::current();
    engine->showRoot(new QQuickItem);
    const bool visibleBefore = engine->view()->isVisible();
    engine->addNextFrameCallback([visibleBefore] { openLinks(visibleBefore, Engine::current()->view()->isVisible()); });
}
