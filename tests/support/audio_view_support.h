#pragma once

// What the audio view tests share: fake players for the playback, audio files built in code,
// and a wait for items that the views make a little later.

#include "audio_player_factory.h"
#include "catalog.h"
#include "fake_audio_player.h"
#include "qml_scene.h"
#include "test_app_state.h"

namespace testsupport {

// Makes fake players for as long as it lives; `player()` is the one made last.
class FakePlayerFactoryScope
{
public:
    FakePlayerFactoryScope();
    ~FakePlayerFactoryScope();
    FakePlayerFactoryScope(const FakePlayerFactoryScope &) = delete;
    FakePlayerFactoryScope &operator=(const FakePlayerFactoryScope &) = delete;

    [[nodiscard]] FakeAudioPlayer *player() const { return m_player; }

private:
    FakeAudioPlayer *m_player = nullptr;
    AudioPlayerFactory m_previous;
};

// A file of the label's test site, without a title of its own.
[[nodiscard]] AudioItem audioFile(
    const QString &name, std::optional<qint64> durationMs = std::nullopt, QList<Track> tracks = {});

// The item with this objectName, waiting up to two seconds for repeaters and layouts to make
// it; ends the test program when there is none.
[[nodiscard]] QQuickItem *itemSoon(const QmlScene &scene, const QString &objectName);
// Whether the picture inside `cover` (its first Image) is done with its source: nothing to
// load, or a load that failed. Until then a cover shows its symbol whatever becomes of it.
[[nodiscard]] bool pictureGaveUp(const QQuickItem *cover);

// A view test's world: fake players, an app state whose playback plays on them, and an
// offscreen scene, torn down in the reverse order.
class AudioViewWorld
{
public:
    explicit AudioViewWorld(QSize size, const QmlUrlPolicy &policy = appQmlUrlPolicy());

    [[nodiscard]] Playback &playback() { return *m_app.state().playback(); }
    // The fake made at the playback's first operation.
    [[nodiscard]] FakeAudioPlayer &player() { return *m_players.player(); }
    [[nodiscard]] bool hasPlayer() const { return m_players.player() != nullptr; }
    [[nodiscard]] QmlScene &scene() { return m_scene; }
    // itemSoon in this scene.
    [[nodiscard]] QQuickItem *item(const QString &objectName) const { return itemSoon(m_scene, objectName); }

private:
    FakePlayerFactoryScope m_players;
    TestAppState m_app;
    QmlScene m_scene;
};

} // namespace testsupport
