/*
 * Runs the demo site as a child process and the app inside the test process, and drives the app
 * through its QML tree. DemoSite reads the child's output until it reports that it is up. AppRun
 * builds engine and view, then polls while the event loop runs: lookups, expressions and clicks
 * all begin at the root item of the current engine. Start functions return an empty string on
 * success and a reason otherwise.
 */
#include "demo_run.h"

#include "audio_player_plugin.h"
#include "engine.h"
#include "quillfen_engine.h"

#include <QDir>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace e2e {

namespace {

const QString bundle = QStringLiteral(BUNDLE_DIR);

// The first object of that name, leaving out hidden items and what they hold: the pages
// below the one on screen, for one, have objects of the same names.
QObject *findByName(QObject *object, const QString &name)
{
    if (!object)
        return nullptr;
    // This test comes before the name check, so a hidden item is passed over even when its own
    // name matches.
    if (auto *item = qobject_cast<QQuickItem *>(object); item && !item->isVisible())
        return nullptr;
    if (object->objectName() == name)
        return object;
    // Visual children of items are not always QObject children, so both trees are walked.
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems()) {
            if (QObject *found = findByName(child, name))
                return found;
        }
    }
    // An item that is both a visual and a QObject child is searched twice when the name is not
    // below it; that costs time but does not change the result.
    for (QObject *child : object->children()) {
        if (QObject *found = findByName(child, name))
            return found;
    }
    return nullptr;
}

// Scrolls the nearest flickable around the item, as a user would before a click, so that the
// item's top lies within the flickable's view.
void scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *parent = item->parentItem(); parent; parent = parent->parentItem()) {
        // Flickables are recognised by their properties: a plain item has no contentY, gives an
        // invalid QVariant and is skipped.
        const QVariant contentY = parent->property("contentY");
        auto *content = parent->property("contentItem").value<QQuickItem *>();
        if (!contentY.isValid() || !content || !parent->property("contentHeight").isValid())
            continue;
        // Measured in the content item's coordinates, the same ones contentY counts in.
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal view = parent->height();
        if (top >= contentY.toReal() && top + item->height() <= contentY.toReal() + view)
            return;
        // A list's content may start above zero (its originY).
        const qreal origin = parent->property("originY").toReal();
        // With a view of 600, a content height of 1000 and an origin of 0, the limit is 400: an
        // item at 900 asks for 900 - 200 = 700 and gets 400. Content shorter than the view gives a
        // limit equal to the origin, which keeps the bounds of the clamp in order.
        const qreal most = origin + std::max<qreal>(0, parent->property("contentHeight").toReal() - view);
        parent->setProperty("contentY", std::clamp<qreal>(top - view / 3, origin, most));
        // Lets the event loop run, so that the scrolled positions are in place before click()
        // reads them.
        QTest::qWait(50);
        return;
    }
}

} // namespace

DemoSite::~DemoSite()
{
    stop();
}

QString DemoSite::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral(DEMO_SITE),
        { QStringLiteral("--port"), QString::number(DEMO_PORT), QStringLiteral("--certificates"),
            QStringLiteral(DEMO_CERTIFICATES), QStringLiteral("--audio"), QStringLiteral(DEMO_AUDIO),
            QStringLiteral("--release"), QStringLiteral(DEMO_RELEASE), QStringLiteral("--exit-with-input") });
    // Output is gathered across rounds, since the ready line may arrive in pieces; on failure the
    // whole of it becomes part of the reason.
    QByteArray output;
    for (int waited = 0; waited < 20'000; waited += 50) {
        output += m_process->readAll();
        if (output.contains("QUILLFEN demo site: "))
            return {};
        if (m_process->state() == QProcess::NotRunning)
            break;
        // Returns early when output arrives, so the 20 seconds are an upper bound, not an exact
        // time.
        m_process->waitForReadyRead(50);
    }
    return QStringLiteral("the demo site did not start: ") + QString::fromLocal8Bit(output);
}

