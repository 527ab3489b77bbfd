// Times turning a large illustrated book into chapters, beside a baseline that only unzips
// every entry and parses every chapter document with gumbo, and reports the peak memory.

#include "book_chapters.h"
#include "epub_zip.h"
#include "large_book.h"
#include "median_reporter.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Benchmark functions receive only the state, so the book reaches them through this pointer.
// `main` must set it before running them, as neither checks for null.
const LargeBook *largeBook = nullptr;

void parseBook(benchmark::State &state)
{
    for (auto _ : state) {
        const QList<Chapter> chapters = parseEpub(largeBook->epub);
        // Using the result keeps the compiler from discarding the work being timed.
        benchmark::DoNotOptimize(chapters.size());
    }
}

void unzipAndParseOnly(benchmark::State &state)
{
    for (auto _ : state) {
        const Archive archive = decodeZip(largeBook->epub);
        for (const auto &file : archive) {
            // Every entry has been unzipped by now, pictures included, but only chapter documents
            // go on to the parser.
            if (!largeBook->spinePaths.contains(file->name))
                continue;
            GumboOutput *output = gumbo_parse_with_options(
                &kGumboDefaultOptions, file->content.constData(), size_t(file->content.size()));
            benchmark::DoNotOptimize(output->root);
            // Freed within the loop, so that trees of earlier chapters do not pile up and raise
            // the peak memory.
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    }
}

// The kernel keeps a process's peak resident size; writing "5" to clear_refs resets it, so
// the figure covers the runs and not the building of the book.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The figure is in kB: "VmHWM: 204800 kB" loses its label, leaves "204800" as the first
        // word and gives 200.0. Without such a line the result is 0.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

// Each of the nine repetitions times a single pass, by wall clock rather than CPU time.
BENCHMARK(parseBook)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);
BENCHMARK(unzipAndParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    static const LargeBook book = buildLargeBook();
    largeBook = &book;
    std::printf("book: %lld bytes, %lld bytes of XHTML, %lld bytes of pictures, %lld chapters\n",
        static_cast<long long>(largeBook->epub.size()), static_cast<long long>(largeBook->xhtmlBytes),
        static_cast<long long>(largeBook->pictureBytes), static_cast<long long>(largeBook->spinePaths.size()));

    // Reset only once, before both benchmarks, so the reported peak is the higher of the two and
    // not that of `parseBook` alone.
    resetPeakMemory();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double parseMs = reporter.realMs["parseBook"];
    const double baselineMs = reporter.realMs["unzipAndParseOnly"];
    // A ratio of 2.50 means 300 ms against a baseline of 120 ms; a baseline of zero prints 0.00
    // instead of dividing by it.
    std::printf("summary: parse_ms=%.1f baseline_ms=%.1f ratio=%.2f peak_rss_mb=%.1f file_mb=%.1f\n", parseMs,
        baselineMs, baselineMs > 0 ? parseMs / baselineMs : 0.0, peakMemoryMb(),
        double(largeBook->epub.size()) / (1024.0 * 1024.0));
    return 0;
}
