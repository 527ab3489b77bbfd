// Cold start to the first frame on screen: the bundle's program, which shows the library
// shell, against a bare Qt Quick Controls Material window with a header, a navigation row and
// a scrolling page. Both run offscreen; Qt's render-loop timing line marks the first frame.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int runs = 15;
constexpr int frameLimitMs = 30'000;

std::vector<double> startupSamples;
std::vector<double> baselineSamples;

// Milliseconds from starting the program until it reports its first rendered frame.
double millisecondsToFirstFrame(const QString &program)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt sends its log to the journal when standard error is no terminal.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray errors;
    double elapsed = -1;
    while (elapsed < 0 && clock.elapsed() < frameLimitMs && process.waitForReadyRead(frameLimitMs)) {
        errors += process.readAllStandardError();
        if (errors.contains("Frame rendered"))
            elapsed = double(clock.nsecsElapsed()) / 1e6;
    }
    process.kill();
    process.waitForFinished();
    return elapsed;
}

void measure(benchmark::State &state, const char *program, std::vector<double> *samples)
{
    for (auto _ : state) {
        const double ms = millisecondsToFirstFrame(QString::fromUtf8(program));
        if (ms < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        samples->push_back(ms);
        state.SetIterationTime(ms / 1000);
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

BENCHMARK_CAPTURE(measure, startup, BUNDLE_PROGRAM, &startupSamples)
    ->UseManualTime()->Iterations(runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measure, baseline, BASELINE_PROGRAM, &baselineSamples)
    ->UseManualTime()->Iterations(runs)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double startup = median(startupSamples);
    const double baseline = median(baselineSamples);
    std::printf("summary: startup_ms=%.1f baseline_ms=%.1f ratio=%.2f\n", startup, baseline,
                baseline > 0 ? startup / baseline : 0.0);
    return 0;
}
