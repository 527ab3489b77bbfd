/*
 * Drives the engine through its C interface as a host program would, and checks what the host and
 * the app side each see. Before a test runs, init() lays out a fresh asset folder; project()
 * points a description at the member buffers, and createController() turns it into a running
 * engine held by a smart pointer. HostChannel plays the host's end of a message channel: it
 * records the calls that MethodChannel sends and either answers at once or leaves the reply owed.
 * The engine is reachable process-wide through Engine::current(), so controllers are kept in local
 * variables and end with their test.
 */
#include "binary_messenger.h"
#include "engine.h"
#include "method_channel.h"
#include "plugin_registry.h"
#include "quillfen_engine.h"
#include "standard_codec.h"

#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <memory>

// Registers codec::Bytes with Qt's meta-type system, which carries the answer column from
// methodCallReplies_data() to QFETCH.
Q_DECLARE_METATYPE(codec::Bytes)

namespace {

// What the host side of a channel saw, and how it answers.
struct HostChannel
{
    // One decoded entry per message, in order of arrival. Its size shows whether the handler ran
    // once, twice or not at all.
    std::vector<codec::MethodCall> calls;
    // Encoded reply that receive() sends at once. While it is empty the reply stays owed, so it
    // has to be set before the message arrives.
    std::optional<codec::Bytes> answer;
    // Handle of the latest message left without a reply. Tests wait for it to become non-null and
    // can then reply through it later.
    const QuillfenMessageResponseHandle *unanswered = nullptr;

    // Static so that it fits a C callback. The cast below is unchecked, so userData has to be the
    // HostChannel given at registration.
    static void receive(QuillfenMessenger *messenger, const QuillfenMessage *message, void *userData)
    {
        auto *self = static_cast<HostChannel *>(userData);
        // Recorded before the answer goes out, so the entry is already there when the waiting call
        // resumes.
        self->calls.push_back(codec::decodeMethodCall(message->message, message->message_size));
        // A QVERIFY that fails here marks the test as failed but leaves receive() alone; the test
        // function itself runs on.
        if (self->answer)
            QVERIFY(QuillfenMessengerSendResponse(
                messenger, message->response_handle, self->answer->data(), self->answer->size()));
        else
            self->unanswered = message->response_handle;
    }
};

// Collects what the process writes to standard error while it lives.
class StandardErrorCapture
{
public:
    // Points the standard error descriptor at a temporary file, which catches text written through
    // stdio as well as text written straight to the descriptor.
    StandardErrorCapture()
    {
        // Text buffered before the capture has to reach the old target first, or it would land in
        // the temporary file.
        std::fflush(stderr);
        // Keeps the old target open under another descriptor number; restore() needs it to switch
        // back.
        m_saved = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        dup2(fileno(m_file), STDERR_FILENO);
    }
    // Gives standard error back even when a failed check leaves the test early. After text() has
    // run, this does nothing more.
    ~StandardErrorCapture() { restore(); }

    // Ends the capture and returns all that was written. A second call reads the same file again
    // from its start.
    QByteArray text()
    {
        restore();
        // The duplicated descriptor shares its file position with m_file, so the writes have left
        // it at the end of the text.
        std::rewind(m_file);
        QByteArray out;
        char buffer[512];
        // Reads until a block comes back empty: 700 bytes arrive as 512, then 188, then 0.
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            out.append(buffer, qsizetype(n));
        return out;
    }

private:
    void restore()
    {
        // Makes restore() repeatable: text() and the destructor both call it, and just the first
        // call has something to undo.
        if (m_saved < 0)
            return;
        // Text still in the buffer belongs to the capture, so it is flushed while the descriptor
        // still points at the temporary file.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    // Duplicate of the original descriptor, or -1 once it has been put back.
    int m_saved = -1;
    std::FILE *m_file = nullptr;
};

// Lets unique_ptr end a controller through the C interface. It is not called for a null pointer,
// so a failed creation can be held as well.
struct ControllerDeleter
{
    void operator()(QuillfenViewController *controller) const { QuillfenViewControllerDestroy(controller); }
};
using Controller = std::unique_ptr<QuillfenViewController, ControllerDeleter>;

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data supplies the
// rows for the slot it is named after, and init() runs before every row. The functions below the
// slots are helpers that Qt Test does not call.
class TestEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void refusedProjects_data();
    void refusedProjects();
    void failedViewControllers_data();
    void failedViewControllers();
    void entryPointRunsLaterWithArguments_data();
    void entryPointRunsLaterWithArguments();
    void methodCallReplies_data();
    void methodCallReplies();
    void replyIsSentOnce();
    void callWithoutEngineOrReplyFails();
    void frameCallbackAfterFirstFrame();
    void pluginObjectsThroughRegistrar();
    void assetKeys_data();
    void assetKeys();
    void systemFontsReload();
    void assetFontsRegistered();

private:
    QuillfenEngineProject project(const char *entryPoint = nullptr) const;
    Controller createController(const char *entryPoint = nullptr);

