/*
 * Keeps one registrar per plugin name and one published object per object name; a registrar
 * forwards messenger lookups and publishing to the registry that made it, by reference, so it must
 * not be used after that registry is gone.
 */
#include "plugin_registry.h"

#include "binary_messenger.h"

PluginRegistrar::PluginRegistrar(PluginRegistry &registry, QString pluginName)
    : m_registry(registry)
    , m_pluginName(std::move(pluginName))
{ }

PluginRegistrar *PluginRegistrar::fromHandle(QuillfenPluginRegistrar *handle)
{
    return reinterpret_cast<PluginRegistrar *>(handle);
}

QuillfenPluginRegistrar *PluginRegistrar::handle()
{
    return reinterpret_cast<QuillfenPluginRegistrar *>(this);
}

BinaryMessenger *PluginRegistrar::messenger() const
{
    return m_registry.messenger();
}

void PluginRegistrar::publish(const QString &name, QObject *object)
{
    m_registry.publish(name, object);
}

PluginRegistry::PluginRegistry(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
{ }

PluginRegistrar *PluginRegistry::registrar(const QString &pluginName)
{
    auto &registrar = m_registrars[pluginName];
    // The constructor is private, so std::make_shared could not call it. The registrar lives
    // outside the hash's storage, so the returned pointer stays valid when the hash grows.
    if (!registrar)
        registrar.reset(new PluginRegistrar(*this, pluginName));
    return registrar.get();
}

QObject *PluginRegistry::object(const QString &name) const
{
    return m_objects.value(name);
}

void PluginRegistry::publish(const QString &name, QObject *object)
{
    QPointer<QObject> &slot = m_objects[name];
    // Publishing the same object again must stop here, or the delete below would destroy the
    // object being published.
    if (slot == object)
        return;
    delete slot.data();
    slot = object;
    if (object)
        object->setParent(this);
}
