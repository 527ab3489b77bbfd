// The real host program and engine in a bundle of their own, with the app library the row
// names, started offscreen like a user would start it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A host that never ends is a failing test, not a hanging one.
constexpr int processLimitMs = 60'000;

} // namespace

class TestLinuxHostEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startAndStop_data();
    void startAndStop();
};

void TestLinuxHostEndToEnd::startAndStop_data()
{
    QTest::addColumn<QString>("appLibrary");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QByteArray>("standardError");
    // The addresses carry the app's own findings: the window is hidden before the first frame and
    // visible after it, plain http is refused with invalid_url, and openURL has no handler.
    QTest::addRow("app opens links after its first frame, then closes the window")
        << END_TO_END_APP << 0
        << QStringList { "https://example.org/first-frame?visible-before=no&visible-after=yes",
               "https://example.org/replies?http=invalid_url&openURL=not-implemented&audio-player=yes" }
        << QByteArray();
    // An empty name leaves data/app.so out of the bundle altogether; the host must then exit with
    // 1 and open nothing.
    QTest::addRow("no app library") << QString() << 1 << QStringList() << QByteArray();
    QTest::addRow("app library that is no library")
        << QStringLiteral("text") << 1 << QStringList() << QByteArray("Failed to create view controller.\n");
}

void TestLinuxHostEndToEnd::startAndStop()
{
    QFETCH(QString, appLibrary);
    QFETCH(int, exitCode);
    QFETCH(QStringList, opened);
    QFETCH(QByteArray, standardError);

    QTemporaryDir bundle;
    QVERIFY(bundle.isValid());
    const QDir folder(bundle.path());
    // Copies, not links: the program finds data/ beside its own file.
    QVERIFY(QFile::copy(QStringLiteral(HOST_PROGRAM), folder.filePath(QStringLiteral("quillfen"))));
    QVERIFY(QFile::copy(QStringLiteral(ENGINE_LIBRARY), folder.filePath(QStringLiteral("libquillfen_engine.so"))));
    QVERIFY(QFile::copy(
        QStringLiteral(AUDIO_PLAYER_PLUGIN), folder.filePath(QStringLiteral("libquillfen_audio_player_plugin.so"))));
    QVERIFY(folder.mkpath(QStringLiteral("data")));
    // A link is enough for the assets, since they are reached through data/ and not looked up from
    // their own location.
    QVERIFY(QFile::link(QStringLiteral(BUNDLE_ASSETS), folder.filePath(QStringLiteral("data/quillfen_assets"))));
    const QString app = folder.filePath(QStringLiteral("data/app.so"));
    // "text" is a marker and not a path: the file is then created in place, with content that
    // cannot be loaded as a library.
    if (appLibrary == QLatin1String("text")) {
        QFile text(app);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no library");
    } else if (!appLibrary.isEmpty()) {
        QVERIFY(QFile::copy(appLibrary, app));
    }

    // The recording opener goes first on the search path.
    QVERIFY(folder.mkpath(QStringLiteral("bin")));
    const QString record = folder.filePath(QStringLiteral("opened"));
    QFile opener(folder.filePath(QStringLiteral("bin/xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // Appends one line per call, so the two addresses of the first row end up in the record in the
    // order they were opened.
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record.toUtf8() + "'\n");
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
        folder.filePath(QStringLiteral("bin")) + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(environment);
    // The working directory is not the bundle, so a lookup of data/ relative to it would not find
    // the bundle's files.
    host.setWorkingDirectory(QDir::tempPath());
    host.start(
        folder.filePath(QStringLiteral("quillfen")), { QStringLiteral("--ignored"), QStringLiteral("zwei Wörter") });
    // On a timeout this returns early; the QProcess destructor then kills the host, and does so
    // before the older bundle object removes its folder.
    QVERIFY(host.waitForFinished(processLimitMs));
    const QByteArray errors = host.readAllStandardError();
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exitCode);
    // An empty column leaves the error output unchecked. Otherwise the text must come last, and
    // earlier lines are allowed.
    if (!standardError.isEmpty())
        QVERIFY2(errors.endsWith(standardError), errors.constData());

    QStringList recorded;
    QFile log(record);
    // The record does not exist if no address was opened; the list then stays empty, as the
    // failing rows expect.
    if (log.open(QIODevice::ReadOnly))
        recorded = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(recorded, opened);
}

QTEST_GUILESS_MAIN(TestLinuxHostEndToEnd)
#include "tst_linux_host_end_to_end.moc"
