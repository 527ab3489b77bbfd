/*
 * Exercises the Quillfen.Toolkit QML module and the C++ helpers behind it. Plain rules, such as
 * back keys, scroll keys and the arithmetic of scrolling, are called directly with rows of data.
 * Other tests load a small QML text into a QmlScene, drive it with keys, clicks and invoked
 * functions, and read the outcome from properties, signals, pixels or accessibility nodes.
 * Pictures come from a loopback TLS site named in the scene's URL policy and from an asset reader
 * replaced for one test. Results that depend on loading, transitions or drawn frames are waited
 * for before they are checked.
 */
#include "assets.h"
#include "back_requests.h"
#include "epub_fixture.h"
#include "fake_site.h"
#include "focus_reveal.h"
#include "next_frame.h"
#include "qml_engine_setup.h"
#include "qml_scene.h"
#include "route_observer.h"
#include "scroll_rules.h"
#include "theme.h"
#include "transient_message.h"

#include <QAccessible>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using testsupport::QmlScene;

// Lets the cells of a test table hold this type, which scrollKeys_data fills and scrollKeys
// fetches.
Q_DECLARE_METATYPE(std::optional<ScrollKey>)

namespace {

// One flat colour, so that a single pixel read from the window tells which picture is drawn: in
// networkPicture red is the site's, green the fallback.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return testsupport::encodedImage(image);
}

// What a route observer saw, as "push A", "pop", "push " (no name) …
class RouteLog
{
public:
    // Both connections capture this log's address and last as long as the observer, so the log
    // must stay in place while the observer can still emit.
    explicit RouteLog(RouteObserver *observer)
    {
        QObject::connect(observer, &RouteObserver::pushed, observer,
            [this](QObject *, const QString &name) { entries.append(QStringLiteral("push ") + name); });
        QObject::connect(observer, &RouteObserver::popped, observer,
            [this](QObject *, const QString &name) { entries.append(QStringLiteral("pop ") + name); });
    }
    QStringList entries;
};

// The handler takes back requests only while more than one page is open. A back key it leaves
// alone travels on to its parent, the outer scope, which counts it in passedOn; this is how the
// tests tell a request that was used from one that was passed on. The check for null is there
// because pageStackReportsRoutes deletes the stack while the handler lives on. The functions at
// the end are called from C++ by name.
const QByteArray stackScene = R"(
import QtQuick
import Quillfen.Toolkit

FocusScope {
    id: scene
    property int passedOn: 0
    property alias stack: stack
    property RouteObserver observer: RouteObserver { objectName: "observer" }
    focus: true
    Keys.onPressed: (event) => { if (BackRequests.isBackKey(event.key, event.modifiers)) scene.passedOn += 1 }

    BackHandler {
        id: handler
        objectName: "handler"
        anchors.fill: parent
        focus: true
        active: stack !== null && stack.depth > 1
        onBackRequested: stack.pop()

        PageStack {
            id: stack
            objectName: "stack"
            anchors.fill: parent
            initialRouteName: "Start"
            observers: [ scene.observer ]
            initialItem: Rectangle { color: "black" }
        }
    }

    Component { id: page; Rectangle { color: "gray" } }
    function pushNamed(name) { stack.pushRoute(name, page) }
    function pushPlain() { stack.push(page) }
    function popOne() { stack.pop() }
}
)";

// A page stack whose first page opens a second one; Escape goes back.
const QByteArray coveringScene = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

BackHandler {
    focus: true
    active: stack.depth > 1
    onBackRequested: stack.pop()

    PageStack {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        focus: true
        initialItem: Column {
            Button {
                objectName: "opener"
                text: "Öffnen"
                Accessible.name: text
                onClicked: stack.push(topPage)
            }
            Text {
                text: "Unten"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Component {
        id: topPage
        Column {
            Button {
                text: "Oben"
                Accessible.name: text
            }
        }
    }
}
)";

} // namespace

// Qt Test runs the slots in the order they are declared; one with the suffix _data fills the table
// for its partner, which then runs once per row. Scenes are local to their test, so pages, focus
// and messages do not carry over. The asset reader is shared by the process, and the test that
// replaces it puts it back.
class TestToolkit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultFontFamily_data();
    void defaultFontFamily();
    void themeColours();
    void themeFrameKeepsButtonTextCase();
    void backKeys_data();
    void backKeys();
    void transientMessageNeedsItsRequester();
    void transientMessageEndsAfterItsDuration();
    void pageStackReportsRoutes();
    void backRequestsPopOrPassOn_data();
    void backRequestsPopOrPassOn();
    void mouseBackButtonPops();
    void nextFrameCallback();
    void networkPicture_data();
    void networkPicture();
    void qmlEnginesGetTheAppNetworkAccess();
    void focusRingShowsForKeyboardFocus();
    void pageHeader_data();
    void pageHeader();
    void scrollKeys_data();
    void scrollKeys();
    void keyScrolling_data();
    void keyScrolling();
    void revealingTheFocus_data();
    void revealingTheFocus();
    void disabledItemsReadAsDisabled_data();
    void disabledItemsReadAsDisabled();
    void coveredPagesLeaveTheAccessibilityTree();
    void listRowsReadInTheOrderTheyAreShown();
};

