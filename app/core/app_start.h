#pragma once

// The app's start-up inside the running engine: bind to the engine, register the brand
// font's licence, read the installed release, show the root.

#include <qcorotask.h>

#include <QString>

class Engine;

inline const QString fontLicenceAsset = QStringLiteral("assets/fonts/OFL.txt");

// Makes readAsset() read from the running engine's asset bundle. Must come before any use of
// assets or of the licence registry.
void bindToEngine();

// Registers the brand font's licence; its text is read only when the registry is read.
void registerFontLicence();

// The whole start-up, in order; the running engine must have its view.
QCoro::Task<> startApp();
