#pragma once

// The desktop's media controls for the app's playback, started once by the composition root:
// on Linux MPRIS on the session bus, when the session has one; without a bus the app runs as
// before and says nothing. (On Windows the host is to offer the system media transport
// controls through the same MediaSession interface; until then there are none.)

#include <QString>

class Playback;
class QAbstractNetworkCache;
class QObject;
class QWindow;

// The desktop file's name without ".desktop", as the build installs it.
[[nodiscard]] const char *desktopEntryName();

// Lives as a child of `owner`. `window` is what a "raise" brings forward; `pictureCache`
// (may be null) holds the covers the controls can show. Both must outlive `owner`'s child.
void startDesktopMediaControls(
    Playback &playback, QWindow *window, QAbstractNetworkCache *pictureCache, QObject *owner);

// The same, reading covers from the picture cache in the app data folder, whichever object
// writes it (none: the controls show no cover).
void startDesktopMediaControls(Playback &playback, QWindow *window, QObject *owner);
