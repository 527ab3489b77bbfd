#pragma once

// Shared pieces of the library screens' view tests: a page stack to push the screen under test
// onto, the app state over a FakeSite catalog, and the external-links channel served by the
// Linux host's handler with an opener the test controls.

#include "engine.h"
#include "fake_site.h"
#include "qml_scene.h"
#include "screens_site.h"
#include "test_app_state.h"

#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace testsupport {

// A StackView filling the scene, onto which a test pushes the screen it shows.
[[nodiscard]] QByteArray screensStackQml();

// Pushes `page` (a file of Quillfen.Screens, e.g. "SectionPage.qml") onto the stack that
// screensStackQml() made; returns the page item.
QQuickItem *pushScreen(QQuickItem *stack, const QString &page, const QVariantMap &properties);
// Pushes a page made from a QML text with its own imports.
QQuickItem *pushScreenText(QmlScene &scene, QQuickItem *stack, const QByteArray &qml, const QVariantMap &properties);
// Pops the top page.
void popScreen(QQuickItem *stack);

// Whether a visible item below `item` shows this text.
[[nodiscard]] bool showsText(QQuickItem *item, const QString &text);
// The object names of the scene's visible items with these names, from top to bottom.
[[nodiscard]] QStringList topToBottom(QmlScene &scene, const QStringList &names);

// The running engine's external-links channel answered by the Linux host's handler: the
// opener reports success when `opens`, after `delay`.
class HostLinks
{
public:
    explicit HostLinks(bool opens, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    ~HostLinks();

    [[nodiscard]] const QStringList &opened() const { return m_opened; }
    // Answers handed back to the app so far (after their delay), each counted once the events
    // it posted have been delivered: what the app makes of an answer has happened by then.
    [[nodiscard]] int answered() const { return m_answered; }

private:
    static constexpr int answerHops = 8;
    void countAnswerAfterEvents(int hops);

    QTemporaryDir m_assets;
    std::unique_ptr<Engine> m_engine;
    QStringList m_opened;
    int m_answered = 0;
};

// The app state with the catalog of a FakeSite that serves these posts, loaded.
class SiteAppState
{
public:
    explicit SiteAppState(const QList<SitePost> &posts);

    [[nodiscard]] TestAppState &app() { return *m_app; }
    [[nodiscard]] QVariant controller() { return QVariant::fromValue(&m_app->catalog()); }

private:
    FakeSite m_site { FakeSite::Transport::tls };
    std::unique_ptr<TestAppState> m_app;
};

} // namespace testsupport
