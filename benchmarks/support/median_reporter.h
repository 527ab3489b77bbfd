#pragma once

// Keeps Google Benchmark's console table (without colours, so that a benchmark's summary
// stays a plain last line) and remembers the median of each benchmark's repetitions.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    MedianReporter()
        : ConsoleReporter(OO_Tabular)
    { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            cpuMs[run.run_name.function_name] = run.GetAdjustedCPUTime();
            realMs[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Medians by benchmark name, in the benchmark's unit.
    std::map<std::string, double> cpuMs;
    std::map<std::string, double> realMs;
};