    // Assigning a new folder in init() deletes the previous one with its contents.
    std::unique_ptr<QTemporaryDir> m_folder;
    // UTF-8 path of the asset folder. It is kept as a member because project() hands out a raw
    // pointer into it.
    QByteArray m_assets;
    QByteArray m_library = TEST_APP_LIBRARY;
    // Pointers to strings owned elsewhere; the one test that fills it uses string literals.
    std::vector<const char *> m_arguments;
};

void TestEngine::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // The name is doubled because asset keys themselves begin with assets/: the key
    // assets/app_manifest.yaml is the file assets/assets/app_manifest.yaml in this folder. The
    // fonts folder has to exist because QFile::copy does not create folders.
    QVERIFY(QDir(m_folder->path()).mkpath(QStringLiteral("assets/assets/fonts")));
    QFile manifest(m_folder->filePath(QStringLiteral("assets/assets/app_manifest.yaml")));
    QVERIFY(manifest.open(QIODevice::WriteOnly));
    // assetKeys() compares the loaded asset with this text byte for byte, newline included.
    manifest.write("version: 1.0.3\n");
    m_assets = m_folder->filePath(QStringLiteral("assets")).toUtf8();
    // Several tests overwrite the library path, so it goes back to the real app library for every
    // row.
    m_library = TEST_APP_LIBRARY;
    m_arguments.clear();
}

// The description borrows pointers from m_assets, m_library and m_arguments. It holds good until
// one of them changes, so tests set the members first and call this afterwards.
QuillfenEngineProject TestEngine::project(const char *entryPoint) const
{
    // The braces zero all fields, so whatever is not set below is null or 0.
    QuillfenEngineProject project {};
    project.assets_path = m_assets.constData();
    project.app_library_path = m_library.constData();
    project.entry_point = entryPoint;
    // Without arguments this is 0, and the pointer beside it may then be null.
    project.entry_argument_count = int(m_arguments.size());
    project.entry_arguments = m_arguments.data();
    return project;
}

// Creates an engine and a 1280 by 720 view on it, or returns an empty pointer when either step
// fails. The engine is not owned separately, because it ends with its controller, as
// frameCallbackAfterFirstFrame() checks.
Controller TestEngine::createController(const char *entryPoint)
{
    const QuillfenEngineProject description = project(entryPoint);
    QuillfenEngine *engine = QuillfenEngineCreate(&description);
    if (!engine)
        return {};
    return Controller(QuillfenViewControllerCreate(1280, 720, engine));
}

// An empty assets value keeps the good folder from init(), so the two library rows fail because of
// the library alone.
void TestEngine::refusedProjects_data()
{
    QTest::addColumn<QByteArray>("assets");
    QTest::addColumn<QByteArray>("library");
    QTest::addRow("asset folder missing") << QByteArray("no/such/folder") << QByteArray(TEST_APP_LIBRARY);
    QTest::addRow("app library missing") << QByteArray() << QByteArray("no_such_app.so");
    // This path exists but is no file, so a check for mere existence would let it through.
    QTest::addRow("app library is a folder") << QByteArray() << QByteArray("/");
}

void TestEngine::refusedProjects()
{
    QFETCH(QByteArray, assets);
    QFETCH(QByteArray, library);
    if (!assets.isEmpty())
        m_assets = m_folder->filePath(QString::fromUtf8(assets)).toUtf8();
    m_library = library;
    const QuillfenEngineProject description = project();
    QCOMPARE(QuillfenEngineCreate(&description), nullptr);
    QCOMPARE(QuillfenEngineCreate(nullptr), nullptr);
}

