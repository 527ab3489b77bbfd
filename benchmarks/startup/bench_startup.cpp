// Cold start to the first frame on screen: the bundle's program, which shows the library
// shell, against a bare Qt Quick Controls Material window with the same header, navigation
// row, scrolling list and pictures. Both run offscreen, each start in a fresh home folder, and
// the two take turns (one round starts each once, the order alternating), so that a machine
// that slows down or speeds up during the run weighs on both alike. Qt's render-loop timing
// line marks the first frame; the resident memory is read at that moment.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 15;
constexpr int frameLimitMs = 30'000;

struct Start
{
    double ms = -1;
    double rssMb = 0;
};

struct Samples
{
    std::vector<double> ms;
    std::vector<double> rssMb;
};

Samples startupSamples;
Samples baselineSamples;
// The programs compared: the build's bundle and bare window unless the command line names
// others (bench_startup [app [bare window]], e.g. an older build's bundle).
QString appProgram = QStringLiteral(BUNDLE_PROGRAM);
QString baselineProgram = QStringLiteral(BASELINE_PROGRAM);

// The resident set of a running process in MB, from /proc; 0 when it cannot be read.
double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// From starting the program until it reports its first rendered frame, and its memory then.
Start firstFrame(const QString &program)
{
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt sends its log to the journal when standard error is no terminal.
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.scenegraph.time.renderloop.debug=true"));
    // A first start: no data folder, no caches of earlier runs.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("LOCALAPPDATA"), home.filePath(QStringLiteral("AppData/Local")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    process.setProcessEnvironment(environment);
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray errors;
    Start start;
    while (start.ms < 0 && clock.elapsed() < frameLimitMs && process.waitForReadyRead(frameLimitMs)) {
        errors += process.readAllStandardError();
        if (errors.contains("Frame rendered")) {
            start.ms = double(clock.nsecsElapsed()) / 1e6;
            start.rssMb = residentMb(process.processId());
        }
    }
    process.kill();
    process.waitForFinished();
    return start;
}

bool record(const QString &program, Samples *samples)
{
    const Start start = firstFrame(program);
    if (start.ms < 0)
        return false;
    samples->ms.push_back(start.ms);
    samples->rssMb.push_back(start.rssMb);
    return true;
}

// One iteration is one round: the app and the bare window, in turns.
void interleaved(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        const bool appFirst = round++ % 2 == 0;
        const bool ok = appFirst ? record(appProgram, &startupSamples) && record(baselineProgram, &baselineSamples)
                                 : record(baselineProgram, &baselineSamples) && record(appProgram, &startupSamples);
        if (!ok) {
            state.SkipWithError("no first frame");
            return;
        }
        state.SetIterationTime(startupSamples.ms.back() / 1000);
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

// The per-round ratios of app to bare window.
std::vector<double> ratios(const std::vector<double> &app, const std::vector<double> &baseline)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < std::min(app.size(), baseline.size()); ++i)
        result.push_back(baseline[i] > 0 ? app[i] / baseline[i] : 0.0);
    return result;
}

double lowest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double highest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(interleaved)->UseManualTime()->Iterations(rounds)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        appProgram = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        baselineProgram = QString::fromLocal8Bit(argv[2]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double startup = median(startupSamples.ms);
    const double baseline = median(baselineSamples.ms);
    const double startupRss = median(startupSamples.rssMb);
    const double baselineRss = median(baselineSamples.rssMb);
    const std::vector<double> timeRatios = ratios(startupSamples.ms, baselineSamples.ms);
    const std::vector<double> rssRatios = ratios(startupSamples.rssMb, baselineSamples.rssMb);
    std::printf("startup_ms min..max %.1f..%.1f, baseline_ms %.1f..%.1f, round ratios %.2f..%.2f, "
                "round rss ratios %.2f..%.2f, rounds=%zu\n",
        lowest(startupSamples.ms), highest(startupSamples.ms), lowest(baselineSamples.ms), highest(baselineSamples.ms),
        lowest(timeRatios), highest(timeRatios), lowest(rssRatios), highest(rssRatios), timeRatios.size());
    std::printf("summary: startup_ms=%.1f baseline_ms=%.1f ratio=%.2f rss_ratio=%.2f startup_rss_mb=%.1f "
                "baseline_rss_mb=%.1f\n",
        startup, baseline, baseline > 0 ? startup / baseline : 0.0, baselineRss > 0 ? startupRss / baselineRss : 0.0,
        startupRss, baselineRss);
    return 0;
}
