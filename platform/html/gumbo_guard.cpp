#include "gumbo_guard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <mutex>

#ifndef _WIN32
#include <signal.h>
#endif

namespace html::detail {

namespace {

// Only the thread inside a guarded parse escapes; an abort anywhere else keeps its meaning.
#ifdef _WIN32
using Escape = std::jmp_buf;
#define QUILLFEN_SETJMP(buffer) setjmp(buffer)
#define QUILLFEN_LONGJMP(buffer) std::longjmp(buffer, 1)
#else
using Escape = sigjmp_buf;
// Saving the signal mask matters: SIGABRT is blocked while its handler runs.
#define QUILLFEN_SETJMP(buffer) sigsetjmp(buffer, 1)
#define QUILLFEN_LONGJMP(buffer) siglongjmp(buffer, 1)
#endif

thread_local Escape *t_escape = nullptr;

std::mutex g_handlerMutex;
int g_guardedParses = 0;
#ifdef _WIN32
void (*g_previousHandler)(int) = SIG_DFL;
#else
struct sigaction g_previousAction
{
};
#endif

void restorePrevious()
{
#ifdef _WIN32
    std::signal(SIGABRT, g_previousHandler);
#else
    sigaction(SIGABRT, &g_previousAction, nullptr);
#endif
}

extern "C" void escapeFromAbort(int signalNumber)
{
    if (Escape *escape = t_escape) {
        t_escape = nullptr;
        QUILLFEN_LONGJMP(*escape);
    }
    // Not a guarded parse: whoever handled SIGABRT before (or the default) takes it.
    restorePrevious();
    std::raise(signalNumber);
}

// The handler is in place while any thread parses; the first parse installs it and the
// last one puts the previous disposition back.
class HandlerScope
{
public:
    HandlerScope()
    {
        const std::lock_guard lock(g_handlerMutex);
        if (g_guardedParses++ > 0)
            return;
#ifdef _WIN32
        g_previousHandler = std::signal(SIGABRT, &escapeFromAbort);
#else
        struct sigaction action
        {
        };
        action.sa_handler = &escapeFromAbort;
        sigemptyset(&action.sa_mask);
        sigaction(SIGABRT, &action, &g_previousAction);
#endif
    }
    ~HandlerScope()
    {
        const std::lock_guard lock(g_handlerMutex);
        if (--g_guardedParses == 0)
            restorePrevious();
    }
    HandlerScope(const HandlerScope &) = delete;
    HandlerScope &operator=(const HandlerScope &) = delete;
};

// Kept apart from any object with a destructor: nothing between the jump's two ends may need
// one, and gumbo's own frames are plain C.
const GumboOutput *runEscapable(const GumboOptions &options, const char *text, std::size_t length)
{
    Escape escape;
    const GumboOutput *volatile output = nullptr;
    if (QUILLFEN_SETJMP(escape) == 0) {
        t_escape = &escape;
        output = gumbo_parse_with_options(&options, text, length);
    }
    t_escape = nullptr;
    return output;
}

} // namespace

const GumboOutput *parseGuarded(const GumboOptions &options, const char *text, std::size_t length)
{
    const HandlerScope handler;
    return runEscapable(options, text, length);
}

void abandonGuardedParse()
{
    if (Escape *escape = t_escape) {
        t_escape = nullptr;
        QUILLFEN_LONGJMP(*escape);
    }
    std::abort();
}

} // namespace html::detail
