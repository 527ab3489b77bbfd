#pragma once

// The app's start-up inside the running engine: bind to the engine, register the licences
// (the brand font's and the shipped packages'), read the installed release, show the root.

#include <qcorotask.h>

#include <QString>

class Engine;

inline const QString fontLicenceAsset = QStringLiteral("assets/fonts/OFL.txt");

// Makes readAsset() read from the running engine's asset bundle, and the audio player come
// from the player source that the audio plugin published in the engine's plugin registry.
// Must come before any use of assets, of the licence registry or of playback.
void bindToEngine();

// Registers the brand font's licence; its text is read only when the registry is read.
void registerFontLicence();

// The whole start-up, in order; the running engine must have its view.
QCoro::Task<> startApp();
