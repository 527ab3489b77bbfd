/*
 * Exercises the update notice at three levels: AppUpdateNoticeState with a scripted check and
 * opener, the same state with the real check against a TLS site on loopback, and the card drawn in
 * a small menu and in the library shell. The scripted helpers hold their coroutine open until the
 * test lets it go, so the state can be looked at before, during and after the wait. The installed
 * version comes from the reader given to setAssetReader, which the tests share, so cleanup()
 * empties it after each test. Scene tests create the app state before the scene and take the
 * manifest address from the site once it has started.
 */
#include "app_update_notice_state.h"
#include "assets.h"
#include "errors.h"
#include "fake_site.h"
#include "method_channel.h"
#include "qml_scene.h"
#include "refusing_port.h"
#include "screens_view.h"
#include "task_runner.h"
#include "test_app_state.h"
#include "transient_message.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <qcorofuture.h>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The address ScriptedCheck hands out as the found download; the opener tests compare what was
// recorded with it as a whole.
const QUrl installer(QStringLiteral("https://downloads.quillfen.example/app/windows/QUILLFEN-1.5.0-win.zip"));
// Used both to serve the manifest and to count its requests, so the two cannot drift apart.
const QByteArray manifestPath = "/app/windows/latest.json";

// The first three end the check with an answer, the last two with an exception. A check that found
// nothing and a check that got no answer are different results, although display() expects both to
// leave the card hidden.
enum class Outcome { update, none, unanswered, formatError, otherError };

// A check that counts its calls and ends with the given outcome once `release` is fulfilled.
// Its coroutine takes the script as a parameter: a coroutine lambda's captures live in the
// lambda, which goes with the notice that holds it.
struct ScriptedCheck
{
    int calls = 0;
    // Read after the wait, not when the check starts, so a test may set it at any time before the
    // release.
    Outcome outcome = Outcome::update;
    QPromise<void> release;

    // Counts on entry, before the first wait, so `calls` tells how often a check was begun even if
    // none has ended. The script is used again after the wait and must still exist then.
    static QCoro::Task<UpdateAnswer> run(ScriptedCheck *script)
    {
        ++script->calls;
        co_await script->release.future();
        switch (script->outcome) {
        case Outcome::update:
            co_return AppUpdate { installer, QStringLiteral("1.5.0") };
        case Outcome::none:
            co_return std::nullopt;
        case Outcome::unanswered:
            co_return UpdateAnswer::unanswered();
        case Outcome::formatError:
            throw FormatError(QStringLiteral("kaputt"));
        case Outcome::otherError:
            throw std::logic_error("unexpected");
        }
        // Reached just for a value outside the enum, since each case above returns or throws.
        // Without it control could run off the end of a coroutine that owes a value.
        co_return std::nullopt;
    }

    // Starts the promise and returns a lambda that holds nothing but this script's address. The
    // script must therefore stay where it is and outlive the notice, and checks begun through the
    // lambda share the one `release`.
    UpdateCheck function()
    {
        release.start();
        return [this] { return run(this); };
    }
    void finish() { release.finish(); }
};

// An opener that records its addresses and answers each call when told to.
struct ScriptedOpener
{
    QList<QUrl> addresses;
    // The wait of the latest call. It is null until run() has been entered, which is why tests
    // settle between download() and answer(), and a new call replaces it, so one opening is
    // answered before the next is asked for.
    std::unique_ptr<QPromise<void>> pending;
    // Read once the call is answered; true ends it with the error that the notice has to turn into
    // a message.
    bool refuse = true;

    // Records the address before it waits, so a test can see the request while its answer is still
    // open. The address is taken by value because a coroutine copies its parameters into its own
    // frame, where they survive the wait.
    static QCoro::Task<> run(ScriptedOpener *script, QUrl address)
    {
        script->addresses.append(address);
        // Made anew for each call, since a promise that has been fulfilled cannot be waited on a
        // second time.
        script->pending = std::make_unique<QPromise<void>>();
        script->pending->start();
        co_await script->pending->future();
        if (script->refuse)
            throw MethodCallError("open_failed", "refused", {});
    }

    LinkOpener function()
    {
        return [this](QUrl address) { return run(this, std::move(address)); };
    }
    void answer() { pending->finish(); }
};

// The real check, telling `done` when it has ended.
QCoro::Task<UpdateAnswer> checkTelling(QUrl manifest, bool *done)
{
    // If this throws, `done` stays false and the waiting test fails by its timeout, so a check
    // without a connection has to come back with an answer. `done` points into the test, which has
    // to stay until it turns true.
    auto update = co_await askForWindowsRelease(manifest);
    *done = true;
    co_return update;
}

