#pragma once

// The UI engine over Qt Quick: the app's view with its QML engine, the messenger for method
// channels, the asset bundle and the plugin registry, and the loaded app library. There is
// one running engine at a time; the app reaches it through current().

#include "asset_bundle.h"
#include "engine_export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BinaryMessenger;
class PluginRegistry;
class QQmlEngine;
class QQuickWindow;
class SystemTextScale;
class QWindow;

class QUILLFEN_ENGINE_EXPORT Engine : public QObject
{
    Q_OBJECT

public:
    // `assetsFolder` is the asset bundle's folder; its fonts are registered at once.
    explicit Engine(const QString &assetsFolder, QObject *parent = nullptr);
    ~Engine() override;

    // The running engine, or null.
    [[nodiscard]] static Engine *current();

    [[nodiscard]] BinaryMessenger *messenger() const { return m_messenger; }
    [[nodiscard]] const AssetBundle &assets() const { return m_assets; }
    [[nodiscard]] PluginRegistry *plugins() const { return m_plugins; }
    [[nodiscard]] QQmlEngine *qmlEngine() const { return m_qmlEngine.get(); }
    // The system's text size as a factor; it follows the system setting.
    [[nodiscard]] SystemTextScale *textScale() const { return m_textScale; }

    // Creates the view, hidden, sized in physical pixels of its screen. One view per engine.
    QQuickWindow *createView(QSize physicalSize);
    [[nodiscard]] QQuickWindow *view() const { return m_view.get(); }

    // Loads the app library and calls its entry point on a later turn of the event loop. An
    // empty entry name means the default. Throws std::runtime_error when the library or the
    // entry point cannot be loaded.
    void runApp(const QString &libraryPath, const QString &entryName, std::vector<std::string> arguments);

    // Makes `root` the app's root item, filling the view; the item before it is deleted.
    void showRoot(QQuickItem *root);
    // Creates the root from a QML component. Throws std::runtime_error with the QML errors.
    QQuickItem *showRoot(const QUrl &component, const QVariantMap &initialProperties = {});
    [[nodiscard]] QQuickItem *root() const { return m_root; }

    // Runs `callback` once after the next frame of the view is drawn. Frames are drawn only
    // once the app shows a root; while the view cannot present, the frame is drawn off screen.
    void addNextFrameCallback(std::function<void()> callback);
    // Schedules a new frame.
    void scheduleFrame();

    // Picks up installed and removed fonts and registers the asset fonts again.
    void reloadSystemFonts();

private:
    void requestFrame();
    void drawOffscreenFrame();
    void runFrameCallbacks();
    void registerAssetFonts();
    void fitRootToView();

    AssetBundle m_assets;
    BinaryMessenger *m_messenger;
    PluginRegistry *m_plugins;
    SystemTextScale *m_textScale;
    std::unique_ptr<QQmlEngine> m_qmlEngine;
    std::unique_ptr<QWindow> m_parking;
    std::unique_ptr<QQuickWindow> m_view;
    QPointer<QQuickItem> m_root;
    std::vector<std::function<void()>> m_frameCallbacks;
    bool m_offscreenFrameQueued = false;
    std::vector<std::string> m_arguments;
    std::vector<const char *> m_argumentPointers;
};
