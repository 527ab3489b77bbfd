/*
 * Checks how SystemTextScale reads, takes over and announces the factor by which the desktop
 * enlarges text. One test gives setFactor usable and unusable values on an instance fixed at 1.0;
 * the other changes the desktop's key through GSettings and expects a live instance to follow.
 * That one is skipped where the schema is missing.
 */
#include "system_text_scale.h"

#include <QSignalSpy>
#include <QTest>

#include <gio/gio.h>

#include <cmath>
#include <limits>

namespace {

// The desktop's interface settings in GSettings' memory backend (set for this test), or null
// where the schema is not installed.
GSettings *desktopInterface()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    // Looked up first because g_settings_new ends the process when the schema is not installed.
    GSettingsSchema *schema
        = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema)
        return nullptr;
    // The lookup gave a reference of its own; g_settings_new finds the schema again by its id.
    g_settings_schema_unref(schema);
    return g_settings_new("org.gnome.desktop.interface");
}

} // namespace

class TestSystemTextScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setFactor_data();
    void setFactor();
    void followsTheDesktopSetting();
};

void TestSystemTextScale::setFactor_data()
{
    QTest::addColumn<qreal>("factor");
    QTest::addColumn<qreal>("expected");
    QTest::addColumn<int>("signals");
    QTest::addRow("larger text") << 1.25 << 1.25 << 1;
    // The instance starts at 1.0, so whatever ends up as 1.0 is no change and sends no signal.
    QTest::addRow("the same again") << 1.0 << 1.0 << 0;
    QTest::addRow("zero counts as none") << 0.0 << 1.0 << 0;
    QTest::addRow("negative counts as none") << -2.0 << 1.0 << 0;
    QTest::addRow("not a number counts as none") << std::numeric_limits<qreal>::quiet_NaN() << 1.0 << 0;
}

void TestSystemTextScale::setFactor()
{
    QFETCH(qreal, factor);
    QFETCH(qreal, expected);
    QFETCH(int, signals);
    const auto scale = SystemTextScale::fixed(1.0);
    QSignalSpy changed(scale.get(), &SystemTextScale::factorChanged);
    scale->setFactor(factor);
    QCOMPARE(scale->factor(), expected);
    QCOMPARE(changed.count(), signals);
}

void TestSystemTextScale::followsTheDesktopSetting()
{
    GSettings *settings = desktopInterface();
    if (!settings)
        QSKIP("The desktop's interface settings schema (gsettings-desktop-schemas) is not installed");
    // Releases the settings also when a failed check returns early.
    const auto release = qScopeGuard([settings] { g_object_unref(settings); });
    QVERIFY(g_settings_set_double(settings, "text-scaling-factor", 1.5));
    QCOMPARE(SystemTextScale::readSystemFactor(), 1.5);

    SystemTextScale scale;
    QCOMPARE(scale.factor(), 1.5);
    QSignalSpy changed(&scale, &SystemTextScale::factorChanged);
    QVERIFY(g_settings_set_double(settings, "text-scaling-factor", 1.25));
    // The change may need the event loop to arrive, so it is waited for.
    QTRY_COMPARE(scale.factor(), 1.25);
    QCOMPARE(changed.count(), 1);
}

QTEST_GUILESS_MAIN(TestSystemTextScale)
#include "tst_system_text_scale.moc"
