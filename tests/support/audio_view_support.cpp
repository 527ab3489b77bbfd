/*
 * Puts fakes behind the process-wide audio player factory and lets tests look into a QML scene
 * through item lookups. AudioViewWorld holds the factory scope as its first member, so the
 * replacement is in place before its app state and scene are built.
 */
#include "audio_view_support.h"

#include <QMetaEnum>
#include <QQuickItem>
#include <QTest>

namespace testsupport {

FakePlayerFactoryScope::FakePlayerFactoryScope()
    : m_previous(setAudioPlayerFactory([this] {
        // The caller owns the fake; m_player only borrows it and is valid while that owner keeps
        // it.
        auto player = std::make_unique<FakeAudioPlayer>();
        m_player = player.get();
        return player;
    }))
{ }

FakePlayerFactoryScope::~FakePlayerFactoryScope()
{
    setAudioPlayerFactory(std::move(m_previous));
}

AudioItem audioFile(const QString &name, std::optional<qint64> durationMs, QList<Track> tracks)
{
    return AudioItem { durationMs, std::nullopt, std::move(tracks),
        QUrl(QStringLiteral("https://quillfen.example/audio/") + name + QStringLiteral(".mp3")) };
}

QQuickItem *itemSoon(const QmlScene &scene, const QString &objectName)
{
    QQuickItem *found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = scene.find(objectName)) != nullptr; }, 2000))
        qFatal("No item named %s", qPrintable(objectName));
    return found;
}

AudioViewWorld::AudioViewWorld(QSize size, const QmlUrlPolicy &policy)
    : m_scene(size, policy)
{ }

bool pictureGaveUp(const QQuickItem *cover)
{
    // The first image found decides, and a cover without one counts as not given up.
    for (const QQuickItem *child : cover->findChildren<QQuickItem *>()) {
        if (!child->inherits("QQuickImageBase"))
            continue;
        const QMetaObject *meta = child->metaObject();
        const QMetaEnum status = meta->enumerator(meta->indexOfEnumerator("Status"));
        const int now = child->property("status").toInt();
        return now == status.keyToValue("Null") || now == status.keyToValue("Error");
    }
    return false;
}

} // namespace testsupport