// A fixed number of turns and not a wait for a condition. That is enough for the scripted
// coroutines, which depend on nothing outside the process; tests that use the network first wait
// with a QTRY macro or for a signal.
void settle()
{
    // Coroutines resume from queued calls; a few turns of the loop let them finish.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The reader owns the manifest text it answers with, so it may outlive the caller's argument. It
// knows a single key and throws for another one, as for an asset that is missing.
AssetReader installedVersion(QByteArray manifest)
{
    return [manifest = std::move(manifest)](const QString &key) {
        if (key != QLatin1String("assets/app_manifest.yaml"))
            throw FileSystemError(QStringLiteral("Asset nicht gefunden"), key);
        return manifest;
    };
}

// A release manifest on a loopback port that refuses connections: the app is offline.
struct RefusingPortManifest
{
    testsupport::RefusingPort port;
    // Built from `port`, so `port` has to stay declared above it: members are initialised in the
    // order of their declaration. Keeping the port in the same struct makes it live as long as the
    // address does.
    QUrl manifest = port.url(QStringLiteral("https"), QStringLiteral("/app/windows/latest.json"));
};

} // namespace

// Lets the test table carry an Outcome column. The macro specialises a Qt template and so cannot
// stand inside the unnamed namespace, which is closed before it and opened again after it.
Q_DECLARE_METATYPE(Outcome)

namespace {

const QUrl shellComponent(QStringLiteral("qrc:/Quillfen/Screens/LibraryShell.qml"));

// The notice where the main menu has it: above the menu's content, which moves up when the
// notice takes no space. `rebuilds` changes what the column lays out, as a new catalog does.
const QByteArray menuScene = R"(
import QtQuick
import Quillfen.Updates

Column {
    id: menu
    property url manifest
    property int rebuilds: 0
    width: 800
    AppUpdateNotice {
        width: menu.width - menu.rebuilds
        manifest: menu.manifest
        pointerOnContent: contentHover.hovered
    }
    Column {
        width: menu.width
        HoverHandler { id: contentHover }
        Repeater {
            model: 3 + menu.rebuilds
            Rectangle { objectName: "menuContent"; width: 200; height: 40; color: "gray" }
        }
    }
}
)";

// Installs 1.4.2 as the installed release and serves a release manifest announcing `version`.
void serveRelease(FakeSite &site, const QByteArray &version)
{
    // Replaces a reader set earlier. A test that wants another installed version sets its own
    // after this call, as realCheck() does.
    setAssetReader(installedVersion("version: 1.4.2\n"));
    // The download name is relative and stays at 1.5.0 whatever is announced: for 1.4.2 the reply
    // reads {"version": "1.4.2", "download": "QUILLFEN-1.5.0-win.zip"}.
    site.serve(manifestPath,
        FakeResponse::ok(
            R"({"version": ")" + version + R"(", "download": "QUILLFEN-1.5.0-win.zip"})", "application/json"));
}

// Tells the app state which release is installed. The asset reader carries the version separately,
// so tests that use both name 1.4.2 in both.
const AppRelease installed142 { std::nullopt, QStringLiteral("1.4.2") };

// What an earlier run's check found: `version` announced by `manifest`.
void keepRelease(const QString &file, const QUrl &manifest, const QString &version)
{
    // open() creates the file but not missing folders above it.
    QDir().mkpath(QFileInfo(file).path());
    QFile kept(file);
    QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QString name = QStringLiteral("QUILLFEN-%1-win.zip").arg(version);
    // The manifest's address is stored along with the release. The name is resolved against it,
    // which swaps the last path segment: /app/windows/latest.json with version 1.5.0 gives
    // /app/windows/QUILLFEN-1.5.0-win.zip.
    kept.write(encodeKeptRelease({ manifest, AppUpdate { manifest.resolved(QUrl(name)), version } }));
}