void TestToolkit::defaultFontFamily_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected");
    QTest::addRow("Segoe UI installed") << QStringList { "Arial", "Segoe UI" } << "Segoe UI";
    // The search ignores case, yet the answer is the usual spelling and not the one found in the
    // list.
    QTest::addRow("other letter case") << QStringList { "segoe ui" } << "Segoe UI";
    // Only the whole name counts: "Segoe UI Symbol" begins with the wanted name but is another
    // family, so the system's family is returned.
    QTest::addRow("missing") << QStringList { "DejaVu Sans", "Segoe UI Symbol" } << "System Sans";
    QTest::addRow("nothing installed") << QStringList {} << "System Sans";
}

void TestToolkit::defaultFontFamily()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, expected);
    // The leading colons are needed: inside the class the slot of the same name hides the free
    // function.
    QCOMPARE(::defaultFontFamily(installed, QStringLiteral("System Sans")), expected);
}

void TestToolkit::themeColours()
{
    // Focus and hover are one colour at different strengths: alpha 40 of 255 is about 16 percent,
    // 22 about 9 percent.
    QCOMPARE(Theme::focus(), QColor(0x83, 0xBB, 0xED, 40));
    QCOMPARE(Theme::hover(), QColor(0x83, 0xBB, 0xED, 22));
    // rgba() packs alpha first, so this is an opaque 11 15 1C, the colour the QML side is compared
    // with below.
    QCOMPARE(Theme::pageBackground().rgba(), 0xFF11151Cu);

    // QML reads the same values from the singleton.
    QmlScene scene(QSize(200, 100));
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import Quillfen.Toolkit
Item {
    property color focusColour: Theme.focus
    property color background: Theme.pageBackground
    property color muted: Theme.mutedText
    property string heading: Theme.headingFontFamily
})");
    QVERIFY2(root, qPrintable(scene.errors()));
    QCOMPARE(root->property("focusColour").value<QColor>(), Theme::focus());
    QCOMPARE(root->property("background").value<QColor>(), QColor(0x11, 0x15, 0x1C));
    QCOMPARE(root->property("muted").value<QColor>(), QColor(0xB7, 0xC1, 0xCE));
    QCOMPARE(root->property("heading").toString(), QStringLiteral("Bricolage Grotesque"));
}

void TestToolkit::themeFrameKeepsButtonTextCase()
{
    QmlScene scene(QSize(300, 200));
    // The Material theme is attached to the button in QML and is no property of the button itself,
    // so a binding on the root makes it readable from C++.
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
Item {
    property alias button: button
    property bool dark: button.Material.theme === Material.Dark
    Button { id: button; text: "Inhalte aktualisieren" }
})");
    QVERIFY2(root, qPrintable(scene.errors()));
    auto *button = root->property("button").value<QQuickItem *>();
    QVERIFY(button);
    // The text property would stay the same if the style drew capitals, so the font's
    // capitalization is checked: MixedCase draws "Inhalte aktualisieren" as it is written.
    QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
    QCOMPARE(button->property("font").value<QFont>().family(), Theme().fontFamily());
    QVERIFY(root->property("dark").toBool());
}

void TestToolkit::backKeys_data()
{
    // A row's values must have exactly the type of their columns, hence the int() around each key
    // and modifier below.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("back");
    QTest::addRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
    QTest::addRow("Shift+Escape") << int(Qt::Key_Escape) << int(Qt::ShiftModifier) << false;
    QTest::addRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true;
    // The keypad flag only tells where the key sits and does not count, whereas an added Ctrl, as
    // in a later row, makes it another shortcut.
    QTest::addRow("Alt+Left on the keypad") << int(Qt::Key_Left) << int(Qt::AltModifier | Qt::KeypadModifier) << true;
    QTest::addRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier) << false;
    QTest::addRow("Ctrl+Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier | Qt::ControlModifier) << false;
    QTest::addRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << false;
    QTest::addRow("Back key") << int(Qt::Key_Back) << int(Qt::NoModifier) << true;
    QTest::addRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << false;
}

void TestToolkit::backKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, back);
    QCOMPARE(BackRequests::isBackKey(key, modifiers), back);
}

void TestToolkit::transientMessageNeedsItsRequester()
{
    TransientMessage message;
    QSignalSpy shown(&message, &TransientMessage::shownChanged);
    auto screen = std::make_unique<QObject>();
    QPointer<QObject> requester(screen.get());
    // Destroying the object clears the QPointer, so show() gets a null requester. It must refuse
    // with false and leave text and signals untouched.
    screen.reset();
    QVERIFY(!message.show(requester, QStringLiteral("Katalog aktualisiert.")));
    QVERIFY(!message.isShown());
    QCOMPARE(shown.count(), 0);
    QVERIFY(message.text().isEmpty());
}

