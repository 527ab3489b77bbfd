#pragma once

// The media session on the Linux session bus: MPRIS 2 (org.mpris.MediaPlayer2 and its
// Player interface) at /org/mpris/MediaPlayer2, under org.mpris.MediaPlayer2.quillfen, or
// with an instance suffix when another QUILLFEN holds that name.

#include "media_session.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class MprisPlayerAdaptor;

inline const QString mprisServicePrefix = QStringLiteral("org.mpris.MediaPlayer2.quillfen");
inline const QString mprisObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

class MprisService : public QObject, public MediaSession
{
    Q_OBJECT

public:
    // Published on `bus` under the first free name; null, without a word, when the bus is
    // not connected or takes neither name. `desktopEntry` is the desktop file's name without
    // its ending.
    [[nodiscard]] static std::unique_ptr<MprisService> publish(
        QDBusConnection bus, MediaSessionCommands &commands, QString desktopEntry);
    ~MprisService() override;

    [[nodiscard]] const QString &serviceName() const { return m_serviceName; }
    [[nodiscard]] const QString &desktopEntry() const { return m_desktopEntry; }
    [[nodiscard]] MediaSessionCommands &commands() const { return m_commands; }
    [[nodiscard]] const MediaSessionValues &values() const { return m_values; }

    void update(const MediaSessionValues &values) override;
    void seeked(qint64 positionMs) override;

private:
    MprisService(QDBusConnection bus, MediaSessionCommands &commands, QString desktopEntry);
    void announce(const QString &interface, const QVariantMap &changed);

    QDBusConnection m_bus;
    MediaSessionCommands &m_commands;
    QString m_desktopEntry;
    QString m_serviceName;
    MediaSessionValues m_values;
    MprisPlayerAdaptor *m_player = nullptr;
};

// The session bus when this session has one; not connected otherwise. Never starts a bus of
// its own (libdbus would otherwise launch one on an X display that has none).
[[nodiscard]] QDBusConnection sessionBusIfAny();
