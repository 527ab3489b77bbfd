#pragma once

// Native plugins publish named objects through their registrar (the audio player under
// "audio_player"); the app looks them up in the engine's registry at first use.

#include "binary_messenger.h"
#include "engine_export.h"
#include "quillfen_engine.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class PluginRegistry;

class QUILLFEN_ENGINE_EXPORT PluginRegistrar
{
public:
    // A plugin library's registration function receives the C handle; this is its C++ side.
    [[nodiscard]] static PluginRegistrar *fromHandle(QuillfenPluginRegistrar *handle);
    [[nodiscard]] QuillfenPluginRegistrar *handle();

    [[nodiscard]] const QString &pluginName() const { return m_pluginName; }
    [[nodiscard]] BinaryMessenger *messenger() const;

    // The registry becomes the object's parent, so it lives as long as the engine. Publishing
    // a name again deletes the object published before.
    void publish(const QString &name, QObject *object);

private:
    friend class PluginRegistry;
    PluginRegistrar(PluginRegistry &registry, QString pluginName);

    PluginRegistry &m_registry;
    QString m_pluginName;
};

class QUILLFEN_ENGINE_EXPORT PluginRegistry : public QObject
{
    Q_OBJECT

public:
    explicit PluginRegistry(BinaryMessenger *messenger, QObject *parent = nullptr);

    // Created on first request for the name.
    [[nodiscard]] PluginRegistrar *registrar(const QString &pluginName);

    // Null when no plugin has published the name.
    [[nodiscard]] QObject *object(const QString &name) const;
    template <typename T> [[nodiscard]] T *object(const QString &name) const
    {
        // dynamic_cast: a published interface need not carry meta-object information.
        return dynamic_cast<T *>(object(name));
    }

    [[nodiscard]] BinaryMessenger *messenger() const { return m_messenger; }

private:
    friend class PluginRegistrar;
    void publish(const QString &name, QObject *object);

    QPointer<BinaryMessenger> m_messenger;
    QHash<QString, std::shared_ptr<PluginRegistrar>> m_registrars;
    QHash<QString, QPointer<QObject>> m_objects;
};