void TestToolkit::transientMessageEndsAfterItsDuration()
{
    QCOMPARE(TransientMessage().durationMs(), 4000);
    QObject screen;

    // A second message takes the first one's place and starts the time again: it lasts its
    // whole duration from the second show on, where the first one's time would have ended it
    // half-way. The second comes half a duration after the first; should a busy machine take
    // longer than a whole one for that, the first is over already, and the round is tried
    // again with twice the duration.
    bool replaced = false;
    // Seven rounds at most, with durations 200, 400 and so on up to 12800 ms; the first round that
    // manages the second show in time ends the loop.
    for (int duration = 200; !replaced && duration <= 12'800; duration *= 2) {
        TransientMessage message;
        message.setDurationMs(duration);
        QSignalSpy shown(&message, &TransientMessage::shownChanged);
        QSignalSpy text(&message, &TransientMessage::textChanged);
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QVERIFY(message.show(&screen, QStringLiteral("Katalog aktualisiert.")));
        QVERIFY(message.isShown());
        QCOMPARE(message.text(), QStringLiteral("Katalog aktualisiert."));
        // Waits for half the duration, 100 ms in the first round, and gives up after four times
        // the duration, 800 ms.
        QVERIFY(QTest::qWaitFor([&] { return sinceFirst.elapsed() >= duration / 2; }, duration * 4));
        // The first message is over already, so this round can say nothing about replacing it.
        if (!message.isShown())
            continue;
        QVERIFY(message.show(&screen, QStringLiteral("Der Katalog konnte nicht geladen werden.")));
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        // Stays at -1 until the message ends, which would fail the check below too. For a duration
        // of 200 that check asks for at least 200 - 10 - 1 = 189 ms; had the first message's time
        // run on, only about 100 would be left.
        qint64 lasted = -1;
        connect(&message, &TransientMessage::shownChanged, &message, [&] {
            if (!message.isShown())
                lasted = sinceSecond.elapsed();
        });
        QVERIFY(message.isShown());
        // One change of shown but two of text: the second message replaces the first without
        // hiding it in between.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(text.count(), 2);
        QCOMPARE(message.text(), QStringLiteral("Der Katalog konnte nicht geladen werden."));
        // The limit is generous, 5800 ms for a duration of 200, because only an early end is an
        // error here; a late one merely means a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(!message.isShown(), duration * 4 + 5000);
        QCOMPARE(shown.count(), 2);
        // Qt's timers may fire up to a twentieth of their interval early.
        QVERIFY2(lasted >= duration - duration / 20 - 1,
            qPrintable(QStringLiteral("shown for %1 ms of %2 after the second message").arg(lasted).arg(duration)));
        replaced = true;
    }
    // Fails when even the longest round was too slow, so that the test cannot pass without having
    // seen a replacement.
    QVERIFY(replaced);

    // Declared before the scene, and so destroyed after it: the bar refers to this message for as
    // long as the scene exists.
    TransientMessage message;
    message.setDurationMs(150);

    // MessageBar shows it while it lasts.
    QmlScene scene(QSize(400, 300));
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import Quillfen.Toolkit
Item {
    property TransientMessage message
    MessageBar { objectName: "bar"; message: parent.message }
})",
        { { QStringLiteral("message"), QVariant::fromValue(&message) } });
    QVERIFY2(root, qPrintable(scene.errors()));
    QQuickItem *bar = scene.find(QStringLiteral("bar"));
    QVERIFY(bar);
    QVERIFY(!bar->isVisible());
    message.show(&screen, QStringLiteral("Katalog aktualisiert."));
    QVERIFY(bar->isVisible());
    // The bar's lower edge, in scene coordinates, must lie within the window's height of 300.
    QVERIFY(bar->mapToScene(QPointF(0, bar->height())).y() <= 300);
    QTRY_VERIFY(!bar->isVisible());
}

void TestToolkit::pageStackReportsRoutes()
{
    QmlScene scene(QSize(400, 300));
    QQuickItem *root = scene.loadText(stackScene);
    QVERIFY2(root, qPrintable(scene.errors()));
    auto *observer = root->findChild<RouteObserver *>(QStringLiteral("observer"));
    QVERIFY(observer);
    QCOMPARE(observer->navigator(), scene.find(QStringLiteral("stack")));
    // Connected once the scene has loaded, so the log starts with the first push below and not
    // with the initial page.
    RouteLog log(observer);

    // A QML function without declared types takes its arguments as QVariant, so the name has to be
    // wrapped in one.
    QMetaObject::invokeMethod(root, "pushNamed", Q_ARG(QVariant, QStringLiteral("Musik")));
    QMetaObject::invokeMethod(root, "pushPlain");
    QMetaObject::invokeMethod(root, "pushPlain");
    QObject *stack = scene.find(QStringLiteral("stack"));
    QMetaObject::invokeMethod(root, "popOne");
    QMetaObject::invokeMethod(stack, "popToFirst");
    // Three pushes bring the depth to 4. popOne takes the upper plain page; popToFirst then closes
    // the other plain page and "Musik", and each closed page is reported by itself, topmost first.
    QCOMPARE(log.entries, (QStringList { "push Musik", "push ", "push ", "pop ", "pop ", "pop Musik" }));
    QCOMPARE(stack->property("depth").toInt(), 1);

    // An observer whose stack is gone has no navigator.
    delete stack;
    QCOMPARE(observer->navigator(), nullptr);
}

