/*
 * Gives view tests a page stack, a recorder for external links and an app state filled from a fake
 * catalog site. The push and pop helpers call the functions of the stack's QML text by name, so a
 * change of a name or an argument there must be made in both places. HostLinks delays its replies
 * and counts them through the event loop, so a test must keep events running to see answered()
 * rise. SiteAppState returns from its constructor only with a loaded catalog.
 */
#include "screens_view.h"

#include "binary_messenger.h"
#include "linux/external_links.h"
#include "task_runner.h"

#include <QQmlComponent>
#include <QTimer>

#include <algorithm>

#include <qcorofuture.h>

using namespace std::chrono_literals;

namespace testsupport {

QByteArray screensStackQml()
{
    // A page without a colon is a file of the screens module: "SectionPage.qml" becomes
    // qrc:/Quillfen/Screens/SectionPage.qml. Anything with a colon is taken as a complete URL.
    return R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Screens

StackView {
    id: stack
    objectName: "stack"

    function openPage(page, properties) {
        return stack.push(page.indexOf(":") < 0 ? "qrc:/Quillfen/Screens/" + page : page, properties)
    }
    function openComponent(component, properties) {
        return stack.push(component, properties)
    }
    function closePage() {
        stack.pop()
    }
}
)";
}

QQuickItem *pushScreen(QQuickItem *stack, const QString &page, const QVariantMap &properties)
{
    // Untyped QML functions take and return QVariant, so every argument is passed as one. If the
    // call fails, pushed stays empty and the result is null.
    QVariant pushed;
    QMetaObject::invokeMethod(
        stack, "openPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, page), Q_ARG(QVariant, properties));
    return pushed.value<QQuickItem *>();
}

QQuickItem *pushScreenText(QmlScene &scene, QQuickItem *stack, const QByteArray &qml, const QVariantMap &properties)
{
    // Owned by the stack, so the component lasts beyond this function and is deleted with the
    // stack.
    auto *component = new QQmlComponent(&scene.engine(), stack);
    component->setData(qml, QUrl(QStringLiteral("qrc:/testsupport/Page.qml")));
    if (!component->isReady())
        qFatal("pushScreenText: %s", qPrintable(component->errorString()));
    QVariant pushed;
    QMetaObject::invokeMethod(stack, "openComponent", Q_RETURN_ARG(QVariant, pushed),
        Q_ARG(QVariant, QVariant::fromValue(component)), Q_ARG(QVariant, properties));
    return pushed.value<QQuickItem *>();
}

void popScreen(QQuickItem *stack)
{
    QMetaObject::invokeMethod(stack, "closePage");
}

bool showsText(QQuickItem *item, const QString &text)
{
    // The item itself counts too, and the whole text must match. An item without a text property
    // compares as an empty string.
    if (item->isVisible() && item->property("text").toString() == text)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [&](QQuickItem *child) { return showsText(child, text); });
}

QStringList topToBottom(QmlScene &scene, const QStringList &names)
{
    QList<std::pair<qreal, QString>> placed;
    for (const QString &name : names) {
        for (QQuickItem *item : scene.findAll(name))
            placed.append({ item->mapToScene(QPointF(0, 0)).y(), name });
    }
    // Pairs sort by height, then by name: a at 40, c at 10 and b at 10 give b, c, a.
    std::sort(placed.begin(), placed.end());
    QStringList order;
    for (const auto &entry : std::as_const(placed))
        order.append(entry.second);
    return order;
}

HostLinks::HostLinks(bool opens, std::chrono::milliseconds delay)
    : m_engine(std::make_unique<Engine>(m_assets.path()))
{
    m_engine->messenger()->setMessageHandler(QString::fromLatin1(externalLinksChannel),
        [this, opens, delay](const QByteArray &message, BinaryMessenger::Reply reply) {
            const codec::Bytes answer
                = handleExternalLinkCall(reinterpret_cast<const std::uint8_t *>(message.constData()),
                    std::size_t(message.size()), [this, opens](const std::string &address) {
                        m_opened.append(QString::fromStdString(address));
                        return opens;
                    });
            const QByteArray bytes(reinterpret_cast<const char *>(answer.data()), qsizetype(answer.size()));
            // Even a delay of 0 passes through the event loop, so the reply never goes out from
            // within the handler. With the engine as context, a pending answer is dropped when the
            // engine is destroyed.
            QTimer::singleShot(delay, m_engine.get(), [this, reply, bytes] {
                reply(bytes);
                countAnswerAfterEvents(answerHops);
            });
        });
}

HostLinks::~HostLinks() = default;

// The answer travels to the app through a few posted events (the messenger's reply, the
// channel's future, the coroutine's resumption); each hop here waits behind the events that
// the ones before it posted.
void HostLinks::countAnswerAfterEvents(int hops)
{
    // Called with 8, this posts nine events one after another: 8 down to 1 each post the next, and
    // 0 counts the answer.
    QMetaObject::invokeMethod(
        m_engine.get(),
        [this, hops] {
            if (hops > 0)
                countAnswerAfterEvents(hops - 1);
            else
                ++m_answered;
        },
        Qt::QueuedConnection);
}

SiteAppState::SiteAppState(const QList<SitePost> &posts)
{
    // The order matters: the test CA is set before any TLS connection, and the site runs and has
    // its pages before the app state gets its URL and refreshes.
    FakeSite::trustTestCaOnly();
    if (!m_site.start())
        qFatal("SiteAppState: FakeSite does not start");
    serveScreensSite(m_site, posts);
    m_app = std::make_unique<TestAppState>(std::nullopt, m_site.url(QStringLiteral("/wp-json/wp/v2/")));
    // The future is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while captures live in the lambda object.
    const bool loaded = runTask(
        [](QFuture<bool> refresh) -> QCoro::Task<bool> { co_return co_await refresh; }(m_app->catalog().refresh()));
    if (!loaded)
        qFatal("SiteAppState: the catalog does not load");
}

} // namespace testsupport
