#pragma once

// The app's one way of writing a diagnostic line to the debug console. Each subsystem writes
// under a logging category of its own (quillfen.catalog, quillfen.books, ...), declared in its
// folder's <subsystem>_log.h, so that QT_LOGGING_RULES can show or silence one area.

#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <functional>

using DiagnosticSink = std::function<void(const QString &line)>;

// Writes `prefix` (German words ending in ": ") followed by `errorText` as one line.
void logDiagnostic(const QLoggingCategory &category, const QString &prefix, const QString &errorText);
// The same for a caught failure: the error's text follows the prefix.
void logDiagnostic(const QLoggingCategory &category, const QString &prefix, const std::exception &error);
// The same, followed by a line break and the call stack where the error was raised; for an
// error that recorded none, the stack of the caller, so call it where the error is caught.
void logDiagnosticWithStack(const QLoggingCategory &category, const QString &prefix, const std::exception &error);

// Replaces where the lines go (tests collect them); an empty sink restores the console.
// Returns the sink that was in place.
DiagnosticSink setDiagnosticSink(DiagnosticSink sink);