void TestToolkit::backRequestsPopOrPassOn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::addRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
}

void TestToolkit::backRequestsPopOrPassOn()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QmlScene scene(QSize(400, 300));
    QQuickItem *root = scene.loadText(stackScene);
    QVERIFY2(root, qPrintable(scene.errors()));
    QObject *stack = scene.find(QStringLiteral("stack"));
    QMetaObject::invokeMethod(root, "pushNamed", Q_ARG(QVariant, QStringLiteral("Musik")));
    QMetaObject::invokeMethod(root, "pushPlain");
    // The initial page and two pushed ones: two requests can pop, and the third finds nothing to
    // close.
    QCOMPARE(stack->property("depth").toInt(), 3);

    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(stack->property("depth").toInt(), 2);
    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(stack->property("depth").toInt(), 1);
    // The handler must also have accepted the two keys it acted on; otherwise they would have
    // travelled on and been counted here.
    QCOMPARE(root->property("passedOn").toInt(), 0);
    // With one page left the request goes on to the items around the stack.
    scene.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(stack->property("depth").toInt(), 1);
    QCOMPARE(root->property("passedOn").toInt(), 1);
}

void TestToolkit::mouseBackButtonPops()
{
    QmlScene scene(QSize(400, 300));
    QQuickItem *root = scene.loadText(stackScene);
    QVERIFY2(root, qPrintable(scene.errors()));
    QObject *stack = scene.find(QStringLiteral("stack"));
    QMetaObject::invokeMethod(root, "pushPlain");
    // Stack and page fill the handler and lie over it, so the click has to reach the handler
    // through them. The depth falls from 2 to 1.
    QVERIFY(scene.click(QStringLiteral("handler"), Qt::BackButton));
    QCOMPARE(stack->property("depth").toInt(), 1);
    // No page to close: the click changes nothing.
    QVERIFY(scene.click(QStringLiteral("handler"), Qt::BackButton));
    QCOMPARE(stack->property("depth").toInt(), 1);
}

void TestToolkit::nextFrameCallback()
{
    QmlScene scene(QSize(200, 100));
    QQuickItem *root = scene.loadText("import QtQuick\nItem { }\n");
    QVERIFY2(root, qPrintable(scene.errors()));
    // Set up before the callback is asked for, so that no frame from then on goes uncounted.
    QSignalSpy frames(&scene.window(), &QQuickWindow::frameSwapped);
    int framesAtCall = -1;
    afterNextFrame(&scene.window(), root, [&] { framesAtCall = int(frames.count()); });
    // Still -1, the mark for "not called": the callback must not run inside the call that
    // registers it. A value of 0 would mean it ran before a frame was shown.
    QCOMPARE(framesAtCall, -1);
    QTRY_VERIFY(framesAtCall >= 1);

    // Not for a context that is gone.
    bool called = false;
    auto context = std::make_unique<QObject>();
    afterNextFrame(&scene.window(), context.get(), [&] { called = true; });
    context.reset();
    // Two frames rather than one, so that a call arriving late would be noticed as well.
    QVERIFY(scene.waitForFrames(2));
    QVERIFY(!called);
}

void TestToolkit::networkPicture_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QColor>("shown");
    QTest::addRow("picture over TLS") << QByteArray("/cover.png") << false << QColor(Qt::red);
    QTest::addRow("missing picture") << QByteArray("/missing.png") << true << QColor(Qt::green);
    // The site answers this one normally and names it image/png, but the bytes cannot be decoded.
    // It covers a failure after the download, where the row above covers one during it.
    QTest::addRow("not a picture") << QByteArray("/text.png") << true << QColor(Qt::green);
}

