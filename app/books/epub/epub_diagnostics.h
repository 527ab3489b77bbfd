#pragma once

// Where the EPUB reader's own diagnostic lines go: the debug console unless a sink is set.
// A book may be opened on a worker thread, so the sink is called from whichever thread
// opens it; calls are serialised.

#include <QString>

#include <functional>

using EpubDiagnosticSink = std::function<void(const QString &line)>;

void epubDiagnostic(const QString &line);

// Replaces the sink (an empty one restores the console) and returns the one in place.
EpubDiagnosticSink setEpubDiagnosticSink(EpubDiagnosticSink sink);
