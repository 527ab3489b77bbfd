#pragma once

// Heavy parsing off the UI thread: runs a function on a worker thread and hands its value, or
// its error of the same type and text, back to the awaiting coroutine.

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>
#include <qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace detail {

// QtConcurrent carries only QException across threads; any other error travels here.
template <typename Result> struct WorkerOutcome
{
    std::optional<Result> value;
    std::exception_ptr error;
};

// Kept apart from the coroutine: g++ 12 mishandles a lambda that captures a coroutine's
// parameter, destroying the caller's copy of it.
template <typename Work> auto startOnWorker(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    return QtConcurrent::run([work = std::move(work)]() mutable {
        WorkerOutcome<Result> outcome;
        try {
            outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

} // namespace detail

// `work` must own what it reads (capture by value) and touch nothing of the UI thread.
template <typename Work> QCoro::Task<std::invoke_result_t<Work &>> onWorker(Work work)
{
    auto outcome = co_await detail::startOnWorker(std::move(work));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}
