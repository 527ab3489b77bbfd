// A user's first session with the demo build, step by step: the real bundle against the demo
// site, offscreen, with its own data folder and a null audio sink. Each step is one test
// function and finds what it needs by object name, so a step is added where its screen
// appears.

#include "demo_run.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

namespace {

// GStreamer's fake audio sink, which keeps real time; no sound card or sound server needed.
void useNullAudioOutput()
{
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    ranks += QByteArray(ranks.isEmpty() ? "" : ",") + "fakeaudiosink:MAX";
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillfen-no-sound-server");
}

} // namespace

class TestE2eDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        useNullAudioOutput();
        QVERIFY(m_data.isValid());
        // The app finds its data folder here; nothing of the user's own is read or written.
        qputenv("LOCALAPPDATA", m_data.path().toUtf8());
        const QString siteFailure = m_site.start();
        QVERIFY2(siteFailure.isEmpty(), qPrintable(siteFailure));
        const QString appFailure = m_app.start();
        QVERIFY2(appFailure.isEmpty(), qPrintable(appFailure));
    }

    void cleanupTestCase() { m_site.stop(); }

    void startShowsTheInstalledRelease()
    {
        QObject *root = m_app.root();
        QVERIFY(root);
        QTRY_COMPARE_WITH_TIMEOUT(root->property("releaseLine").toString(),
                                  QStringLiteral("Version 1.0.3 · Release 20.12.2026"), 10'000);
        m_app.saveScreenshot(QStringLiteral("e2e_demo_start"));
    }

private:
    QTemporaryDir m_data;
    e2e::DemoSite m_site;
    e2e::AppRun m_app;
};

QTEST_MAIN(TestE2eDemo)
#include "tst_e2e_demo.moc"
