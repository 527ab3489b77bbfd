// A user's first session with the demo build, step by step: the real bundle against the demo
// site, offscreen, with its own data folder and a null audio sink. Each step is one test
// function and reaches the app through its QML objects (expressions in the root's context,
// items by object name), so a step is added where its screen appears.

#include "demo_run.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Set in the environment of the second start, which runs in a process of its own.
constexpr char secondStartVariable[] = "QUILLFEN_E2E_SECOND_START";

// GStreamer's fake audio sink, which keeps real time; no sound card or sound server needed.
void useNullAudioOutput()
{
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    ranks += QByteArray(ranks.isEmpty() ? "" : ",") + "fakeaudiosink:MAX";
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillfen-no-sound-server");
}

const QString catalogShown = QStringLiteral("QuillfenAppState.catalog.hasCatalog");

// The number of stories in each of the four sections, "music audio literature youth".
QString sectionCounts(const e2e::AppRun &app)
{
    return app
        .evaluate(QStringLiteral("[0, 1, 2, 3].map(s => QuillfenAppState.catalog.stories(s).length).join(' ')"))
        .toString();
}

// The second start: the app alone, the site gone. Prints what it shows; 0 when it shows a
// catalog, 1 when it shows none.
int secondStart()
{
    e2e::AppRun app;
    const QString failure = app.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "second start: %s\n", qPrintable(failure));
        return 1;
    }
    if (!app.waitUntil(catalogShown, 20'000)) {
        std::fputs("second start: no catalog shown\n", stderr);
        return 1;
    }
    app.saveScreenshot(QStringLiteral("e2e_demo_offline"));
    std::printf("sections: %s\n", qPrintable(sectionCounts(app)));
    return 0;
}

} // namespace

class TestE2eDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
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
        QCOMPARE(m_app.evaluate(QStringLiteral("QuillfenAppState.releaseLine")).toString(),
                 QStringLiteral("Version 1.0.3 · Release 20.12.2026"));
    }

    void catalogAppearsInAllSections()
    {
        QVERIFY(m_app.waitUntil(catalogShown));
        m_counts = sectionCounts(m_app);
        const QStringList counts = m_counts.split(u' ');
        QCOMPARE(counts.size(), 4);
        for (const QString &count : counts)
            QVERIFY2(count.toInt() > 0, qPrintable(m_counts));
        QVERIFY(m_app.evaluate(QStringLiteral("QuillfenAppState.catalog.stories(3).some("
                                              "s => s.slug === 'der-leuchtturm-von-hallig-nord' && s.audio.length === 1)"))
                    .toBool());
        QVERIFY(m_app.evaluate(QStringLiteral("QuillfenAppState.catalog.stories(0).some("
                                              "s => s.audio.some(a => a.tracks.length === 3))"))
                    .toBool());
        QVERIFY(QFile::exists(QDir(m_data.path()).filePath(QStringLiteral("QUILLFEN/Katalog/wordpress.json"))));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_catalog"));
    }

    void refreshWorksAndKeepsTheCatalog()
    {
        QVERIFY(m_app.waitUntil(QStringLiteral("!QuillfenAppState.catalog.refreshing")));
        auto *controller = m_app.evaluate(QStringLiteral("QuillfenAppState.catalog")).value<QObject *>();
        QVERIFY(controller);
        QSignalSpy refreshed(controller, SIGNAL(refreshed(bool)));
        QVERIFY(m_app.evaluate(QStringLiteral("QuillfenAppState.catalog.requestRefresh(), true")).toBool());
        QVERIFY(refreshed.wait(20'000));
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(refreshed.first().first().toBool(), true);
        QVERIFY(m_app.evaluate(catalogShown).toBool());
        QCOMPARE(sectionCounts(m_app), m_counts);
    }

    void secondStartOfflineShowsTheCachedCatalog()
    {
        m_site.stop();
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(secondStartVariable), QStringLiteral("1"));
        second.setProcessEnvironment(environment);
        second.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(second.waitForFinished(60'000));
        const QString output = QString::fromLocal8Bit(second.readAllStandardOutput());
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(second.readAllStandardError())));
        QVERIFY2(output.contains(QStringLiteral("sections: ") + m_counts), qPrintable(output));
    }

private:
    QTemporaryDir m_data;
    e2e::DemoSite m_site;
    e2e::AppRun m_app;
    QString m_counts;
};

int main(int argc, char *argv[])
{
    useNullAudioOutput();
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(secondStartVariable))
        return secondStart();
    TestE2eDemo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_demo.moc"
