#pragma once

// Runs a coroutine to its end in a nested event loop and hands back its value, or
// rethrows its error, so that a test can assert after it.

#include <QEventLoop>
#include <QTimer>

#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

namespace testsupport {

namespace detail {

template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <> struct Outcome<void>
{
    std::exception_ptr error;
    bool done = false;
};

template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

} // namespace detail

// A task that never ends is a failing test, not a hanging one.
inline constexpr std::chrono::seconds taskLimit { 60 };

template <typename T> T runTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    detail::Outcome<T> outcome;
    auto settling = detail::settle(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [] { qFatal("runTask: the task did not end in time"); });
        limit.start(taskLimit);
        loop.exec();
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// Runs the task and returns the error of type E it ended with, or none when it ended
// otherwise (another error type is rethrown).
template <typename E, typename T> std::optional<E> runTaskExpecting(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const E &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace testsupport
