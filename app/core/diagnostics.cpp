#include "diagnostics.h"

#include "errors.h"

#include <QDebug>

namespace {

DiagnosticSink &currentSink()
{
    static DiagnosticSink sink;
    return sink;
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
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        logDiagnostic(prefix, appError->text());
    else
        logDiagnostic(prefix, QString::fromUtf8(error.what()));
}

DiagnosticSink setDiagnosticSink(DiagnosticSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}
