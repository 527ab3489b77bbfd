/*
 * Joins prefix and error text and hands the line to the installed sink, or to the Qt category when
 * there is none. The overloads for exceptions turn the error into text and end in the same
 * function.
 */
#include "diagnostics.h"

#include "errors.h"

namespace {

DiagnosticSink &currentSink()
{
    static DiagnosticSink sink;
    return sink;
}

QString textOf(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        return appError->text();
    return QString::fromUtf8(error.what());
}

} // namespace

void logDiagnostic(const QLoggingCategory &category, const QString &prefix, const QString &errorText)
{
    const QString line = prefix + errorText;
    // A sink receives the line whatever the category's filter says.
    if (const auto &sink = currentSink())
        sink(line);
    else
        qCDebug(category).noquote() << line;
}

void logDiagnostic(const QLoggingCategory &category, const QString &prefix, const std::exception &error)
{
    logDiagnostic(category, prefix, textOf(error));
}

void logDiagnosticWithStack(const QLoggingCategory &category, const QString &prefix, const std::exception &error)
{
    // The cast gives null for exceptions from outside the app, which carry no trace.
    const auto *appError = dynamic_cast<const AppError *>(&error);
    const StackTrace trace
        = appError && !appError->stackTrace().isEmpty() ? appError->stackTrace() : StackTrace::capture();
    logDiagnostic(category, prefix, textOf(error) + QLatin1Char('\n') + trace.toString());
}

DiagnosticSink setDiagnosticSink(DiagnosticSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}
