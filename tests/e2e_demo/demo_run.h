#pragma once

// The pieces of an end-to-end run: the demo site as a process of its own, and the bundle's
// engine and app library started inside the test process as the host starts them, with the
// app's QML objects found by their object names.

#include <QObject>
#include <QProcess>
#include <QString>
#include <QVariant>

#include <memory>

struct QuillfenViewController;

namespace e2e {

// The demo site of this build on its fixed port.
class DemoSite
{
public:
    DemoSite() = default;
    DemoSite(const DemoSite &) = delete;
    DemoSite &operator=(const DemoSite &) = delete;
    ~DemoSite();

    // Starts the site and waits until it listens; the reason when it does not.
    [[nodiscard]] QString start();
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

// One start of the app: the bundle's data/app.so in the bundle's engine, with the audio
// player's plugin registered, in an offscreen window.
class AppRun
{
public:
    AppRun();
    AppRun(const AppRun &) = delete;
    AppRun &operator=(const AppRun &) = delete;
    ~AppRun();

    // The reason when the engine or its view cannot be made; empty on success.
    [[nodiscard]] QString start();
    // The app's root item, once it shows one; null before.
    [[nodiscard]] QObject *root() const;
    // The first object of the QML tree with this object name that is not hidden, waiting up
    // to `timeoutMs` for it.
    [[nodiscard]] QObject *waitForObject(const QString &objectName, int timeoutMs = 10'000) const;
    // The value of a QML expression in the root's context (its imports: Quillfen.Base and
    // the rest), e.g. "QuillfenAppState.catalog.hasCatalog"; invalid when it fails.
    [[nodiscard]] QVariant evaluate(const QString &expression) const;
    // Waits up to `timeoutMs` for the expression to be true.
    [[nodiscard]] bool waitUntil(const QString &expression, int timeoutMs = 20'000) const;
    // Clicks the middle of the item, as a user would; false when it is no visible item.
    [[nodiscard]] bool click(QObject *item) const;
    // Saves what the window shows to $QUILLFEN_SCREENSHOT_DIR/<name>.png.
    void saveScreenshot(const QString &name) const;

private:
    QuillfenViewController *m_controller = nullptr;
};

} // namespace e2e
