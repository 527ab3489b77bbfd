/*
 * Turns a failure into text and hands it to the installed sink, or to qDebug while that is empty;
 * the exception overloads end in the plain-text one, so the choice is made in one place.
 */
#include "diagnostics.h"

#include "errors.h"

#include <QDebug>

namespace {

DiagnosticSink &currentSink()
{
    static DiagnosticSink sink;
    return sink;
}

QString textOf(const std::exception &error)
{
    // text() gives the QString directly; other exceptions only offer what(), read here as UTF-8.
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->text();
    return QString::fromUtf8(error.what());
}

} // namespace

void logDiagnostic(const QString &prefix, const QString &errorText)
{
    const QString line = prefix + errorText;
    if (const auto &sink = currentSink())
        sink(line);
    else
        qDebug().noquote() << line;
}

void logDiagnostic(const QString &prefix, const std::exception &error)
{
    logDiagnostic(prefix, textOf(error));
}

void logDiagnosticWithStack(const QString &prefix, const std::exception &error)
{
    const auto *appError = dynamic_cast<const AppError *>(&error);
    // An AppError with an empty trace is treated like a foreign exception.
    const StackTrace trace = appError && !appError->stackTrace().isEmpty() ? appError->stackTrace()
                                                                           : StackTrace::capture();
    logDiagnostic(prefix, textOf(error) + QLatin1Char('\n') + trace.toString());
}

DiagnosticSink setDiagnosticSink(DiagnosticSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}