// These projects get past QuillfenEngineCreate() and fail when the view controller is made. Empty
// values stand for the working library and for a null entry point.
void TestEngine::failedViewControllers_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QByteArray>("entryPoint");
    QTest::addColumn<int>("width");
    QTest::addRow("library that is no library") << QByteArray("not_a_library.so") << QByteArray() << 1280;
    QTest::addRow("no such entry point") << QByteArray() << QByteArray("no_such_entry") << 1280;
    QTest::addRow("empty view") << QByteArray() << QByteArray() << 0;
}

void TestEngine::failedViewControllers()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, entryPoint);
    QFETCH(int, width);
    // The file exists, which is enough for creating the engine, but its content cannot be loaded
    // as a library.
    if (!library.isEmpty()) {
        QFile file(m_folder->filePath(QString::fromUtf8(library)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text, not code");
        m_library = file.fileName().toUtf8();
    }
    const QuillfenEngineProject description = project(entryPoint.isEmpty() ? nullptr : entryPoint.constData());
    QuillfenEngine *engine = QuillfenEngineCreate(&description);
    QVERIFY(engine);
    // Starts after the engine was created, so the text holds what the failing controller creation
    // writes.
    StandardErrorCapture captured;
    QCOMPARE(QuillfenViewControllerCreate(width, 720, engine), nullptr);
    // Only the end is compared, since other lines may come before the final message.
    QVERIFY(captured.text().endsWith("Failed to create view controller.\n"));
    // The failed creation has also ended the engine, so the caller has nothing left to destroy.
    QCOMPARE(Engine::current(), nullptr);
}

void TestEngine::entryPointRunsLaterWithArguments_data()
{
    QTest::addColumn<QByteArray>("entryPoint");
    QTest::addColumn<std::string>("method");
    // QByteArray() is null while QByteArray("") in the next row is empty but not null. The test
    // turns the first into a null pointer and the second into a pointer to an empty string.
    QTest::addRow("default entry point") << QByteArray() << std::string("started");
    QTest::addRow("empty name means the default") << QByteArray("") << std::string("started");
    QTest::addRow("named entry point") << QByteArray("other_entry") << std::string("other");
}

void TestEngine::entryPointRunsLaterWithArguments()
{
    QFETCH(QByteArray, entryPoint);
    QFETCH(std::string, method);
    // Relative paths belong to the executable's folder, wherever the process was started.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // A program in /opt/t and assets in /tmp/x/assets, for instance, give ../../tmp/x/assets.
    m_assets = programFolder.relativeFilePath(QString::fromUtf8(m_assets)).toUtf8();
    m_library = programFolder.relativeFilePath(QString::fromUtf8(m_library)).toUtf8();
    // Moves the working directory away from the program's folder, so that a path resolved against
    // the wrong one of the two does not lead to the files.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    // Covers text outside ASCII, blanks inside an argument, and an empty last argument, which is
    // lost unless the count is honoured.
    m_arguments = { "--flag", "Grüße mit Leerzeichen", "" };

    const QuillfenEngineProject description = project(entryPoint.isNull() ? nullptr : entryPoint.constData());
    QuillfenEngine *engine = QuillfenEngineCreate(&description);
    QVERIFY(engine);
    HostChannel host;
    host.answer = codec::encodeSuccessEnvelope();
    // The messenger exists as soon as the engine does, so the handler is in place before the entry
    // point can run.
    QuillfenMessengerSetCallback(QuillfenEngineGetMessenger(engine), "test/entry", &HostChannel::receive, &host);
    Controller controller(QuillfenViewControllerCreate(1280, 720, engine));
    QVERIFY(controller);
    // The host installs its handlers after creating the controller; the entry point runs later.
    QVERIFY(host.calls.empty());
    // Runs the event loop until the call has arrived. That the list was empty just before shows
    // that creating the controller did not run the entry point itself.
    QTRY_COMPARE(host.calls.size(), std::size_t(1));
    QCOMPARE(host.calls.front().method, method);
    QCOMPARE(host.calls.front().arguments,
        codec::EncodableValue(codec::EncodableList { "--flag", "Grüße mit Leerzeichen", "" }));
}

// The outcome column holds the text that the branches of methodCallReplies() build. The error row
// joins code, message and details into "error open_failed kaputt 7".
void TestEngine::methodCallReplies_data()
{
    QTest::addColumn<bool>("handler");
    QTest::addColumn<codec::Bytes>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::addRow("success with a value") << true << codec::encodeSuccessEnvelope("fertig") << "result fertig";
    QTest::addRow("error reply") << true << codec::encodeErrorEnvelope("open_failed", "kaputt", std::int32_t(7))
                                 << "error open_failed kaputt 7";
    QTest::addRow("not implemented") << true << codec::notImplementedReply() << "missing";
    QTest::addRow("no handler") << false << codec::Bytes() << "missing";
    QTest::addRow("reply that does not decode") << true << codec::Bytes { 9, 9 } << "channel";
}

void TestEngine::methodCallReplies()
{
    QFETCH(bool, handler);
    QFETCH(codec::Bytes, answer);
    QFETCH(QString, outcome);
    Controller controller = createController();
    QVERIFY(controller);
    HostChannel host;
    host.answer = answer;
    if (handler)
        QuillfenMessengerSetCallback(QuillfenEngineGetMessenger(QuillfenViewControllerGetEngine(controller.get())),
            "quillfen/test", &HostChannel::receive, &host);

    // Set by exactly one branch below, so one comparison covers both the value and the kind of
    // error.
    QString seen;
    try {
        const codec::EncodableValue result
            = testsupport::runTask(MethodChannel(QStringLiteral("quillfen/test"))
                                       .invokeMethod(QStringLiteral("openUrl"), "https://x.example/"));
        seen = QStringLiteral("result ") + QString::fromStdString(*result.getIf<std::string>());
    } catch (const MethodCallError &error) {
        seen = QStringLiteral("error %1 %2 %3")
                   .arg(QString::fromStdString(error.code()), QString::fromStdString(error.message()))
                   .arg(*error.details().getIf<std::int32_t>());
    } catch (const MissingHandlerError &) {
        seen = QStringLiteral("missing");
    } catch (const ChannelError &) {
        // Reached by the reply that does not decode. This clause stays last so that the narrower
        // errors above get the first chance.
        seen = QStringLiteral("channel");
    }
    QCOMPARE(seen, outcome);
    // Even when the reply is an error or cannot be decoded, the call itself reached the host once,
    // with its name and argument intact.
    if (handler) {
        QCOMPARE(host.calls.size(), std::size_t(1));
        QCOMPARE(host.calls.front().method, std::string("openUrl"));
        QCOMPARE(host.calls.front().arguments, codec::EncodableValue("https://x.example/"));
    }
}

void TestEngine::replyIsSentOnce()
{
    Controller controller = createController();
    QVERIFY(controller);
    QuillfenMessenger *messenger = QuillfenEngineGetMessenger(QuillfenViewControllerGetEngine(controller.get()));
    // No answer is set, so receive() keeps the handle and the test decides when to reply.
    HostChannel host;
    QuillfenMessengerSetCallback(messenger, "quillfen/test", &HostChannel::receive, &host);
    auto call = MethodChannel(QStringLiteral("quillfen/test")).invokeMethod(QStringLiteral("ping"));
    QTRY_VERIFY(host.unanswered);
    const codec::Bytes first = codec::encodeSuccessEnvelope(std::int32_t(1));
    const codec::Bytes second = codec::encodeSuccessEnvelope(std::int32_t(2));
    QVERIFY(QuillfenMessengerSendResponse(messenger, host.unanswered, first.data(), first.size()));
    // The handle is used up by the first reply. The second is refused, and the call below yields
    // 1, not 2.
    QVERIFY(!QuillfenMessengerSendResponse(messenger, host.unanswered, second.data(), second.size()));
    QCOMPARE(testsupport::runTask(std::move(call)), codec::EncodableValue(std::int32_t(1)));

    // A removed handler no longer receives anything.
    QuillfenMessengerSetCallback(messenger, "quillfen/test", nullptr, nullptr);
    QVERIFY(testsupport::runTaskExpecting<MissingHandlerError>(
        MethodChannel(QStringLiteral("quillfen/test")).invokeMethod(QStringLiteral("ping"))));
    // Still the one call from before: the second ping did not reach the removed handler.
    QCOMPARE(host.calls.size(), std::size_t(1));
}

void TestEngine::callWithoutEngineOrReplyFails()
{
    // No controller exists yet, so there is no engine to carry the call, and it has to fail rather
    // than wait.
    QVERIFY(testsupport::runTaskExpecting<ChannelError>(
        MethodChannel(QStringLiteral("quillfen/test")).invokeMethod(QStringLiteral("ping"))));

    Controller controller = createController();
    QVERIFY(controller);
    HostChannel host;
    QuillfenMessengerSetCallback(QuillfenEngineGetMessenger(QuillfenViewControllerGetEngine(controller.get())),
        "quillfen/test", &HostChannel::receive, &host);
    auto call = MethodChannel(QStringLiteral("quillfen/test")).invokeMethod(QStringLiteral("ping"));
    QTRY_VERIFY(host.unanswered);
    // The engine ends while the host still owes the reply: the call fails instead of hanging.
    controller.reset();
    const auto error = testsupport::runTaskExpecting<ChannelError>(std::move(call));
    QVERIFY(error);
    // Tells this failure apart from other channel errors, such as a reply that does not decode.
    QVERIFY(QByteArray(error->what()).startsWith("No reply"));
}

void TestEngine::frameCallbackAfterFirstFrame()
{
    Controller controller = createController();
    QVERIFY(controller);
    QuillfenEngine *engine = QuillfenViewControllerGetEngine(controller.get());
    // The view handle is the QQuickWindow itself, which the next comparison confirms.
    auto *window = reinterpret_cast<QQuickWindow *>(QuillfenViewControllerGetView(controller.get()));
    QCOMPARE(window, Engine::current()->view());
    QCOMPARE(window->size(), QSize(1280, 720));
    QVERIFY(QuillfenViewGetNativeWindow(QuillfenViewControllerGetView(controller.get())));

    int frames = 0;
    // A lambda without captures converts to a C function pointer; the counter travels as user
    // data.
    QuillfenEngineSetNextFrameCallback(
        engine, [](void *count) { ++*static_cast<int *>(count); }, &frames);
    QuillfenViewControllerForceRedraw(controller.get());
    QSignalSpy rendered(window, &QQuickWindow::afterRendering);
    // Before the app shows a root there is nothing to draw.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Neither the armed callback nor the forced redraw may report a frame while no root is shown.
    QCOMPARE(frames, 0);

    // The QPointer turns null when the item is deleted, which shows at the end that the engine
    // owned the root.
    QPointer<QQuickItem> root = new QQuickItem;
    Engine::current()->showRoot(root);
    QTRY_COMPARE(frames, 1);
    QVERIFY(rendered.count() >= 1);
    // The first frame was rendered while the window was still hidden, so a host can wait for it
    // before showing anything.
    QVERIFY(!window->isVisible());
    QCOMPARE(root->size(), QSizeF(1280, 720));

    // On screen, the next frame is the window's own.
    window->show();
    // A callback serves one frame, so it has to be set again for the second.
    QuillfenEngineSetNextFrameCallback(
        engine, [](void *count) { ++*static_cast<int *>(count); }, &frames);
    QuillfenViewControllerForceRedraw(controller.get());
    QTRY_COMPARE(frames, 2);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Further passes of the event loop leave the count at 2, so the callback was not called again.
    QCOMPARE(frames, 2);

    controller.reset();
    QVERIFY(!root);
    QCOMPARE(Engine::current(), nullptr);
}

void TestEngine::pluginObjectsThroughRegistrar()
{
    Controller controller = createController();
    QVERIFY(controller);
    QuillfenEngine *engine = QuillfenViewControllerGetEngine(controller.get());
    QuillfenPluginRegistrar *audio = QuillfenEngineGetPluginRegistrar(engine, "AudioPlayerPlugin");
    // Asking twice under one name gives the same registrar; another name gives a different one.
    QCOMPARE(QuillfenEngineGetPluginRegistrar(engine, "AudioPlayerPlugin"), audio);
    QVERIFY(QuillfenEngineGetPluginRegistrar(engine, "OtherPlugin") != audio);

    PluginRegistrar *registrar = PluginRegistrar::fromHandle(audio);
    QCOMPARE(registrar->pluginName(), QStringLiteral("AudioPlayerPlugin"));
    QCOMPARE(registrar->messenger(), Engine::current()->messenger());
    QCOMPARE(Engine::current()->plugins()->object(QStringLiteral("audio_player")), nullptr);

    // Watched through QPointer, because publish() takes over ownership: replacing the object
    // deletes the first one, and ending the engine deletes the second.
    QPointer<QObject> first = new QObject;
    registrar->publish(QStringLiteral("audio_player"), first);
    QCOMPARE(Engine::current()->plugins()->object(QStringLiteral("audio_player")), first.data());
    QPointer<QObject> second = new QObject;
    registrar->publish(QStringLiteral("audio_player"), second);
    QVERIFY(!first);
    QCOMPARE(Engine::current()->plugins()->object<QObject>(QStringLiteral("audio_player")), second.data());

    controller.reset();
    QVERIFY(!second);
}

void TestEngine::assetKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // empty: the asset loads

    // Keys refused for their form get this reason. A key of proper form that leads to no file gets
    // the other one.
    const QString invalid = QStringLiteral("invalid asset key");
    const QString missing = QStringLiteral("no such asset");
    QTest::addRow("asset") << "assets/app_manifest.yaml" << QByteArray("version: 1.0.3\n") << QString();
    QTest::addRow("missing asset") << "assets/missing.txt" << QByteArray() << missing;
    QTest::addRow("folder") << "assets/fonts" << QByteArray() << missing;
    // Would resolve to the existing manifest, yet is refused because of the parent segment alone.
    QTest::addRow("parent segment") << "assets/../assets/app_manifest.yaml" << QByteArray() << invalid;
    QTest::addRow("outside the folder") << "../secret.txt" << QByteArray() << invalid;
    QTest::addRow("absolute path") << "/etc/passwd" << QByteArray() << invalid;
    QTest::addRow("empty segment") << "assets//app_manifest.yaml" << QByteArray() << invalid;
    QTest::addRow("current segment") << "./assets/app_manifest.yaml" << QByteArray() << invalid;
    QTest::addRow("backslash") << "assets\\app_manifest.yaml" << QByteArray() << invalid;
    QTest::addRow("drive letter") << "C:assets/app_manifest.yaml" << QByteArray() << invalid;
    QTest::addRow("empty key") << "" << QByteArray() << invalid;
}

