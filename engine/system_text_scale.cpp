/*
 * Holds a text scale factor and signals when it changes. One of three platform branches supplies
 * readSystemFactor and the Watcher: the Windows registry, GSettings, or a fallback that reports
 * 1.0 and watches nothing. Values read at construction and values delivered later both pass
 * through usableFactor, so the stored factor is positive and finite. The class header has to come
 * before the platform test, because the Qt headers it includes define Q_OS_WIN.
 */
#include "system_text_scale.h"

#include <cmath>

#if defined(Q_OS_WIN)
#include <QWinEventNotifier>
#include <windows.h>
#elif defined(QUILLFEN_HAVE_GIO)
#include <gio/gio.h>
#endif

namespace {

// NaN, infinities, zero and negative numbers become 1.0. The finite test is needed because
// positive infinity would pass the comparison with 0.
qreal usableFactor(qreal factor)
{
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

#if defined(Q_OS_WIN)
const wchar_t accessibilityKey[] = L"Software\\Microsoft\\Accessibility";
#elif defined(QUILLFEN_HAVE_GIO)
const char interfaceSchema[] = "org.gnome.desktop.interface";
const char textScalingKey[] = "text-scaling-factor";

// The desktop's interface settings, or null where the schema is not installed (asking GIO for
// a schema it does not know ends the process).
GSettings *interfaceSettings()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    // TRUE also searches the parent sources. The result is an owned reference, released below,
    // while the default source is borrowed and must not be released.
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE);
    if (!schema)
        return nullptr;
    // Reading a key that the schema lacks would end the process just as a missing schema does, so
    // both are checked before any settings object is made.
    const bool hasKey = g_settings_schema_has_key(schema, textScalingKey);
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(interfaceSchema) : nullptr;
}
#endif

} // namespace

#if defined(Q_OS_WIN)

// "Make text bigger" is TextScaleFactor (percent, 100 to 225) under the accessibility key; the
// key is watched for changes with a registry notification.
class SystemTextScale::Watcher
{
public:
    explicit Watcher(SystemTextScale *owner)
    {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, accessibilityKey, 0, KEY_NOTIFY | KEY_QUERY_VALUE, &m_key)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        // The first FALSE makes the event reset itself once a wait has seen it, so no code here
        // has to clear it.
        m_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!m_event)
            return;
        m_notifier = std::make_unique<QWinEventNotifier>(m_event);
        QObject::connect(m_notifier.get(), &QWinEventNotifier::activated, owner, [this, owner] {
            // A registry notification fires once per request. Arming before reading means that a
            // change made during the read raises the event again instead of being lost.
            arm();
            owner->setFactor(SystemTextScale::readSystemFactor());
        });
        arm();
    }
    ~Watcher()
    {
        // The notifier goes first, as it waits on the event handle closed next and its handler
        // uses this watcher.
        m_notifier.reset();
        if (m_event)
            CloseHandle(m_event);
        if (m_key)
            RegCloseKey(m_key);
    }

private:
    void arm()
    {
        // FALSE leaves subkeys out, and TRUE makes the call return at once and signal the event
        // later instead of blocking.
        if (m_key && m_event)
            RegNotifyChangeKeyValue(m_key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_event, TRUE);
    }

    HKEY m_key = nullptr;
    HANDLE m_event = nullptr;
    std::unique_ptr<QWinEventNotifier> m_notifier;
};

qreal SystemTextScale::readSystemFactor()
{
    DWORD percent = 0;
    DWORD size = sizeof(percent);
    if (RegGetValueW(
            HKEY_CURRENT_USER, accessibilityKey, L"TextScaleFactor", RRF_RT_REG_DWORD, nullptr, &percent, &size)
        != ERROR_SUCCESS)
        return 1.0;
    // The registry holds a percentage: 150 gives 1.5, while 0 gives 0.0 and so falls back to 1.0.
    return usableFactor(percent / 100.0);
}

#elif defined(QUILLFEN_HAVE_GIO)

// GSettings reports changes through the GLib main loop, which Qt's event loop runs on Linux.
class SystemTextScale::Watcher
{
public:
    explicit Watcher(SystemTextScale *owner)
        : m_settings(interfaceSettings())
    {
        if (!m_settings)
            return;
        m_handler = g_signal_connect(m_settings, "changed::text-scaling-factor", G_CALLBACK(&Watcher::changed), owner);
    }
    ~Watcher()
    {
        if (!m_settings)
            return;
        g_signal_handler_disconnect(m_settings, m_handler);
        g_object_unref(m_settings);
    }

private:
    static void changed(GSettings *settings, const char *, gpointer owner)
    {
        static_cast<SystemTextScale *>(owner)->setFactor(g_settings_get_double(settings, textScalingKey));
    }

    GSettings *m_settings;
    gulong m_handler = 0;
};

qreal SystemTextScale::readSystemFactor()
{
    GSettings *settings = interfaceSettings();
    if (!settings)
        return 1.0;
    const double factor = g_settings_get_double(settings, textScalingKey);
    g_object_unref(settings);
    return usableFactor(factor);
}

#else

class SystemTextScale::Watcher
{
public:
    explicit Watcher(SystemTextScale *) { }
};

qreal SystemTextScale::readSystemFactor()
{
    return 1.0;
}

#endif

// m_factor is declared before m_watcher, so it is set before the watcher receives this object, and
// it outlives the watcher on destruction.
SystemTextScale::SystemTextScale(QObject *parent)
    : QObject(parent)
    , m_factor(readSystemFactor())
    , m_watcher(std::make_unique<Watcher>(this))
{ }

SystemTextScale::SystemTextScale(FixedTag, qreal factor)
    : m_factor(usableFactor(factor))
{ }

// Defined here because the header only declares Watcher, and unique_ptr needs the complete type to
// delete it.
SystemTextScale::~SystemTextScale() = default;

std::unique_ptr<SystemTextScale> SystemTextScale::fixed(qreal factor)
{
    return std::unique_ptr<SystemTextScale>(new SystemTextScale(FixedTag {}, factor));
}

void SystemTextScale::setFactor(qreal factor)
{
    const qreal usable = usableFactor(factor);
    // The registry watch covers the whole key, so a change to another value there arrives with the
    // same factor and ends here without a signal.
    if (usable == m_factor)
        return;
    m_factor = usable;
    Q_EMIT factorChanged();
}
