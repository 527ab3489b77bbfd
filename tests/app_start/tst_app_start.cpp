/*
 * Starts the app on an engine that stands on a temporary asset folder and checks what the start
 * leaves behind: root item, release line, diagnostics, licences, audio player and app state.
 * Before a test, init() writes the basic assets, points the user data folder into the same place
 * and makes engine and view; the test then adds its own assets and usually runs startApp() with
 * options(), whose catalog site cannot be reached. One test swaps in an engine on the bundle's
 * assets to look at the first frame. Starts that fail end their process, so they run in a child
 * program whose exit code and error output are read.
 */
#include "app_start.h"

#include "assets.h"
#include "audio_player_factory.h"
#include "diagnostic_capture.h"
#include "engine.h"
#include "errors.h"
#include "fake_site.h"
#include "licence_registry.h"
#include "plugin_registry.h"
#include "qml_modules.h"
#include "quillfen_app_state.h"
#include "task_runner.h"
#include "test_app_state.h"
#include "wordpress_catalog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// Ends each call at once and reports the stopped state whatever was called. The co_return in the
// empty bodies is what makes them coroutines with a task to return.
class SilentPlayer final : public AudioPlayer
{
public:
    // Drops the events it is given, so no callback ever comes from this player.
    void setEvents(AudioPlayerEvents) override { }
    QCoro::Task<> play(QString, std::chrono::microseconds) override { co_return; }
    QCoro::Task<> pause() override { co_return; }
    QCoro::Task<> resume() override { co_return; }
    QCoro::Task<> seek(std::chrono::microseconds) override { co_return; }
    [[nodiscard]] AudioPlayerState state() const override { return AudioPlayerState::stopped; }
};

// Records how players are asked for. The test keeps a plain pointer to it after publishing it and
// reads the two fields from there.
class SilentPlayerSource final : public AudioPlayerSource
{
public:
    std::unique_ptr<AudioPlayer> createPlayer(const QSslConfiguration &tls) override
    {
        ++made;
        // Overwritten by each call, so it holds the certificates of the latest player made.
        trusted = tls.caCertificates();
        return std::make_unique<SilentPlayer>();
    }
    int made = 0;
    QList<QSslCertificate> trusted;
};

} // namespace

// Qt Test calls init() and cleanup() around each test and, for a test with a _data function,
// around each of its rows, so no row sees another's assets or engine.
class TestAppStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void startShowsRootWithRelease_data();
    void startShowsRootWithRelease();
    void licencesAreReadOnlyWhenRegistryIsRead();
    void audioPlayerComesFromThePlugin();
    void appStateOwnsTheStartedCatalog();
    void failedStartEndsTheProcess_data();
    void failedStartEndsTheProcess();
    void theFirstFrameShowsTheWholeMainMenu_data();
    void theFirstFrameShowsTheWholeMainMenu();

private:
    void writeAsset(const QString &key, const QByteArray &bytes);

    // The catalog goes in as a function that builds it, with the site captured by value, so the
    // options stay valid after this method's local URL is gone.
    [[nodiscard]] StartOptions options() const;

    // Declared before the engine and so destroyed after it: the engine was given this folder's
    // path.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Parent of the app state once a start has run; resetting it ends that state too.
    std::unique_ptr<Engine> m_engine;
};

void TestAppStart::init()
{
    // Replacing the pointer deletes the former QTemporaryDir, which removes its folder and the
    // files in it.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    writeAsset(fontLicenceAsset, "Copyright 2022 The Bricolage Grotesque Project Authors\n\nSIL OPEN FONT LICENSE\n");
    // One shipped package whose text lies beside the index. It is the second entry that the
    // licence test expects after the font.
    writeAsset(QStringLiteral("assets/licences/index.json"),
        R"([{"package": "libzip4", "text": "libzip4.txt", "libraries": ["libzip.so.4"]}])");
    writeAsset(QStringLiteral("assets/licences/libzip4.txt"), "Files: *\nLicense: BSD-3-clause\n");
    // An environment variable belongs to the whole process, so it is set again for each new
    // folder. The failed-start test gives its child the same path explicitly.
    qputenv("LOCALAPPDATA", m_folder->filePath(QStringLiteral("data")).toLocal8Bit());
    registerQmlModules();
    // Made before the test writes its own assets: a manifest written after this point is still
    // found when the start reads it.
    m_engine = std::make_unique<Engine>(m_folder->path());
    m_engine->createView(QSize(1280, 720));
}