void TestEngine::assetKeys()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    // Lies beside the asset folder, so the key ../secret.txt names a real file and its row cannot
    // pass just because nothing is there.
    QFile secret(m_folder->filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("geheim");
    secret.close();
    const AssetBundle bundle(QString::fromUtf8(m_assets));
    try {
        QCOMPARE(bundle.load(key), content);
        // Reached when load() returned. A row that expects a reason fails here even if the loaded
        // bytes match.
        QVERIFY2(reason.isEmpty(), "the key was accepted");
    } catch (const AssetError &error) {
        QCOMPARE(error.reason(), reason);
    }
}

void TestEngine::systemFontsReload()
{
    const QString family = QStringLiteral("DejaVu Serif");
    QVERIFY(QFile::copy(
        QStringLiteral(BRAND_FONT_FILE), QString::fromUtf8(m_assets) + QStringLiteral("/assets/fonts/Brand.ttf")));
    Controller controller = createController();
    QVERIFY(controller);
    QuillfenEngine *engine = QuillfenViewControllerGetEngine(controller.get());
    // Needs a font folder without this family; main() empties it before the application starts.
    QVERIFY(!QFontDatabase::families().contains(family));

    const QString installed = QStringLiteral(TEST_FONT_DIR "/installed.ttf");
    QVERIFY(QFile::copy(QStringLiteral(SYSTEM_FONT_FILE), installed));
    QuillfenEngineReloadSystemFonts(engine);
    QVERIFY(QFontDatabase::families().contains(family));
    // The reload may not drop the font that came from the assets.
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Bricolage Grotesque")));

    QVERIFY(QFile::remove(installed));
    QuillfenEngineReloadSystemFonts(engine);
    // The reload has to forget removed fonts as well as find new ones.
    QVERIFY(!QFontDatabase::families().contains(family));
}

void TestEngine::assetFontsRegistered()
{
    // Copied before the engine is created, because the family is expected right after creation,
    // without a pass of the event loop.
    QVERIFY(QFile::copy(
        QStringLiteral(BRAND_FONT_FILE), QString::fromUtf8(m_assets) + QStringLiteral("/assets/fonts/Brand.ttf")));
    Controller controller = createController();
    QVERIFY(controller);
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Bricolage Grotesque")));
    // The asset fonts stay when the system fonts are read again.
    QuillfenEngineReloadSystemFonts(QuillfenViewControllerGetEngine(controller.get()));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Bricolage Grotesque")));
}

int main(int argc, char **argv)
{
    // The folder stands for the system's fonts; it starts empty whatever an earlier run left.
    QDir(QStringLiteral(TEST_FONT_DIR)).removeRecursively();
    // Made again before QGuiApplication brings up the platform and its fonts, which is why main()
    // is written out here instead of coming from a Qt macro.
    QDir().mkpath(QStringLiteral(TEST_FONT_DIR));
    QGuiApplication app(argc, argv);
    TestEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine.moc"
