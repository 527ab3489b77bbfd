#pragma once

// The reader's cases of bench_hostile: the reader screen on chapters that passed the size
// limits but are hostile to a text layout (one long word, one paragraph of megabytes), and
// the conversion of those books. Each case runs in the child process bench_hostile starts.

#include <QString>

#include <functional>
#include <utility>
#include <vector>

struct ReaderCase
{
    const char *name;
    std::function<std::pair<qsizetype, std::function<QString()>>()> prepare; // input bytes, and the work
    // Whether its memory is counted beyond what the process holds when the work starts.
    bool aboveStart = false;
};

[[nodiscard]] const std::vector<ReaderCase> &readerCases();
