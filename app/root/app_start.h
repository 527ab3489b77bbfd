#pragma once

// The app's start-up inside the running engine: bind to the engine, register the licences
// (the brand font's and the shipped packages'), read the installed release, make the app state
// and show the root.

#include <qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <functional>

class Engine;

inline const QString fontLicenceAsset = QStringLiteral("assets/fonts/OFL.txt");
inline const QUrl appRootComponent(QStringLiteral("qrc:/Quillfen/App/QuillfenApp.qml"));

// Makes readAsset() read from the running engine's asset bundle, the audio player come from
// the player source that the audio plugin published in the engine's plugin registry, and
// NextFrame wait for the frames that the engine draws of its hidden view.
// Must come before any use of assets, of the licence registry or of playback.
void bindToEngine();

// Registers the brand font's licence; its text is read only when the registry is read.
void registerFontLicence();

class WordPressCatalog;

// What start-up shows and where the catalog comes from; tests give their own.
struct StartOptions
{
    QUrl root = appRootComponent;
    std::function<WordPressCatalog()> catalogSource;
    // Local folders whose QML the engine may load besides the resources and the QML import
    // folders: none for the app, the folder of a root that a test writes.
    QStringList codeFolders;
};

// The whole start-up, in order; the running engine must have its view and the QML modules
// must be registered. The app state becomes a child of the engine, so it ends with it; its
// catalog starts after the root's first frame.
// Throws when the root cannot be shown (a QML error included) or the app state not made.
// Without a catalog source, the catalog is the build's site (WordPressCatalog::quillfen()).
QCoro::Task<> startApp(StartOptions options = {});

// Runs startApp() from the entry point. A start that fails writes one diagnostic line and
// ends the process with status 1: a window that never appears must not leave a process
// running without a word.
void launchApp(StartOptions options = {});

// The diagnostic line of a failed start, then the end of the process with status 1.
[[noreturn]] void endAfterFailedStart(const std::exception &error);