void TestToolkit::networkPicture()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, failed);
    QFETCH(QColor, shown);
    FakeSite::trustTestCaOnly();
    FakeSite site(FakeSite::Transport::tls);
    QVERIFY(site.start());
    site.serve("/cover.png", FakeResponse::ok(pngOf(QSize(8, 8), Qt::red), "image/png"));
    site.serve("/text.png", FakeResponse::ok("no picture", "image/png"));
    // The fallback is an asset picture.
    const AssetReader previous = setAssetReader([](const QString &key) -> QByteArray {
        if (key == QStringLiteral("assets/images/fallback.png"))
            return pngOf(QSize(8, 8), Qt::green);
        // Any other key is an error, so a wrong fallback address cannot pass for the green
        // picture.
        throw std::runtime_error("no such asset");
    });
    // The reader is shared by the process, and a failed check returns early, so a guard puts the
    // previous one back. The scene is declared later and thus destroyed earlier, while the
    // replaced reader is still in place.
    auto restore = qScopeGuard([&] { setAssetReader(previous); });

    QmlScene scene(QSize(200, 200), testsupport::appPolicyWithPicturesFrom(site.authority()));
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import Quillfen.Toolkit
Item {
    property url address
    NetworkPicture {
        objectName: "picture"
        width: 120; height: 80
        source: parent.address
        fallback: "image://asset/assets/images/fallback.png"
        description: "Cover"
    }
})",
        { { QStringLiteral("address"), site.url(QString::fromLatin1(path)) } });
    QVERIFY2(root, qPrintable(scene.errors()));
    QQuickItem *picture = scene.find(QStringLiteral("picture"));
    // Ready is expected in all three rows: after a failure the item ends up showing the fallback,
    // which loads properly. Only the failed property tells the cases apart.
    QTRY_COMPARE(picture->property("status").toInt(), 1 /* Image.Ready */);
    QCOMPARE(picture->property("failed").toBool(), failed);
    // The box keeps the size it was given although both pictures measure 8 by 8.
    QCOMPARE(picture->size(), QSizeF(120, 80));
    // Being ready does not mean being drawn; the grab below needs a frame that contains the
    // picture.
    QVERIFY(scene.waitForFrames());
    const QImage frame = scene.window().grabWindow();
    // The middle of a 120 by 80 box is covered by the picture whether it is stretched, cropped or
    // fitted with empty bands at the sides.
    QCOMPARE(frame.pixelColor(picture->mapToScene(QPointF(60, 40)).toPoint()), shown);
}

void TestToolkit::qmlEnginesGetTheAppNetworkAccess()
{
    FakeSite::trustTestCaOnly();
    FakeSite site(FakeSite::Transport::tls);
    QVERIFY(site.start());
    QmlScene scene(QSize(100, 100), testsupport::appPolicyWithPicturesFrom(site.authority()));
    // The cast gives null if the engine had no factory or one of another class, so it shows that
    // QML loads go through the app's own.
    auto *factory = dynamic_cast<AppNetworkAccessFactory *>(scene.engine().networkAccessManagerFactory());
    QVERIFY(factory);
    // Without a parent the manager belongs to the test.
    std::unique_ptr<QNetworkAccessManager> manager(factory->create(nullptr));
    QCOMPARE(manager->transferTimeout(), 12000);
    // Each redirect is checked against the engine's policy before it is followed.
    QCOMPARE(manager->redirectPolicy(), QNetworkRequest::UserVerifiedRedirectPolicy);

    // A picture that never comes keeps its box.
    FakeResponse stalled;
    // The site takes the request but sends no response head, which keeps the picture loading.
    stalled.stallBeforeHead = true;
    site.serve("/slow.png", stalled);
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import Quillfen.Toolkit
Item {
    property url address
    NetworkPicture { objectName: "picture"; width: 90; height: 60; source: parent.address }
}
)",
        { { QStringLiteral("address"), site.url(QStringLiteral("/slow.png")) } });
    QVERIFY2(root, qPrintable(scene.errors()));
    // Waits until the request has arrived, so that the status read below belongs to a transfer
    // under way. It is read at once, well before the 12 seconds are over.
    QTRY_COMPARE(site.requestCount("/slow.png"), 1);
    QQuickItem *picture = scene.find(QStringLiteral("picture"));
    QCOMPARE(picture->property("status").toInt(), 2 /* Image.Loading */);
    QCOMPARE(picture->size(), QSizeF(90, 60));
}

void TestToolkit::focusRingShowsForKeyboardFocus()
{
    QmlScene scene(QSize(300, 200));
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import Quillfen.Toolkit
Column {
    TextButton { objectName: "first"; text: "Eins" }
    OutlinedButton { objectName: "second"; text: "Zwei" }
})");
    QVERIFY2(root, qPrintable(scene.errors()));
    QQuickItem *first = scene.find(QStringLiteral("first"));
    QQuickItem *second = scene.find(QStringLiteral("second"));
    // The ring is recognised by its control property, which points back at the button it
    // surrounds; null when no child has one.
    auto ringOf = [](QQuickItem *button) -> QQuickItem * {
        for (QQuickItem *child : button->childItems()) {
            if (child->property("control").value<QQuickItem *>() == button)
                return child;
        }
        return nullptr;
    };
    // Checked before anything else because the lines below use both results without asking again.
    QVERIFY(ringOf(first) && ringOf(second));
    QVERIFY(!ringOf(first)->isVisible());
    scene.key(Qt::Key_Tab);
    QVERIFY(first->hasActiveFocus());
    QVERIFY(ringOf(first)->isVisible());
    // The border is a grouped property, an object of its own, so its colour takes a second lookup.
    // The line is drawn in the primary colour, the area filled with the translucent focus colour.
    QCOMPARE(ringOf(first)->property("border").value<QObject *>()->property("color").value<QColor>(), Theme::primary());
    QCOMPARE(ringOf(first)->property("color").value<QColor>(), Theme::focus());
    scene.key(Qt::Key_Tab);
    QVERIFY(second->hasActiveFocus());
    // The ring moves along with the focus: exactly one of the two buttons shows it after each Tab.
    QVERIFY(!ringOf(first)->isVisible());
    QVERIFY(ringOf(second)->isVisible());
    // Screen readers hear the labels as the buttons' names.
    QAccessibleInterface *firstReadOut = QAccessible::queryAccessibleInterface(first);
    QVERIFY(firstReadOut);
    QCOMPARE(firstReadOut->role(), QAccessible::Button);
    QCOMPARE(firstReadOut->text(QAccessible::Name), QStringLiteral("Eins"));
    QCOMPARE(QAccessible::queryAccessibleInterface(second)->text(QAccessible::Name), QStringLiteral("Zwei"));
}

