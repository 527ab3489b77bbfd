#pragma once

// What the audio view tests share: a playback over the fake player, audio files built in
// code, and a window that shows a piece of QML offscreen.

#include "audio_player_factory.h"
#include "fake_audio_player.h"
#include "playback.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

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

// A file of the label's test site; each track as (start, title).
[[nodiscard]] AudioItem audioFile(const QString &name, std::optional<qint64> durationMs = std::nullopt,
                                  QList<Track> tracks = {});

// The audio views' QML module and a QML engine that finds it.
void registerAudioViews(QQmlEngine &engine);

// A window of the given size showing `qml` (a document importing what it needs), with
// `properties` set before it completes. Fails the test when the QML does not load.
class QmlScene
{
public:
    QmlScene(const QByteArray &qml, const QVariantMap &properties, QSize size = {900, 700});
    ~QmlScene();

    [[nodiscard]] QQuickWindow &window() { return m_window; }
    [[nodiscard]] QQuickItem *root() const { return m_root; }
    [[nodiscard]] QQmlEngine &engine() { return m_engine; }
    // The item with this objectName in the window, waiting for it a little; ends the test
    // program when there is none.
    [[nodiscard]] QQuickItem *item(const QString &objectName) const;
    // The same without waiting; none when there is none.
    [[nodiscard]] QQuickItem *find(const QString &objectName) const;
    // Saves what the window shows as <name>.png into the screenshot folder.
    void saveScreenshot(const QString &name);

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    QQuickItem *m_root = nullptr;
};

// A click in the middle of the item, as a mouse would make it.
void click(QQuickItem *item);

} // namespace testsupport