StartOptions TestAppStart::options() const
{
    const QUrl site = testsupport::unreachableApiBase();
    return { appRootComponent, [site] { return WordPressCatalog(site, WordPressCatalog::quillfen().cacheFile()); },
        {} };
}

void TestAppStart::cleanup()
{
    // The engine goes first and takes the app state with it. The registry, the asset reader and
    // the player factory do not belong to an engine object; left as they are, they would carry
    // over into the next test.
    m_engine.reset();
    LicenceRegistry::reset();
    setAssetReader({});
    setAudioPlayerFactory({});
}

void TestAppStart::writeAsset(const QString &key, const QByteArray &bytes)
{
    const QString path = m_folder->filePath(key);
    // Keys hold folders, as in assets/licences/index.json. mkpath() makes the absent ones and also
    // succeeds when they exist.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    // WriteOnly truncates, so a second write under the same key replaces the asset; the licence
    // test relies on that. The file is flushed and closed when it goes out of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void TestAppStart::startShowsRootWithRelease_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("releaseLine");
    QTest::addColumn<QStringList>("diagnostics");
    // The build suffix +16 is dropped and the date 2026-12-20 is turned round to 20.12.2026.
    QTest::addRow("version and date") << QByteArray("version: 1.0.3+16\nquillfen_release_date: 2026-12-20\n")
                                      << "Version 1.0.3 · Release 20.12.2026" << QStringList();
    // A manifest that can be read but names no version gives an empty line without a diagnostic;
    // the next row, where reading fails, gives one.
    QTest::addRow("no version line") << QByteArray("name: quillfen\n") << "" << QStringList();
    QTest::addRow("no manifest asset")
        << QByteArray() << ""
        << QStringList { "Installierte Version konnte nicht gelesen werden: Asset nicht verfügbar, "
                         "Pfad = 'assets/app_manifest.yaml' (no such asset)" };
}

void TestAppStart::startShowsRootWithRelease()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QString, releaseLine);
    QFETCH(QStringList, diagnostics);
    // An empty value stands for no asset at all, not for an empty file.
    if (!manifest.isEmpty())
        writeAsset(QStringLiteral("assets/app_manifest.yaml"), manifest);
    // Capturing has to begin before the start, which logs the unreadable manifest while it runs.
    testsupport::DiagnosticCapture captured;
    testsupport::runTask(startApp(options()));

    QQuickItem *root = m_engine->root();
    QVERIFY(root);
    QCOMPARE(root->property("releaseLine").toString(), releaseLine);
    QCOMPARE(root->size(), QSizeF(1280, 720));
    // The whole list is compared. The failing catalog refresh adds no line here, because it begins
    // only after the first frame.
    QCOMPARE(captured.lines(), diagnostics);

    // A picture is saved on request only, and just for the row with a release line, so the other
    // rows do not overwrite it.
    if (qEnvironmentVariableIsSet("QUILLFEN_SCREENSHOT_DIR") && !releaseLine.isEmpty()) {
        QDir().mkpath(qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR"));
        QVERIFY(m_engine->view()->grabWindow().save(
            qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR") + QStringLiteral("/app_root.png")));
    }
}

namespace {

// Whether the picture's part of the frame shows a picture rather than one flat colour.
bool showsPicture(const QImage &frame, const QRect &area)
{
    // Samples a grid of about ten by ten points: an area 100 pixels high is read at every tenth
    // row. The lower bound of 1 keeps the loops moving when a side is shorter than ten pixels,
    // where the division gives 0.
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += std::max(1, area.height() / 10))
        for (int x = area.left(); x < area.right(); x += std::max(1, area.width() / 10))
            colours.insert(frame.pixel(x, y));
    // A flat area yields one colour, and a flat area with a few edges still stays at or below
    // eight.
    return colours.size() > 8;
}

// The section tiles' places in the window, by name.
void collectTilePlaces(QQuickItem *item, QHash<QString, QRectF> *places)
{
    // Scene coordinates make tiles under different parents comparable. Hidden tiles are left out;
    // isVisible() is also false when a parent is hidden.
    if (item->objectName().startsWith(QLatin1String("tile-")) && item->isVisible())
        places->insert(item->objectName(), item->mapRectToScene(item->boundingRect()));
    for (QQuickItem *child : item->childItems())
        collectTilePlaces(child, places);
}

// Returns rectangles by value, so the places of the first frame can be compared with those of a
// later one.
QHash<QString, QRectF> tilePlaces(QQuickItem *root)
{
    QHash<QString, QRectF> places;
    collectTilePlaces(root, &places);
    return places;
}

} // namespace

void TestAppStart::theFirstFrameShowsTheWholeMainMenu_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("footerWhenShown");
    // The footer is never part of the first frame. Below the fold of a usual window it is
    // made after the first frame that the shown window draws; a window tall enough to show
    // it has it before it appears.
    QTest::newRow("1280x720") << 720 << false;
    QTest::newRow("1280x1400") << 1400 << true;
}