void TestToolkit::pageHeader_data()
{
    QTest::addColumn<bool>("backShown");
    QTest::addRow("a pushed page") << true;
    QTest::addRow("the bottom of its stack") << false;
}

// The one title bar: its height and band, the back button, the title as a heading in the
// heading font, and the actions at its end.
void TestToolkit::pageHeader()
{
    QFETCH(bool, backShown);
    QmlScene scene(QSize(600, 200));
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit
Item {
    property bool backShown
    property int backs: 0
    PageHeader {
        objectName: "header"
        width: parent.width
        title: "Die lange Reise"
        backLabel: "Zurück"
        backShown: parent.backShown
        onBackClicked: parent.backs += 1
        ToolButton { objectName: "action"; text: "i" }
    }
}
)",
        { { QStringLiteral("backShown"), backShown } });
    QVERIFY2(root, qPrintable(scene.errors()));
    QQuickItem *header = scene.find(QStringLiteral("header"));
    // The height is the header's own, as the scene gives it only a width.
    QCOMPARE(header->height(), 56.0);
    QCOMPARE(header->property("color").value<QColor>(), Theme::headerBackground());
    QQuickItem *title = scene.find(QStringLiteral("pageHeaderTitle"));
    QCOMPARE(title->property("font").value<QFont>().family(), headingFontFamily);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(title);
    QCOMPARE(heading->role(), QAccessible::Heading);
    QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("Die lange Reise"));
    QQuickItem *action = scene.find(QStringLiteral("action"));
    // The action's right edge lies at 596: the header spans the window's 600 and keeps 4 free at
    // its end.
    QCOMPARE(action->mapToScene(QPointF(action->width(), 0)).x(), 600.0 - 4);
    // The title must end before the action begins, so that a long one cannot run beneath it.
    QVERIFY(title->mapToScene(QPointF(title->width(), 0)).x() <= action->mapToScene(QPointF(0, 0)).x());

    QQuickItem *back = scene.find(QStringLiteral("pageHeaderBack"));
    QCOMPARE(back->isVisible(), backShown);
    // Without the button there is nothing to press, so the rest is for the other row alone.
    if (!backShown)
        return;
    // What is seen and what is read out differ: the label is an arrow, while the accessible name
    // is the text given as backLabel.
    QCOMPARE(back->property("text").toString(), QStringLiteral("←"));
    QCOMPARE(QAccessible::queryAccessibleInterface(back)->text(QAccessible::Name), QStringLiteral("Zurück"));
    QVERIFY(scene.click(back));
    // The mouse click above made the first of the two counts checked below; Return on the focused
    // button makes the second.
    back->forceActiveFocus(Qt::TabFocusReason);
    scene.key(Qt::Key_Return);
    QCOMPARE(root->property("backs").toInt(), 2);
}

void TestToolkit::scrollKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Empty for a key that is none of the view's business and must be left to others.
    QTest::addColumn<std::optional<ScrollKey>>("expected");

    const int none = Qt::NoModifier;
    QTest::addRow("up") << int(Qt::Key_Up) << none << std::optional(ScrollKey::lineUp);
    QTest::addRow("down") << int(Qt::Key_Down) << none << std::optional(ScrollKey::lineDown);
    QTest::addRow("down on the keypad") << int(Qt::Key_Down) << int(Qt::KeypadModifier)
                                        << std::optional(ScrollKey::lineDown);
    QTest::addRow("page up") << int(Qt::Key_PageUp) << none << std::optional(ScrollKey::pageUp);
    QTest::addRow("page down") << int(Qt::Key_PageDown) << none << std::optional(ScrollKey::pageDown);
    QTest::addRow("home") << int(Qt::Key_Home) << none << std::optional(ScrollKey::toBeginning);
    QTest::addRow("end") << int(Qt::Key_End) << none << std::optional(ScrollKey::toEnd);
    QTest::addRow("space") << int(Qt::Key_Space) << none << std::optional(ScrollKey::pageDown);
    // Shift reverses Space and is the one modifier in these rows that changes the step rather than
    // dropping the key or being ignored.
    QTest::addRow("shift space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << std::optional(ScrollKey::pageUp);
    QTest::addRow("ctrl down is not the view's")
        << int(Qt::Key_Down) << int(Qt::ControlModifier) << std::optional<ScrollKey> {};
    QTest::addRow("alt home") << int(Qt::Key_Home) << int(Qt::AltModifier) << std::optional<ScrollKey> {};
    QTest::addRow("tab") << int(Qt::Key_Tab) << none << std::optional<ScrollKey> {};
    QTest::addRow("a letter") << int(Qt::Key_J) << none << std::optional<ScrollKey> {};
}