void DemoSite::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    // The site gets five seconds to end by itself before it is killed. The last wait returns at
    // once if it has already ended.
    if (!m_process->waitForFinished(5'000))
        m_process->kill();
    m_process->waitForFinished(5'000);
}

AppRun::AppRun() = default;

AppRun::~AppRun()
{
    if (m_controller)
        QuillfenViewControllerDestroy(m_controller);
}

QString AppRun::start()
{
    // The project struct holds bare pointers into these two arrays, so they are named locals that
    // outlive the call to QuillfenEngineCreate.
    const QByteArray assets = QDir(bundle).filePath(QStringLiteral("data/quillfen_assets")).toUtf8();
    const QByteArray app = QDir(bundle).filePath(QStringLiteral("data/app.so")).toUtf8();
    QuillfenEngineProject project {};
    project.assets_path = assets.constData();
    project.app_library_path = app.constData();
    QuillfenEngine *engine = QuillfenEngineCreate(&project);
    if (!engine)
        return QStringLiteral("the engine could not be made from ") + bundle;
    m_controller = QuillfenViewControllerCreate(1280, 720, engine);
    if (!m_controller)
        return QStringLiteral("the view could not be made");
    AudioPlayerPluginRegisterWithRegistrar(
        QuillfenEngineGetPluginRegistrar(QuillfenViewControllerGetEngine(m_controller), "AudioPlayerPlugin"));
    QuillfenViewShow(QuillfenViewControllerGetView(m_controller));
    QuillfenViewControllerForceRedraw(m_controller);
    if (!QTest::qWaitFor([this] { return root() != nullptr; }, 20'000))
        return QStringLiteral("the app showed no root");
    return {};
}

QObject *AppRun::root() const
{
    const Engine *engine = Engine::current();
    return engine ? engine->root() : nullptr;
}

QObject *AppRun::waitForObject(const QString &objectName, int timeoutMs) const
{
    QObject *found = nullptr;
    // The result of the wait can be dropped, because `found` is null after a timeout anyway. The
    // root is fetched anew in each round, so waiting may begin before there is one.
    static_cast<void>(QTest::qWaitFor([&] { return (found = findByName(root(), objectName)) != nullptr; }, timeoutMs));
    return found;
}

QVariant AppRun::evaluate(const QString &expression) const
{
    QObject *item = root();
    QQmlContext *context = item ? qmlContext(item) : nullptr;
    if (!context)
        return {};
    QQmlExpression evaluation(context, item, expression);
    bool undefined = false;
    const QVariant value = evaluation.evaluate(&undefined);
    if (evaluation.hasError()) {
        qWarning() << "e2e:" << expression << evaluation.error().toString();
        return {};
    }
    // Undefined and failed expressions both end as an invalid QVariant, which waitUntil() reads as
    // false and therefore tries again.
    return undefined ? QVariant() : value;
}

bool AppRun::waitUntil(const QString &expression, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return evaluate(expression).toBool(); }, timeoutMs);
}

bool AppRun::click(QObject *object) const
{
    auto *item = qobject_cast<QQuickItem *>(object);
    const Engine *engine = Engine::current();
    if (!item || !item->isVisible() || !engine || !engine->view())
        return false;
    const QString name = item->objectName();
    // Scrolling runs the event loop, in which the item may be destroyed; the QPointer then turns
    // null instead of dangling.
    QPointer<QQuickItem> scrolled = item;
    scrollIntoView(item);
    // A list hands its delegates to other rows while it scrolls: look the name up again.
    if (!scrolled || scrolled->objectName() != name)
        item = qobject_cast<QQuickItem *>(findByName(root(), name));
    if (!item)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(engine->view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

void AppRun::saveScreenshot(const QString &name) const
{
    const QString folder = qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR");
    const Engine *engine = Engine::current();
    if (folder.isEmpty() || !engine || !engine->view())
        return;
    QDir().mkpath(folder);
    engine->view()->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace e2e