// Reads the file afresh on each call, so a test can poll it while the notice writes or removes it.
// A file that cannot be opened counts as no kept release.
std::optional<KeptRelease> keptRelease(const QString &file)
{
    QFile kept(file);
    if (!kept.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeKeptRelease(kept.readAll());
}

// The menu with the pointer beside its content (a card waits while it rests on the content).
bool loadMenu(testsupport::QmlScene &scene, const QUrl &manifest)
{
    if (!scene.loadText(menuScene, { { QStringLiteral("manifest"), manifest } }))
        return false;
    // In an 800 x 400 window this is (790, 390). The hover area is the content column, as wide as
    // the menu but just 3 x 40 = 120 high at first, so it is the height that keeps the pointer off
    // it.
    QTest::mouseMove(&scene.window(), QPoint(scene.window().width() - 10, scene.window().height() - 10));
    return true;
}

// The menu's notice after its check against a manifest that announces 1.5.0.
struct NoticeWithRelease
{
    // Members are destroyed from the last to the first: the scene goes before the app state, and
    // the site goes last. Another order would let the QML outlive what it uses.
    FakeSite site { FakeSite::Transport::tls };
    testsupport::TestAppState app;
    testsupport::QmlScene scene { QSize(800, 400) };

    // Whether the card came up.
    bool shown()
    {
        // The order counts: the address is taken from the started site, and the reader and the
        // reply have to be in place before the menu loads, because displaying the notice begins
        // the check. False at any step leaves the reason to scene.errors().
        if (!site.start())
            return false;
        serveRelease(site, "1.5.0");
        if (!loadMenu(scene, site.url(QString::fromLatin1(manifestPath))))
            return false;
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        // `state` is tested first because findChild() gives null when nothing has that name. The
        // two frames afterwards let the layout take in the card before a test clicks on its
        // button.
        return state && QTest::qWaitFor([state] { return state->isShown(); }, 10000) && scene.waitForFrames(2);
    }
};

} // namespace

