#pragma once

// Collects the diagnostic lines written while it lives, instead of the console.

#include "diagnostics.h"

#include <QStringList>

namespace testsupport {

class DiagnosticCapture
{
public:
    DiagnosticCapture()
        : m_previous(setDiagnosticSink([this](const QString &line) { m_lines.append(line); }))
    { }
    ~DiagnosticCapture() { setDiagnosticSink(std::move(m_previous)); }
    DiagnosticCapture(const DiagnosticCapture &) = delete;
    DiagnosticCapture &operator=(const DiagnosticCapture &) = delete;

    [[nodiscard]] const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    DiagnosticSink m_previous;
};

} // namespace testsupport
