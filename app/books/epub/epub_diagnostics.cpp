/*
 * Hands each diagnostic line to the installed sink or to Qt's logging, with one mutex guarding
 * both the sink and its replacement.
 */
#include "epub_diagnostics.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcEpub, "quillfen.epub")

QMutex &sinkMutex()
{
    static QMutex mutex;
    return mutex;
}

EpubDiagnosticSink &currentSink()
{
    static EpubDiagnosticSink sink;
    return sink;
}

} // namespace

void epubDiagnostic(const QString &line)
{
    // The lock is held while the sink runs, so a sink must not call either function here.
    const QMutexLocker locker(&sinkMutex());
    if (const auto &sink = currentSink())
        sink(line);
    else
        qCDebug(lcEpub).noquote() << line;
}

EpubDiagnosticSink setEpubDiagnosticSink(EpubDiagnosticSink sink)
{
    const QMutexLocker locker(&sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}