class TestUpdateNotice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { FakeSite::trustTestCaOnly(); }
    void cleanup() { setAssetReader({}); }

    // Constructing the notice must not begin a check; start() does, and it may be called
    // repeatedly. The second call comes while the check is pending and the last one after it has
    // ended, and the count stays at 1.
    void checksOnceAtItsFirstDisplay()
    {
        ScriptedCheck check;
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        settle();
        QCOMPARE(check.calls, 0);

        notice.start();
        notice.start();
        settle();
        QCOMPARE(check.calls, 1);
        QVERIFY(!notice.isShown());

        check.finish();
        settle();
        QVERIFY(notice.isShown());
        notice.start();
        settle();
        QCOMPARE(check.calls, 1);
    }

    // A found release is the one outcome that may become visible. A check that fails must look
    // just like one that found nothing, so neither kind of exception may get out of the notice.
    void display_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::addRow("newer release") << Outcome::update << true << "QUILLFEN 1.5.0 ist verfügbar.";
        QTest::addRow("no newer release") << Outcome::none << false << "";
        QTest::addRow("no answer") << Outcome::unanswered << false << "";
        QTest::addRow("format error") << Outcome::formatError << false << "";
        QTest::addRow("any other error") << Outcome::otherError << false << "";
    }

    void display()
    {
        QFETCH(Outcome, outcome);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        ScriptedCheck check;
        check.outcome = outcome;
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        QSignalSpy changes(&notice, &AppUpdateNoticeState::updateChanged);
        notice.start();
        settle();
        QCOMPARE(notice.isShown(), false);
        QCOMPARE(notice.text(), QString());

        // Pending and ended without a result look alike to the user; isChecked() is what tells
        // them apart.
        QVERIFY(!notice.isChecked());
        check.finish();
        settle();
        QVERIFY(notice.isChecked());
        QCOMPARE(notice.isShown(), shown);
        QCOMPARE(notice.text(), text);
        // A check without a release must not emit updateChanged, even though isChecked() turns
        // true. realCheck() relies on this when it chooses what to wait for.
        QCOMPARE(changes.size(), shown ? 1 : 0);
        // The label does not depend on the outcome and is compared for hidden cards as well.
        QCOMPARE(notice.buttonText(), QStringLiteral("Update herunterladen"));
    }

    // The release is fulfilled after the notice has been destroyed. A check that is still waiting
    // then goes on to read the script, which is why the script is declared first and outlives the
    // notice; nothing may touch the notice any more.
    void aNoticeGoneBeforeItsCheckEndsIsLeftAlone()
    {
        ScriptedCheck check;
        ScriptedOpener opener;
        auto notice = std::make_unique<AppUpdateNoticeState>(check.function(), opener.function());
        notice->start();
        settle();
        notice.reset();
        check.finish();
        settle();
        QCOMPARE(check.calls, 1);
    }

    void aRefusedDownloadLinkIsReportedAndTheNoticeStays()
    {
        ScriptedCheck check;
        // Released ahead of time: the check finds its promise fulfilled and does not wait, so one
        // settle() after start() is enough to bring the card up.
        check.finish();
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        TransientMessage messages;
        notice.setMessages(&messages);
        QSignalSpy shown(&messages, &TransientMessage::textChanged);
        notice.start();
        settle();
        QVERIFY(notice.isShown());

        notice.download();
        settle();
        QCOMPARE(opener.addresses, QList<QUrl> { installer });
        // The opener has the address but has not answered, so the message must not be there yet.
        QVERIFY(!messages.isShown());
        opener.answer();
        settle();
        QVERIFY(messages.isShown());
        QCOMPARE(messages.text(), QStringLiteral("Der Downloadlink konnte nicht geöffnet werden."));
        QCOMPARE(messages.durationMs(), 4000);
        QVERIFY(notice.isShown());

        // The button works again after a refusal.
        messages.dismiss();
        notice.download();
        settle();
        opener.answer();
        settle();
        QVERIFY(messages.isShown());
        // The first message was dismissed, so the one seen now belongs to the second attempt, and
        // two addresses show that this attempt reached the opener.
        QCOMPARE(opener.addresses.size(), 2);
    }

    void anOpenedDownloadLinkShowsNothing()
    {
        ScriptedCheck check;
        check.finish();
        ScriptedOpener opener;
        opener.refuse = false;
        AppUpdateNoticeState notice(check.function(), opener.function());
        TransientMessage messages;
        notice.setMessages(&messages);
        notice.start();
        settle();
        notice.download();
        settle();
        opener.answer();
        settle();
        QCOMPARE(opener.addresses, QList<QUrl> { installer });
        QVERIFY(!messages.isShown());
    }

    // The opening is still pending when the notice goes, and its refusal arrives while `messages`
    // is alive. A handler that carried on without its notice would show itself here as a message.
    void aRefusalAfterTheNoticeIsGoneShowsNothing()
    {
        ScriptedCheck check;
        check.finish();
        ScriptedOpener opener;
        auto notice = std::make_unique<AppUpdateNoticeState>(check.function(), opener.function());
        TransientMessage messages;
        notice->setMessages(&messages);
        notice->start();
        settle();
        notice->download();
        settle();
        notice.reset();
        opener.answer();
        settle();
        QVERIFY(!messages.isShown());
    }

    // With nothing found there is no address to open, so download() must end before it reaches the
    // opener.
    void withoutAnUpdateTheButtonOpensNothing()
    {
        ScriptedCheck check;
        check.outcome = Outcome::none;
        check.finish();
        ScriptedOpener opener;
        AppUpdateNoticeState notice(check.function(), opener.function());
        notice.start();
        settle();
        notice.download();
        settle();
        QVERIFY(opener.addresses.isEmpty());
    }

    // The real check against a release manifest on loopback.
    void realCheck_data()
    {
        QTest::addColumn<QByteArray>("installed");
        QTest::addColumn<QByteArray>("manifestVersion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        QTest::addRow("newer release") << QByteArray("version: 1.4.2\n") << QByteArray("1.5.0")
                                       << "QUILLFEN 1.5.0 ist verfügbar." << 1;
        QTest::addRow("equal versions") << QByteArray("version: 1.4.2\n") << QByteArray("1.4.2") << "" << 1;
        // The site announces 1.5.0 here as well. The empty text thus comes from the missing
        // installed version, and the count of 0 shows that the check ended before it asked the
        // site.
        QTest::addRow("no version line: no request")
            << QByteArray("name: quillfen\n") << QByteArray("1.5.0") << "" << 0;
    }

    void realCheck()
    {
        QFETCH(QByteArray, installed);
        QFETCH(QByteArray, manifestVersion);
        QFETCH(QString, text);
        QFETCH(int, requests);
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        serveRelease(site, manifestVersion);
        // Has to follow serveRelease(), which installs 1.4.2 itself. The other way round the row
        // without a version line would find 1.4.2 and send a request.
        setAssetReader(installedVersion(installed));
        const QUrl manifest = site.url(QString::fromLatin1(manifestPath));
        ScriptedOpener opener;
        AppUpdateNoticeState notice;
        notice.setManifest(manifest);
        QSignalSpy changes(&notice, &AppUpdateNoticeState::updateChanged);
        notice.start();
        // A found release is waited for by its signal. The other rows get no signal, so they wait
        // for the number of requests instead.
        if (!text.isEmpty())
            QVERIFY(changes.wait(10000));
        else
            QTRY_COMPARE(site.requestCount(manifestPath), requests);
        settle();
        QCOMPARE(notice.text(), text);
        QCOMPARE(site.requestCount(manifestPath), requests);
    }

    void offlineShowsNothing()
    {
        // A port that refuses connections: the app is offline.
        const testsupport::RefusingPort refusing;
        QVERIFY(refusing.isBound());
        const QUrl manifest = refusing.url(QStringLiteral("https"), QStringLiteral("/app/windows/latest.json"));
        setAssetReader(installedVersion("version: 1.4.2\n"));
        bool done = false;
        ScriptedOpener opener;
        AppUpdateNoticeState notice([manifest, &done] { return checkTelling(manifest, &done); }, opener.function());
        notice.start();
        // Waits for the check itself. The notice has nothing to show either way, so the
        // comparisons below would also hold while the connection was still being tried.
        QTRY_VERIFY(done);
        settle();
        QVERIFY(!notice.isShown());
        QCOMPARE(notice.text(), QString());
    }

    // The notice in its place, checking against a release manifest on loopback.
    void viewShowsTheCardOnlyForANewerRelease_data()
    {
        QTest::addColumn<QByteArray>("manifestVersion");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("shown");
        QTest::addRow("newer release") << QByteArray("1.5.0") << false << true;
        QTest::addRow("equal versions") << QByteArray("1.4.2") << false << false;
        QTest::addRow("offline") << QByteArray("1.5.0") << true << false;
    }

    void viewShowsTheCardOnlyForANewerRelease()
    {
        QFETCH(QByteArray, manifestVersion);
        QFETCH(bool, offline);
        QFETCH(bool, shown);
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        serveRelease(site, manifestVersion);
        const QUrl manifest = site.url(QString::fromLatin1(manifestPath));
        // The address was taken while the site ran; stopping the site now leaves a well-formed
        // address where nobody answers.
        if (offline)
            site.stop();

        testsupport::TestAppState app;
        testsupport::QmlScene scene(QSize(800, 400));
        QVERIFY2(loadMenu(scene, manifest), qPrintable(scene.errors()));
        QQuickItem *notice = scene.find(QStringLiteral("appUpdateNotice"));
        QVERIFY(notice);
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        QVERIFY(state);
        // Nothing while the check runs.
        QCOMPARE(notice->height(), 0.0);
        QVERIFY(!notice->isVisible());

        if (!offline)
            QTRY_COMPARE_WITH_TIMEOUT(site.requestCount(manifestPath), 1, 10000);
        // isShown() alone would not do: in the rows without a card it is false from the start, and
        // the test would go on before the check had ended.
        QTRY_VERIFY_WITH_TIMEOUT(state->isShown() == shown && state->isChecked(), 10000);
        QVERIFY(scene.waitForFrames(2));
        // value(0) gives null for an empty list, so missing content fails the next line instead of
        // crashing.
        QQuickItem *firstContent = scene.findAll(QStringLiteral("menuContent")).value(0);
        QVERIFY(firstContent);
        if (shown) {
            QVERIFY(notice->isVisible());
            QCOMPARE(scene.find(QStringLiteral("appUpdateText"))->property("text").toString(),
                QStringLiteral("QUILLFEN 1.5.0 ist verfügbar."));
            QCOMPARE(scene.find(QStringLiteral("appUpdateDownload"))->property("text").toString(),
                QStringLiteral("Update herunterladen"));
            // The card, then a gap of 20 before the menu's content.
            QQuickItem *download = scene.find(QStringLiteral("appUpdateDownload"));
            // Both sides are in scene coordinates. If the button ended at 90, for example, the
            // first row would have to start at 110 or lower.
            QVERIFY(download->mapToScene({ 0, download->height() }).y() + 20 <= firstContent->mapToScene({ 0, 0 }).y());
            QCOMPARE(firstContent->mapToScene({ 0, 0 }).y(), notice->height());
            // The last child is taken as the card. The gap of 20 belongs to the notice's own
            // height, so it disappears together with the card.
            QCOMPARE(notice->height(), notice->childItems().last()->height() + 20);
            scene.screenshot(QStringLiteral("update_notice"));
        } else {
            QVERIFY(!notice->isVisible());
            QCOMPARE(notice->height(), 0.0);
            QCOMPARE(firstContent->mapToScene({ 0, 0 }).y(), 0.0);
        }
    }

    // The rule behind the rows: with the pointer on the content a card neither comes nor goes, so
    // shownAfter equals shownBefore; with the pointer away shownAfter equals found.
    void whatTheCardShowsNext_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("pointerOnContent");
        QTest::addColumn<bool>("shownAfter");
        QTest::addRow("found, pointer away") << false << true << false << true;
        QTest::addRow("found, pointer on the content") << false << true << true << false;
        QTest::addRow("gone, pointer away") << true << false << false << false;
        QTest::addRow("gone, pointer on the content") << true << false << true << true;
        QTest::addRow("new version in place, pointer on the content") << true << true << true << true;
        QTest::addRow("nothing either way") << false << false << true << false;
    }

    void whatTheCardShowsNext()
    {
        QFETCH(bool, shownBefore);
        QFETCH(bool, found);
        QFETCH(bool, pointerOnContent);
        QFETCH(bool, shownAfter);
        const AppUpdate old { installer, QStringLiteral("1.5.0") };
        const AppUpdate fresh { installer, QStringLiteral("1.6.0") };
        const std::optional<AppUpdate> next = nextShownUpdate(shownBefore ? std::optional(old) : std::nullopt,
            found ? std::optional(fresh) : std::nullopt, pointerOnContent);
        QCOMPARE(next.has_value(), shownAfter);
        // A found release wins over the one on the card: 1.5.0 with 1.6.0 found gives 1.6.0. With
        // nothing found, a card held by the pointer stays at 1.5.0.
        if (next)
            QCOMPARE(next->version, found ? fresh.version : old.version);
    }

    // A release that the last run found is in the first frame, whether the downloads host
    // answers or not; the fresh check changes the card in place or drops the kept result.
    void aKeptReleaseIsInTheFirstFrame_data()
    {
        QTest::addColumn<QByteArray>("announced");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("textAfterCheck");
        QTest::addColumn<QString>("keptAfterCheck");
        QTest::addRow("offline") << QByteArray("1.5.0") << true << "QUILLFEN 1.5.0 ist verfügbar."
                                 << "1.5.0";
        QTest::addRow("same release") << QByteArray("1.5.0") << false << "QUILLFEN 1.5.0 ist verfügbar."
                                      << "1.5.0";
        QTest::addRow("a newer one meanwhile") << QByteArray("1.6.0") << false << "QUILLFEN 1.6.0 ist verfügbar."
                                               << "1.6.0";
        // The site announces the installed version itself, so the kept 1.5.0 is no longer on
        // offer. Both the card and the kept file have to go, although the card was already drawn.
        QTest::addRow("withdrawn") << QByteArray("1.4.2") << false << ""
                                   << "";
    }

    void aKeptReleaseIsInTheFirstFrame()
    {
        QFETCH(QByteArray, announced);
        QFETCH(bool, offline);
        QFETCH(QString, textAfterCheck);
        QFETCH(QString, keptAfterCheck);
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        setAssetReader(installedVersion("version: 1.4.2\n"));
        // Served here and not through serveRelease(), so that the download name follows the
        // announced version.
        site.serve(manifestPath,
            FakeResponse::ok(
                R"({"version": ")" + announced + R"(", "download": "QUILLFEN-)" + announced + R"(-win.zip"})",
                "application/json"));
        const QUrl manifest = site.url(QString::fromLatin1(manifestPath));
        if (offline)
            site.stop();
        testsupport::TestAppState app(installed142);
        // The path comes from the app state, which therefore has to exist first. The file has to
        // be written before the scene loads, or the first frame could not show the release.
        keepRelease(app.keptUpdateFile(), manifest, QStringLiteral("1.5.0"));

        testsupport::QmlScene scene(QSize(800, 400));
        QVERIFY2(loadMenu(scene, manifest), qPrintable(scene.errors()));
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        QVERIFY(state);
        QQuickItem *notice = scene.find(QStringLiteral("appUpdateNotice"));
        QQuickItem *firstContent = scene.findAll(QStringLiteral("menuContent")).value(0);
        // The scene has drawn its first frame: the card and the content below it are the kept
        // release's. Online the check has not ended yet; offline the refused connection may end
        // it before this line, and a check without an answer keeps the kept card anyway.
        if (!offline)
            QVERIFY(!state->isChecked());
        QCOMPARE(state->text(), QStringLiteral("QUILLFEN 1.5.0 ist verfügbar."));
        QVERIFY(notice->isVisible());
        // More than the gap alone, so there is a card in it.
        QVERIFY(notice->height() > 20);
        const qreal contentTop = firstContent->mapToScene({ 0, 0 }).y();
        QCOMPARE(contentTop, notice->height());

        QTRY_VERIFY_WITH_TIMEOUT(state->isChecked(), 10000);
        QVERIFY(scene.waitForFrames(2));
        QCOMPARE(site.requestCount(manifestPath), offline ? 0 : 1);
        QCOMPARE(state->text(), textAfterCheck);
        // A newer version changes the text in place. The content must stay where the first frame
        // put it, or it would move under the user's pointer.
        if (!textAfterCheck.isEmpty())
            QCOMPARE(firstContent->mapToScene({ 0, 0 }).y(), contentTop);
        // Polled, so the file may still be written or removed after isChecked() has turned true.
        // The version is read just in the rows that expect a kept release, since the optional is
        // empty in the other.
        QTRY_COMPARE(keptRelease(app.keptUpdateFile()).has_value(), !keptAfterCheck.isEmpty());
        if (!keptAfterCheck.isEmpty())
            QCOMPARE(keptRelease(app.keptUpdateFile())->update.version, keptAfterCheck);
    }

    void aKeptReleaseThatIsInstalledNowIsDropped()
    {
        // Nobody answers on this port, so no fresh reply can remove the kept release. It has to be
        // dropped because its version, 1.5.0, is the one installed.
        const RefusingPortManifest offline;
        setAssetReader(installedVersion("version: 1.5.0\n"));
        testsupport::TestAppState app(AppRelease { std::nullopt, QStringLiteral("1.5.0") });
        keepRelease(app.keptUpdateFile(), offline.manifest, QStringLiteral("1.5.0"));
        testsupport::QmlScene scene(QSize(800, 400));
        QVERIFY2(loadMenu(scene, offline.manifest), qPrintable(scene.errors()));
        // Checked right after loading: the outdated card must not take up space even in the first
        // frame.
        QCOMPARE(scene.find(QStringLiteral("appUpdateNotice"))->height(), 0.0);
        QTRY_VERIFY(!QFile::exists(app.keptUpdateFile()));
        QVERIFY(scene.waitForFrames(2));
        QVERIFY(!scene.find(QStringLiteral("appUpdateNotice"))->isVisible());
    }

    // A card that comes later waits while the pointer rests on the content below it.
    void aLateCardWaitsForThePointerToLeaveTheContent()
    {
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        serveRelease(site, "1.5.0");
        testsupport::TestAppState app(installed142);
        testsupport::QmlScene scene(QSize(800, 400));
        QVERIFY2(loadMenu(scene, site.url(QString::fromLatin1(manifestPath))), qPrintable(scene.errors()));
        QVERIFY(scene.waitForFrames(1));
        QQuickItem *second = scene.findAll(QStringLiteral("menuContent")).value(1);
        // 20 right of and 20 below the second row's corner. Without a card that row starts at 40,
        // so the point is (20, 60), halfway down the row.
        const QPoint onContent = second->mapToScene({ 20, 20 }).toPoint();
        QTest::mouseMove(&scene.window(), onContent);
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        QTRY_VERIFY(state->pointerOnContent());
        QTRY_VERIFY_WITH_TIMEOUT(state->isChecked(), 10000);
        QVERIFY(scene.waitForFrames(2));
        // Found, but held back: nothing moved under the pointer.
        QVERIFY(!state->isShown());
        QCOMPARE(second->mapToScene({ 0, 0 }).y(), 40.0);
        // The result is kept although the card is held back, so a later start can show it in its
        // first frame.
        QCOMPARE(keptRelease(app.keptUpdateFile())->update.version, QStringLiteral("1.5.0"));

        // Beside the content: the card comes.
        QTest::mouseMove(&scene.window(), QPoint(700, 380));
        QTRY_VERIFY(state->isShown());
        QVERIFY(scene.waitForFrames(2));
        // The card now stands above the content and has pushed the row down from 40.
        QVERIFY(second->mapToScene({ 0, 0 }).y() > 40.0);
        QCOMPARE(state->text(), QStringLiteral("QUILLFEN 1.5.0 ist verfügbar."));
    }

    // Over the external-links channel, answered by the host's handler.
    void aRefusedDownloadLinkShowsTheMessageAndTheNoticeStays()
    {
        // The host's browser fails to start.
        testsupport::HostLinks host(false);
        NoticeWithRelease menu;
        QVERIFY2(menu.shown(), qPrintable(menu.scene.errors()));
        testsupport::QmlScene &scene = menu.scene;
        FakeSite &site = menu.site;
        testsupport::TestAppState &app = menu.app;

        TransientMessage *messages = app.state().messages();
        QVERIFY(!messages->isShown());
        QVERIFY(scene.click(QStringLiteral("appUpdateDownload")));
        QTRY_VERIFY(messages->isShown());
        QCOMPARE(messages->text(), QStringLiteral("Der Downloadlink konnte nicht geöffnet werden."));
        QCOMPARE(messages->durationMs(), 4000);
        // The host gets a full address: the relative name in the manifest was resolved against the
        // manifest's own location, so the zip name stands where latest.json was.
        QCOMPARE(
            host.opened(), QStringList { site.url(QStringLiteral("/app/windows/QUILLFEN-1.5.0-win.zip")).toString() });
        QVERIFY(scene.find(QStringLiteral("appUpdateNotice"))->isVisible());
        QVERIFY(scene.find(QStringLiteral("appUpdateDownload"))->isEnabled());
    }

    void anOpenedDownloadLinkShowsNoMessage()
    {
        testsupport::HostLinks host(true);
        NoticeWithRelease menu;
        QVERIFY2(menu.shown(), qPrintable(menu.scene.errors()));
        QVERIFY(menu.scene.click(QStringLiteral("appUpdateDownload")));
        // Waits until the host has been asked. Looking for a message before that would prove
        // nothing, as no opening could have failed yet.
        QTRY_COMPARE(host.opened().size(), 1);
        QVERIFY(menu.scene.waitForFrames(2));
        QVERIFY(!menu.app.state().messages()->isShown());
    }

    void rebuildingTheMenuDoesNotCheckAgain()
    {
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        serveRelease(site, "1.5.0");
        testsupport::TestAppState app;
        testsupport::QmlScene scene(QSize(800, 400));
        QVERIFY2(loadMenu(scene, site.url(QString::fromLatin1(manifestPath))), qPrintable(scene.errors()));
        // While the check is pending, and after it.
        for (int rebuild = 1; rebuild <= 3; ++rebuild) {
            // Each round adds a content row and makes the notice one pixel narrower. The third
            // gives 3 + 3 = 6 rows and a scene of 800 - 150 = 650 by 400.
            scene.root()->setProperty("rebuilds", rebuild);
            scene.resize(QSize(800 - 50 * rebuild, 400));
            QVERIFY(scene.waitForFrames(2));
        }
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        QTRY_VERIFY_WITH_TIMEOUT(state->isShown(), 10000);
        scene.root()->setProperty("rebuilds", 4);
        QVERIFY(scene.waitForFrames(2));
        QCOMPARE(site.requestCount(manifestPath), 1);
        // A notice made anew checks anew.
        QVERIFY(loadMenu(scene, site.url(QString::fromLatin1(manifestPath))));
        QTRY_COMPARE_WITH_TIMEOUT(site.requestCount(manifestPath), 2, 10000);
    }

    // In the shell's main menu, as the app starts.
    void offlineStartShowsNoNoticeAndKeepsNoSpace()
    {
        setAssetReader(installedVersion("version: 1.4.2\n"));
        testsupport::TestAppState app;
        testsupport::QmlScene scene(QSize(1280, 720));
        QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        QVERIFY(state);
        // The shell has to hand on the app state's address. Otherwise the notice could stay hidden
        // because it asked somewhere else.
        QCOMPARE(state->manifest(), app.state().updateManifest());
        QTRY_VERIFY_WITH_TIMEOUT(state->isChecked(), 10000);
        QVERIFY(scene.waitForFrames(2));
        QVERIFY(!state->isShown());
        // The slot around the notice has to collapse too, or the menu would keep an empty strip.
        QCOMPARE(scene.find(QStringLiteral("slot-update-notice"))->height(), 0.0);
        // The menu's content follows the intro's gap of 22 directly.
        QQuickItem *intro = scene.find(QStringLiteral("menu-intro"));
        QCOMPARE(scene.find(QStringLiteral("category-grid"))->mapToScene({ 0, 0 }).y(),
            intro->mapToScene({ 0, intro->height() }).y() + 22);
    }

    void theShellsMenuShowsANewerReleaseAndChecksOnce()
    {
        FakeSite site(FakeSite::Transport::tls);
        QVERIFY(site.start());
        serveRelease(site, "1.5.0");
        testsupport::TestAppState app;
        // Set before the shell loads, so that the check it begins goes to this site.
        app.state().setUpdateManifest(site.url(QString::fromLatin1(manifestPath)));
        testsupport::QmlScene scene(QSize(1280, 720));
        QVERIFY2(scene.load(shellComponent), qPrintable(scene.errors()));
        auto *state = scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState"));
        QVERIFY(state);
        // A refresh of the catalog and narrow and wide layouts rebuild the menu, while the
        // check runs and after it.
        app.catalog().requestRefresh();
        scene.resize(QSize(600, 720));
        QTRY_VERIFY_WITH_TIMEOUT(state->isShown(), 10000);
        QVERIFY(scene.waitForFrames(2));
        QQuickItem *slot = scene.find(QStringLiteral("slot-update-notice"));
        QQuickItem *text = scene.find(QStringLiteral("appUpdateText"));
        QCOMPARE(text->property("text").toString(), QStringLiteral("QUILLFEN 1.5.0 ist verfügbar."));
        QVERIFY(slot->height() > 20);
        // The card and its gap of 20 before the menu's content.
        QCOMPARE(scene.find(QStringLiteral("category-grid"))->mapToScene({ 0, 0 }).y(),
            slot->mapToScene({ 0, slot->height() }).y());
        scene.resize(QSize(1280, 720));
        app.catalog().requestRefresh();
        // The refresh has to be over first, so that the count and the comparison below cover the
        // rebuild it brings.
        QTRY_VERIFY(!app.catalog().isRefreshing());
        QVERIFY(scene.waitForFrames(2));
        QCOMPARE(site.requestCount(manifestPath), 1);
        // The same object and not just the same text: a notice made anew would check again, as the
        // end of rebuildingTheMenuDoesNotCheckAgain() shows.
        QCOMPARE(scene.root()->findChild<AppUpdateNoticeState *>(QStringLiteral("appUpdateNoticeState")), state);
        scene.screenshot(QStringLiteral("main_menu_update_notice"));
    }
};

// Creates the application object and runs the private slots. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestUpdateNotice)
#include "tst_update_notice.moc"
