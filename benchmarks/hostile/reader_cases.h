#pragma once

// The reader's cases of bench_hostile: the reader screen on chapters that passed the size
// limits but are hostile to a text layout (one long word, one paragraph of megabytes). Each
// case runs in the child process bench_hostile starts.

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

// One case of bench_hostile.
struct HostileCase
{
    const char *name;
    std::function<std::pair<qsizetype, std::function<QString()>>()> prepare; // input size in bytes, and the work
    // The memory counted is what the work takes beyond what the process holds when it starts
    // (the reader's cases: beyond the window, the QML engine and the screen's fonts).
    bool aboveStart = false;
};

[[nodiscard]] const std::vector<HostileCase> &readerCases();

// A line of /proc/self/status in KiB: "VmHWM:" the peak, "VmRSS:" the present (bench_hostile.cpp).
[[nodiscard]] qint64 statusKiB(const QByteArray &key);