void TestToolkit::scrollKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(std::optional<ScrollKey>, expected);
    QCOMPARE(scrollKey(key, modifiers), expected);
    // The step packs the same decision into plain fields, so it has to agree with scrollKey for
    // each row, including the keys that do not scroll.
    const ScrollStep step = ScrollRules::keyStep(key, modifiers, 600);
    QCOMPARE(step.scrolls, expected.has_value());
    QCOMPARE(step.toBeginning, expected == ScrollKey::toBeginning);
    QCOMPARE(step.toEnd, expected == ScrollKey::toEnd);
    // Downward is positive. In a view of 600, Down gives 48, Page Up -552, and a key that does not
    // scroll gives 0.
    QCOMPARE(step.distance, expected ? keyScrollDistance(*expected, 600) : 0.0);
}

void TestToolkit::keyScrolling_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("contentY");
    QTest::addColumn<double>("originY");
    QTest::addColumn<double>("contentHeight");
    QTest::addColumn<double>("expected");

    // A view of 600: a line is 48, a page 552.
    QTest::addRow("line down") << int(Qt::Key_Down) << 100.0 << 0.0 << 5000.0 << 148.0;
    QTest::addRow("line up") << int(Qt::Key_Up) << 100.0 << 0.0 << 5000.0 << 52.0;
    // 10 - 48 would be -38, above the beginning, so the result is the origin.
    QTest::addRow("line up at the top stays") << int(Qt::Key_Up) << 10.0 << 0.0 << 5000.0 << 0.0;
    QTest::addRow("page down") << int(Qt::Key_PageDown) << 100.0 << 0.0 << 5000.0 << 652.0;
    QTest::addRow("page down near the end stops at the last full view")
        << int(Qt::Key_PageDown) << 4200.0 << 0.0 << 5000.0 << 4400.0;
    // Content need not begin at 0. Here it runs from -1200 to 3800, and -900 - 552 = -1452 is held
    // at its beginning.
    QTest::addRow("page up from an origin below zero") << int(Qt::Key_PageUp) << -900.0 << -1200.0 << 5000.0 << -1200.0;
    // The last full view would start at 300 - 600 = -300, before the content begins. The beginning
    // wins, so short content does not move.
    QTest::addRow("content shorter than the view") << int(Qt::Key_PageDown) << 0.0 << 0.0 << 300.0 << 0.0;
}

void TestToolkit::keyScrolling()
{
    QFETCH(int, key);
    QFETCH(double, contentY);
    QFETCH(double, originY);
    QFETCH(double, contentHeight);
    QFETCH(double, expected);
    const ScrollStep step = ScrollRules::keyStep(key, Qt::NoModifier, 600);
    // Beginning and end are limited alike: 4200 + 552 = 4752 becomes 5000 - 600 = 4400, the last
    // position that still fills the view.
    QCOMPARE(ScrollRules::movedContentY(contentY, step.distance, originY, contentHeight, 600), expected);
}

void TestToolkit::revealingTheFocus_data()
{
    QTest::addColumn<double>("contentY");
    QTest::addColumn<double>("itemTop");
    QTest::addColumn<double>("itemBottom");
    QTest::addColumn<double>("expected");
    // A view 300 high over content from 0 to 1000, a margin of 16.
    QTest::addRow("shown already stays") << 100.0 << 150.0 << 200.0 << 100.0;
    // The item's lower edge plus the margin becomes the view's lower edge: 450 + 16 - 300 = 166.
    QTest::addRow("below comes up just far enough") << 0.0 << 400.0 << 450.0 << 166.0;
    // Here the upper edge decides: 300 - 16 = 284.
    QTest::addRow("above goes down just far enough") << 500.0 << 300.0 << 350.0 << 284.0;
    // 500 high in a view of 300, so both edges cannot be shown. The top is preferred: 400 - 16 =
    // 384.
    QTest::addRow("taller than the view shows its top") << 0.0 << 400.0 << 900.0 << 384.0;
    // 1000 + 16 - 300 = 716 is past the end and is cut to 700.
    QTest::addRow("near the end stops at the last full view") << 0.0 << 950.0 << 1000.0 << 700.0;
    // 5 - 16 = -11 lies before the beginning and becomes 0.
    QTest::addRow("near the start stops at the top") << 300.0 << 5.0 << 40.0 << 0.0;
}

void TestToolkit::revealingTheFocus()
{
    QFETCH(double, contentY);
    QFETCH(double, itemTop);
    QFETCH(double, itemBottom);
    QFETCH(double, expected);
    // 0 and 700 are the limits of the position; 700 is the content's 1000 less the view's 300.
    QCOMPARE(revealedContentY(contentY, 300.0, itemTop, itemBottom, 0.0, 700.0, 16.0), expected);
}

void TestToolkit::disabledItemsReadAsDisabled_data()
{
    QTest::addColumn<bool>("rowEnabled");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addRow("enabled") << true << true;
    QTest::addRow("disabled") << true << false;
    // An item counts as enabled only if its ancestors are too, so the button's own setting must
    // not make it read as usable.
    QTest::addRow("inside a disabled row") << false << true;
}