// The app's own start with the bundle's assets: the first frame the window shows holds the
// whole main menu with its pictures, and nothing of it moves afterwards.
void TestAppStart::theFirstFrameShowsTheWholeMainMenu()
{
    QFETCH(int, height);
    QFETCH(bool, footerWhenShown);
    // The engine from init() stands on the temporary folder. It is ended before its successor on
    // the bundle's assets is made.
    m_engine.reset();
    m_engine = std::make_unique<Engine>(QStringLiteral(BUNDLE_ASSETS));
    m_engine->createView(QSize(1280, height));
    QQuickWindow *view = m_engine->view();
    QImage first;
    QHash<QString, QRectF> placesAtFirst;
    // Starts as true, so that the check below fails unless the callback has really looked.
    bool footerAtFirst = true;
    // Empty until the second callback has run, which tells "not drawn yet" from "drawn without a
    // footer".
    std::optional<bool> footerAtShownFrame;
    // Searches anew at each call, since the footer is made later than the root; null means it does
    // not exist yet.
    const auto footer = [&] { return m_engine->root()->findChild<QQuickItem *>(QStringLiteral("appFooter")); };
    // As the host does: the first frame's callback, which shows the window. The app's own
    // callbacks (the catalog, the update check) come after it.
    m_engine->addNextFrameCallback([&] {
        // Picture, places and footer are taken before the window is made visible, so they describe
        // what it will show when it appears.
        first = view->grabWindow();
        placesAtFirst = tilePlaces(m_engine->root());
        footerAtFirst = footer() != nullptr;
        view->setVisible(true);
        // Registered from inside the first callback, so it runs with the following frame, the
        // first that the visible window draws.
        m_engine->addNextFrameCallback([&] { footerAtShownFrame = footer() != nullptr; });
    });
    testsupport::runTask(startApp(options()));
    // The finished start does not include a drawn frame; the event loop has to run until the
    // callback has been called.
    QTRY_VERIFY(!first.isNull());
    QVERIFY(!footerAtFirst);
    QTRY_VERIFY(footerAtShownFrame.has_value());
    QCOMPARE(*footerAtShownFrame, footerWhenShown);
    // In both rows the footer turns up in the end, whether before or after the window was shown.
    QTRY_VERIFY(footer());
    if (height == 720 && qEnvironmentVariableIsSet("QUILLFEN_SCREENSHOT_DIR")) {
        QDir().mkpath(qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR"));
        QVERIFY(first.save(qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR") + QStringLiteral("/first_frame.png")));
    }

    QCOMPARE(placesAtFirst.size(), 4);
    // Places are in logical units, the grabbed image in device pixels: with a ratio of 2, a
    // picture at 10, 20 is sampled from 20, 40.
    const qreal scale = first.devicePixelRatio();
    for (auto place = placesAtFirst.cbegin(); place != placesAtFirst.cend(); ++place) {
        // Every tile's picture is on screen, the lower row's at least in part.
        const QRectF tile = place.value();
        // The limit of 720 holds for the 1400 row as well. The 120 units asked for cover the 4 of
        // margin and 100 of picture height used below.
        QVERIFY2(tile.top() >= 0 && tile.top() + 120 <= 720, qPrintable(place.key()));
        // Leaves out 4 units at each side: a tile at x 100 with width 300 is sampled from x 104
        // over 292.
        const QRect picture = QRectF(tile.x() + 4, tile.y() + 4, tile.width() - 8, 100).toRect();
        QVERIFY2(
            showsPicture(first, QRect(picture.topLeft() * scale, picture.size() * scale)), qPrintable(place.key()));
    }

    // The catalog's first refresh and the update check run after that frame and fail here;
    // the tiles stay where they were.
    QuillfenAppState *state = QuillfenAppState::instance();
    QVERIFY(state);
    QTRY_VERIFY(!state->catalog()->isRefreshing());
    QSignalSpy more(view, &QQuickWindow::frameSwapped);
    for (int frame = 0; frame < 2; ++frame) {
        // A scene in which nothing changes draws no frame by itself, so each of the two frames is
        // asked for.
        view->update();
        QVERIFY(more.wait());
    }
    QCOMPARE(tilePlaces(m_engine->root()), placesAtFirst);
}

void TestAppStart::licencesAreReadOnlyWhenRegistryIsRead()
{
    writeAsset(QStringLiteral("assets/app_manifest.yaml"), "version: 1.0.3\n");
    testsupport::runTask(startApp(options()));
    QVERIFY(m_engine->root());

    // Changed after start-up: the registry shows what the asset holds when it is read.
    writeAsset(fontLicenceAsset, "Copyright 2022\nThe Authors\n\nPREAMBLE\r\nThe goals\n");
    const QList<LicenceEntry> entries = LicenceRegistry::entries();
    // One entry for the font and one for the single package in the index.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.front().packages, QStringList { QStringLiteral("Bricolage Grotesque") });
    // An empty line separates paragraphs, a single line break stays inside one, CRLF becomes LF
    // and the final break is dropped.
    QCOMPARE(entries.front().paragraphs, (QStringList { "Copyright 2022\nThe Authors", "PREAMBLE\nThe goals" }));
    // The shipped packages follow the font.
    QCOMPARE(entries.back().packages, QStringList { QStringLiteral("libzip4") });
    QCOMPARE(entries.back().paragraphs, QStringList { QStringLiteral("Files: *\nLicense: BSD-3-clause") });

    // Removed after a successful read, so the exception shows that entries() goes back to the
    // asset each time.
    QVERIFY(QFile::remove(m_folder->filePath(fontLicenceAsset)));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, static_cast<void>(LicenceRegistry::entries()));
}

void TestAppStart::audioPlayerComesFromThePlugin()
{
    // Binds without a start. With nothing published yet, asking for a player has to throw.
    bindToEngine();
    QVERIFY_THROWS_EXCEPTION(AudioPlayerError, static_cast<void>(createConfiguredAudioPlayer()));

    // A trust of its own, to see that the player is made with the app's.
    FakeSite::trustTestCaOnly();
    auto *source = new SilentPlayerSource;
    m_engine->plugins()
        ->registrar(QStringLiteral("AudioPlayerPlugin"))
        ->publish(QString::fromLatin1(audioPlayerObjectName), source);
    // The factory was set before the source was published and still finds it, so the lookup
    // happens when a player is asked for.
    const std::unique_ptr<AudioPlayer> player = createConfiguredAudioPlayer();
    QVERIFY(dynamic_cast<SilentPlayer *>(player.get()));
    QCOMPARE(source->made, 1);
    // The player fetches with the app's trust, not a configuration of its own.
    QCOMPARE(source->trusted, QList<QSslCertificate> { FakeSite::testCaCertificate() });
}

void TestAppStart::appStateOwnsTheStartedCatalog()
{
    writeAsset(QStringLiteral("assets/app_manifest.yaml"), "version: 1.0.3\n");
    testsupport::DiagnosticCapture captured;
    testsupport::runTask(startApp(options()));

    QuillfenAppState *state = QuillfenAppState::instance();
    QVERIFY(state);
    // Being the QObject parent, the engine deletes the state; the end of this test depends on it.
    QCOMPARE(state->parent(), m_engine.get());
    QCOMPARE(state->releaseLine(), QStringLiteral("Version 1.0.3"));
    // Started after the first frame, not awaited: the cache is read first, then the refresh
    // runs and fails.
    QSignalSpy refreshing(state->catalog(), &CatalogController::refreshingChanged);
    // The spy is in place before the event loop runs again, so it sees both changes, on and off,
    // that the next line waits for.
    QVERIFY(!state->catalog()->isRefreshing());
    QTRY_COMPARE(refreshing.count(), 2);
    QVERIFY(!state->catalog()->isRefreshing());
    QVERIFY(!state->catalog()->hasCatalog());
    // The manifest was readable, so the failed refresh is the one thing reported.
    QCOMPARE(captured.lines().size(), 1);
    QVERIFY(captured.lines().front().startsWith(QStringLiteral("QUILLFEN-Katalog konnte nicht aktualisiert werden: ")));

    // The engine's end is the app state's end.
    QSignalSpy gone(state, &QObject::destroyed);
    // From here on the state pointer dangles; the spy and the static instance() are what may still
    // be asked.
    m_engine.reset();
    QCOMPARE(gone.count(), 1);
    QCOMPARE(QuillfenAppState::instance(), nullptr);
}

void TestAppStart::failedStartEndsTheProcess_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<bool>("appDataFolder");
    QTest::addColumn<QString>("reason");
    QTest::addRow("QML that does not parse")
        << QByteArray("import QtQuick\nItem { width: }\n") << true << "Expected token";
    QTest::addRow("unknown type") << QByteArray("import QtQuick\nItem { NoSuchThing { } }\n") << true
                                  << "NoSuchThing is not a type";
    QTest::addRow("root that is no item") << QByteArray("import QtQml\nQtObject { }\n") << true << "is not an item";
    // Here the root itself is valid, so the failure can come only from the absent user folder.
    QTest::addRow("no app data folder") << QByteArray("import QtQuick\nItem { }\n") << false
                                        << "Benutzerordner nicht verfügbar";
}

void TestAppStart::failedStartEndsTheProcess()
{
    QFETCH(QByteArray, root);
    QFETCH(bool, appDataFolder);
    QFETCH(QString, reason);
    // A readable manifest keeps its own diagnostic out of the child's output.
    writeAsset(QStringLiteral("assets/app_manifest.yaml"), "version: 1.0.3\n");
    writeAsset(QStringLiteral("Root.qml"), root);

    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LOCALAPPDATA"), m_folder->filePath(QStringLiteral("data")));
    if (!appDataFolder) {
        // Each of the three variables could lead to a user folder, so all of them are taken from
        // the child.
        for (const char *name : { "LOCALAPPDATA", "HOME", "USERPROFILE" })
            environment.remove(QString::fromLatin1(name));
    }
    start.setProcessEnvironment(environment);
    // Two arguments make argc 3, the count that the child's main() insists on.
    start.start(QStringLiteral(FAILING_START_PROGRAM),
        { m_folder->path(), QUrl::fromLocalFile(m_folder->filePath(QStringLiteral("Root.qml"))).toString() });
    QVERIFY(start.waitForStarted());
    // A start that wrongly succeeded would keep running its event loop, so the wait is bounded and
    // the child killed.
    if (!start.waitForFinished(30000)) {
        start.kill();
        QFAIL("the failed start did not end the process");
    }
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    // The child's main() returns 2 for a wrong argument count and 3 when its port is not bound, so
    // 1 points to the failed launch.
    QCOMPARE(start.exitCode(), 1);
    const QStringList lines
        = QString::fromUtf8(start.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Other lines on the error output are allowed, but the failure must be reported exactly once.
    const QStringList diagnostics = lines.filter(QStringLiteral("QUILLFEN konnte nicht gestartet werden: "));
    QCOMPARE(diagnostics.size(), 1);
    // The console names the start-up's logging category before the line.
    QVERIFY2(diagnostics.front().startsWith(QStringLiteral("quillfen.app: QUILLFEN konnte nicht gestartet werden: ")),
        qPrintable(diagnostics.front()));
    QVERIFY2(diagnostics.front().contains(reason), qPrintable(diagnostics.front()));
}

// The tests make windows, so this main function sets up a GUI application. The moc include is
// needed because the Q_OBJECT class lives in this source file.
QTEST_MAIN(TestAppStart)
#include "tst_app_start.moc"
