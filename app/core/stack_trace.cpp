/*
 * Stores raw frame addresses at capture and resolves them to names only when the text is asked
 * for. With execinfo, dladdr supplies the names; on Windows the addresses are kept but each name
 * prints as "?". With neither, the trace stays empty.
 */
#include "stack_trace.h"

#if __has_include(<execinfo.h>) && __has_include(<dlfcn.h>)
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#define QUILLFEN_HAS_EXECINFO 1
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Deeper stacks lose their outermost frames.
constexpr int maxFrames = 48;

#ifdef QUILLFEN_HAS_EXECINFO
QString frameText(void *address)
{
    Dl_info info {};
    if (dladdr(address, &info) == 0)
        return QStringLiteral("?");
    if (info.dli_sname) {
        int status = 0;
        // The demangled buffer comes from malloc, hence std::free, which accepts null. A plain C
        // name does not demangle and is used as it stands.
        char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        QString name = QString::fromUtf8(status == 0 && demangled ? demangled : info.dli_sname);
        std::free(demangled);
        return name;
    }
    // No symbol was found for the address, so the module's path stands in.
    return QString::fromLocal8Bit(info.dli_fname ? info.dli_fname : "?");
}
#else
QString frameText(void *)
{
    return QStringLiteral("?");
}
#endif

} // namespace

StackTrace StackTrace::capture()
{
    StackTrace trace;
    void *frames[maxFrames];
    int count = 0;
#ifdef QUILLFEN_HAS_EXECINFO
    count = backtrace(frames, maxFrames);
#elif defined(_WIN32)
    count = CaptureStackBackTrace(0, maxFrames, frames, nullptr);
#endif
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i)
        trace.m_frames.append(frames[i]);
    return trace;
}

QString StackTrace::toString() const
{
    QStringList lines;
    lines.reserve(m_frames.size());
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        lines.append(QStringLiteral("#%1 %2 [0x%3]")
                         .arg(i)
                         .arg(frameText(m_frames[i]))
                         .arg(reinterpret_cast<quintptr>(m_frames[i]), 0, 16));
    }
    return lines.join(QLatin1Char('\n'));
}