void TestToolkit::disabledItemsReadAsDisabled()
{
    QFETCH(bool, rowEnabled);
    QFETCH(bool, buttonEnabled);
    QmlScene scene(QSize(300, 100));
    QQuickItem *root = scene.loadText(R"(
import QtQuick
import QtQuick.Controls
Row {
    id: row
    property bool buttonEnabled
    Button { objectName: "button"; text: "Weiter"; Accessible.name: text; enabled: row.buttonEnabled }
})",
        { { QStringLiteral("enabled"), rowEnabled }, { QStringLiteral("buttonEnabled"), buttonEnabled } });
    QVERIFY2(root, qPrintable(scene.errors()));
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(scene.find(QStringLiteral("button")));
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::Button);
    // Compares with both settings together: one of them being false is enough for the disabled
    // state.
    QCOMPARE(button->state().disabled, !(rowEnabled && buttonEnabled));
}

// A page that another covers is no part of the accessibility tree until it shows again, and
// Back still returns the focus to the control that opened the page above it.
void TestToolkit::coveredPagesLeaveTheAccessibilityTree()
{
    QmlScene scene(QSize(400, 300));
    QQuickItem *root = scene.loadText(coveringScene);
    QVERIFY2(root, qPrintable(scene.errors()));
    QObject *stack = scene.find(QStringLiteral("stack"));
    QQuickItem *opener = scene.find(QStringLiteral("opener"));
    const QStringList firstPage { QStringLiteral("Öffnen"), QStringLiteral("Unten") };
    QCOMPARE(scene.accessibleNames(), firstPage);

    // Tab gives the opener the focus and Space presses it, so that there is a control for the
    // focus to return to after going back.
    scene.key(Qt::Key_Tab);
    QCOMPARE(scene.window().activeFocusItem(), opener);
    scene.key(Qt::Key_Space);
    QCOMPARE(stack->property("depth").toInt(), 2);
    // The depth changes at once, but the old page leaves only when the transition is over; before
    // that both pages may still be in the tree.
    QTRY_VERIFY(!stack->property("busy").toBool());
    QCOMPARE(scene.accessibleNames(), QStringList { QStringLiteral("Oben") });
    // The covered page's controls are still there, hidden, and no node's children.
    QAccessibleInterface *covered = QAccessible::queryAccessibleInterface(opener);
    QVERIFY(covered->state().invisible);
    // The two directions differ on purpose of this check: the covered control can still name its
    // parent, but the parent no longer lists it.
    QCOMPARE(covered->parent()->indexOfChild(covered), -1);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&scene.window());
    // Count, index and lookup have to agree: the one child leads to index 0 and back, and an index
    // past the end gives null.
    QCOMPARE(window->childCount(), 1);
    QCOMPARE(window->indexOfChild(window->child(0)), 0);
    QCOMPARE(window->child(1), nullptr);
    // childAt expects screen coordinates, so the middle of the covered button is mapped to the
    // screen, not to the scene.
    const QPoint onCovered = opener->mapToGlobal(QPointF(opener->width() / 2, opener->height() / 2)).toPoint();
    QVERIFY(window->childAt(onCovered.x(), onCovered.y()) != covered);

    scene.key(Qt::Key_Escape);
    QCOMPARE(stack->property("depth").toInt(), 1);
    QTRY_VERIFY(!stack->property("busy").toBool());
    // Waited for separately, since the end of the transition need not be the moment the focus
    // comes back.
    QTRY_COMPARE(scene.window().activeFocusItem(), opener);
    QCOMPARE(scene.accessibleNames(), firstPage);
    // The interface fetched while the page was covered still serves, because the item was hidden
    // and not destroyed. It is a direct child of the window: the stack and the column around it
    // add no nodes of their own.
    QCOMPARE(window->indexOfChild(covered), 0);
}

// A list makes its rows in whatever order it is scrolled; screen readers meet them from the top.
void TestToolkit::listRowsReadInTheOrderTheyAreShown()
{
    QmlScene scene(QSize(200, 100));
    QQuickItem *list = scene.loadText(R"(
import QtQuick
ListView {
    model: 40
    delegate: Text {
        required property int index
        height: 20
        text: "Zeile " + index
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
})");
    QVERIFY2(list, qPrintable(scene.errors()));
    // Down far enough for the first rows to go, then back: they are made again, after the others.
    list->setProperty("contentY", 500);
    QVERIFY(scene.waitForFrames());
    list->setProperty("contentY", 0);
    QVERIFY(scene.waitForFrames());
    const QStringList names = scene.accessibleNames();
    // Five rows fill the view of 100. Asking for more makes sure that rows made outside it take
    // part in the comparison.
    QVERIFY(names.size() > 5);
    // Names must start at row 0 and run on without a gap; in order of creation, rows kept from
    // further down would come before those made again.
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(names[row], QStringLiteral("Zeile %1").arg(row));
}

// The scenes need windows, fonts and accessibility, so this test runs with a GUI application
// instead of the guiless main.
QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
