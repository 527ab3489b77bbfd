// Times the reader screen: from pushing it on a cached book whose chapter has 1,500
// paragraphs (some with pictures) to its first frame of text, beside the first frame of a
// bare ListView of 1,500 plain Text items; the frames of a scripted scroll through the whole
// chapter; and the first frame of a chapter that is one block of 250 KB. Then the reader's
// comfort: finding a word in a 60-chapter book of 5 MB, and relaying the long chapter out for
// a larger text size.

#include "book_cache.h"
#include "book_finder.h"
#include "book_opener.h"
#include "book_reader_state.h"
#include "epub_fixture.h"
#include "median_reporter.h"
#include "qml_scene.h"
#include "reading_settings.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The count includes the chapter's heading: longChapterBook adds one heading and then paragraphs 1
// to 1,499.
constexpr int paragraphCount = 1500;
// 256,000 bytes, compared with the UTF-8 size of the block and not with its number of characters.
constexpr qsizetype blockBytes = 250 * 1024;
constexpr double scrollStep = 90; // pixels a frame, a brisk but readable scroll

// The functions are called from C++ by name through QMetaObject::invokeMethod. Each push and pop
// passes StackView.Immediate, so that no page transition adds frames or time to what is measured.
// The empty initial item gives closePage something to return to.
const char *stackQml = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

PageStack {
    function pushPage(url, properties) {
        return push(Qt.createComponent(url), properties, StackView.Immediate)
    }
    function pushItem(item) {
        return push(item, {}, StackView.Immediate)
    }
    function closePage() {
        pop(StackView.Immediate)
    }
    initialItem: Item {}
}
)";

// The yardstick for the reader: one Text per entry of `texts`, wrapped to the list's width, with
// no other work in the delegate. bareListFirstFrame fills `texts` when it creates the page.
const char *bareListQml = R"(
import QtQuick
import QtQuick.Controls

Page {
    property var texts: []
    ListView {
        objectName: "bareList"
        anchors.fill: parent
        model: texts
        delegate: Text {
            required property string modelData
            width: ListView.view.width
            wrapMode: Text.WordWrap
            font.pixelSize: 18
            color: "white"
            text: modelData
        }
    }
}
)";

QByteArray picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The modulus keeps the hue within the 0 to 359 that fromHsv accepts. Seeds 0 to 3 give the
    // hues 0, 37, 74 and 111, so the four pictures differ.
    image.fill(QColor::fromHsv((seed * 37) % 360, 120, 200));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(width / 3, height / 4, width / 3, height / 2));
    // The painter has to let go of the image before the image is encoded.
    painter.end();
    return testsupport::encodedImage(image);
}

// The number makes each paragraph's text different. The trailing space lets two sentences be
// joined without a separator.
QString sentence(int n)
{
    return QStringLiteral("Absatz %1: Der Wind strich über die Dünen, und die Möwen riefen über dem Wasser, während am "
                          "Horizont ein Schiff langsam kleiner wurde, bis nur noch sein Licht zu sehen war. ")
        .arg(n);
}

// One chapter of `paragraphCount` paragraphs, every 75th a picture, some with a second sentence.
QByteArray longChapterBook(QStringList *plainTexts)
{
    testsupport::EpubFixture fixture;
    for (int i = 0; i < 4; ++i) {
        fixture.resource(QStringLiteral("pic%1").arg(i), QStringLiteral("images/pic%1.png").arg(i),
            QStringLiteral("image/png"), picture(i % 2 ? 900 : 480, 320, i));
    }
    QString body = QStringLiteral("<h1>Das lange Kapitel</h1>");
    plainTexts->append(QStringLiteral("Das lange Kapitel"));
    for (int p = 1; p < paragraphCount; ++p) {
        if (p % 75 == 0) {
            body += QStringLiteral("<p><img src=\"../images/pic%1.png\" alt=\"Bild\"/></p>").arg(p % 4);
            plainTexts->append(QStringLiteral("Bild"));
            continue;
        }
        const QString text = p % 3 ? sentence(p) : sentence(p) + sentence(p + 1);
        body += QStringLiteral("<p>") + text + QStringLiteral("</p>");
        plainTexts->append(text);
    }
    fixture.chapter(QStringLiteral("ch1"), body);
    return fixture.build();
}

// One chapter that is one wrapping div of about 250 KB of paragraphs.
QByteArray oneBlockBook()
{
    testsupport::EpubFixture fixture;
    QString block = QStringLiteral("<div><h1>Ein Block</h1>");
    // The size is taken in UTF-8, where an umlaut counts as two bytes. The loop stops after the
    // paragraph that reaches the limit, so the block exceeds it by less than one paragraph plus
    // the closing tag.
    for (int p = 1; block.toUtf8().size() < blockBytes; ++p)
        block += QStringLiteral("<p>") + sentence(p) + sentence(p + 1) + QStringLiteral("</p>");
    block += QStringLiteral("</div>");
    fixture.chapter(QStringLiteral("ch1"), block);
    return fixture.build();
}

struct Bench
{
    QTemporaryDir root;
    std::unique_ptr<BookCache> cache;
    std::unique_ptr<testsupport::QmlScene> scene;
    QQuickItem *stack = nullptr;
    QStringList plainTexts;
    double worstScrollFrameMs = 0;
    // From the chapters' arrival to the first frame of text, and from the push to the
    // screen's first frame (its loading view), for each opening of the long chapter.
    QList<double> listFrameMs;
    QList<double> screenFrameMs;
    int scrolledParagraphs = 0;
    // Kept for this run only (no file).
    std::unique_ptr<ReadingSettingsStore> settings = std::make_unique<ReadingSettingsStore>(QString());
};
// Points to a local of main, which sets it before the benchmarks run; the helpers below use it
// without a null check.
Bench *bench = nullptr;

// Waits for the next frame the window draws and returns when it was swapped.
bool waitForSwap(QQuickWindow &window, int timeoutMs = 10000)
{
    bool swapped = false;
    // Connected before the update is requested, so that the frame cannot slip past. With the
    // window as context the lambda runs on the window's thread, even where a render thread emits
    // the signal, and the plain bool needs no lock.
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    // Without a request an unchanged scene would draw nothing and the wait would run into its
    // timeout.
    window.update();
    const bool done = QTest::qWaitFor([&] { return swapped; }, timeoutMs);
    // The lambda writes to a local variable, so the connection must not outlive this call.
    QObject::disconnect(connection);
    return done;
}

QQuickItem *pushPage(const QString &url, const QVariantMap &properties)
{
    QVariant page;
    QMetaObject::invokeMethod(bench->stack, "pushPage", Q_RETURN_ARG(QVariant, page), Q_ARG(QVariant, QVariant(url)),
        Q_ARG(QVariant, QVariant(properties)));
    return qobject_cast<QQuickItem *>(page.value<QObject *>());
}

// Waits for a frame without the page, so that the next measurement does not begin with this page's
// removal still to be drawn.
void closePage()
{
    QMetaObject::invokeMethod(bench->stack, "closePage");
    waitForSwap(bench->scene->window());
}

// Owns the loader and the progress store that the page receives as bare pointers. Call closePage
// before a Reader goes out of scope, so that the page is off the stack while both still exist.
// `page` and `list` are not owned.
struct Reader
{
    std::unique_ptr<BookOpener> loader = std::make_unique<BookOpener>();
    std::unique_ptr<ReadingProgressStore> progress;
    QQuickItem *page = nullptr;
    QQuickItem *list = nullptr;
};

// Pushes the reader on the book with this key and returns once its first frame of text has
// been swapped, with the milliseconds that took; `listMs` gets the part from the chapters'
// arrival (the book read and converted) to that frame.
double openReader(Reader &reader, const QString &key, double *listMs = nullptr, double *screenMs = nullptr)
{
    reader.loader->setKey(key);
    reader.loader->setAddress(QStringLiteral("https://127.0.0.1:9/%1.epub").arg(key));
    reader.loader->setCache(bench->cache.get());
    // A fresh position file each time, so every opening starts at the chapter's beginning.
    reader.progress = std::make_unique<ReadingProgressStore>(
        std::make_shared<ReadingProgress>(bench->root.path() + QStringLiteral("/Lesestand/%1.json").arg(key)));
    QFile::remove(bench->root.path() + QStringLiteral("/Lesestand/%1.json").arg(key));

    QQuickWindow &window = bench->scene->window();
    bool textSwapped = false;
    BookReaderState *state = nullptr;
    qint64 chaptersAt = -1;
    qint64 firstSwapAt = -1;
    QElapsedTimer timer;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (firstSwapAt < 0)
            firstSwapAt = timer.nsecsElapsed();
        if (state && state->readingShown() && !textSwapped)
            textSwapped = true;
    });
    timer.start();
    reader.page = pushPage(QStringLiteral("qrc:/Quillfen/Books/BookReader.qml"),
        { { QStringLiteral("title"), QStringLiteral("Benchmark") },
            { QStringLiteral("loader"), QVariant::fromValue(reader.loader.get()) },
            { QStringLiteral("startChapter"), QStringLiteral("ch1") },
            { QStringLiteral("progress"), QVariant::fromValue(reader.progress.get()) },
            { QStringLiteral("settings"), QVariant::fromValue(bench->settings.get()) } });
    state = reader.page ? reader.page->property("readerState").value<BookReaderState *>() : nullptr;
    if (state)
        QObject::connect(state, &BookReaderState::chaptersChanged, state, [&] { chaptersAt = timer.nsecsElapsed(); });
    if (!state || !QTest::qWaitFor([&] { return textSwapped; }, 20000)) {
        std::fprintf(stderr, "the reader did not show its text\n");
        std::exit(1);
    }
    const qint64 swappedAt = timer.nsecsElapsed();
    const double ms = double(swappedAt) / 1e6;
    if (listMs)
        *listMs = double(swappedAt - chaptersAt) / 1e6;
    if (screenMs)
        *screenMs = double(firstSwapAt) / 1e6;
    QObject::disconnect(connection);
    QObject::disconnect(state, &BookReaderState::chaptersChanged, state, nullptr);
    reader.list = reader.page->findChild<QQuickItem *>(QStringLiteral("paragraphList"));
    return ms;
}

void readerFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        Reader reader;
        double listMs = 0;
        double screenMs = 0;
        // Google Benchmark expects seconds: an opening of 240 ms is reported as 0.24. The two
        // partial times go into `bench`, because an iteration carries only one time.
        state.SetIterationTime(openReader(reader, QStringLiteral("lang"), &listMs, &screenMs) / 1000);
        bench->listFrameMs.append(listMs);
        bench->screenFrameMs.append(screenMs);
        closePage();
    }
}

void blockFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        Reader reader;
        state.SetIterationTime(openReader(reader, QStringLiteral("block")) / 1000);
        closePage();
    }
}

void bareListFirstFrame(benchmark::State &state)
{
    QQuickWindow &window = bench->scene->window();
    QQmlComponent component(&bench->scene->engine());
    component.setData(bareListQml, QUrl());
    for (auto _ : state) {
        bool swapped = false;
        QElapsedTimer timer;
        timer.start();
        QObject *bare = component.createWithInitialProperties({ { QStringLiteral("texts"), bench->plainTexts } });
        const auto connection
            = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
        QVariant pushed;
        QMetaObject::invokeMethod(
            bench->stack, "pushItem", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, QVariant::fromValue(bare)));
        if (!QTest::qWaitFor([&] { return swapped; }, 10000))
            state.SkipWithError("the bare list drew no frame");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        closePage();
        delete bare;
    }
}

void scrollThroughChapter(benchmark::State &state)
{
    QQuickWindow &window = bench->scene->window();
    for (auto _ : state) {
        Reader reader;
        openReader(reader, QStringLiteral("lang"));
        QQuickItem *list = reader.list;
        double worst = 0;
        QList<std::pair<double, double>> frames; // milliseconds, content offset
        QElapsedTimer timer;
        timer.start();
        // Down to the last paragraph at the rate of one step a frame.
        for (int guard = 0; guard < 100000; ++guard) {
            const double before = list->property("contentY").toDouble();
            QElapsedTimer frame;
            frame.start();
            list->setProperty("contentY", before + scrollStep);
            if (!waitForSwap(window))
                break;
            const double frameMs = double(frame.nsecsElapsed()) / 1e6;
            worst = std::max(worst, frameMs);
            frames.append({ frameMs, before });
            if (list->property("atYEnd").toBool() || list->property("contentY").toDouble() <= before)
                break;
        }
        QMetaObject::invokeMethod(list, "scrollEnded");
        std::sort(frames.begin(), frames.end(), std::greater<>());
        for (qsizetype i = 0; i < std::min<qsizetype>(5, frames.size()); ++i)
            std::printf("slow frame: %.1f ms at offset %.0f\n", frames[i].first, frames[i].second);
        if (!frames.isEmpty())
            std::printf("frames: %lld, median %.1f ms\n", static_cast<long long>(frames.size()),
                frames[frames.size() / 2].first);
        bench->worstScrollFrameMs = std::max(bench->worstScrollFrameMs, worst);
        bench->scrolledParagraphs
            = reader.page->property("readerState").value<BookReaderState *>()->paragraphs()->rowCount();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.counters["worst_frame_ms"] = worst;
        closePage();
    }
}

// The comfort cases' figures, for the summary line.
struct ComfortFigures
{
    QList<double> firstHitsMs;
    QList<double> allHitsMs;
    QList<double> warmAllHitsMs;
    double worstBlockMs = 0;
    int hits = 0;
    int commonHits = 0;
    double commonAllMs = 0;
    QList<double> relayoutMs;
    int topBefore = -1;
    int topAfter = -1;
    QSet<int> textSizes;
} comfort;

// 60 chapters of about 87 KB of markup each, 5 MB in all; every 50th paragraph names the
// lighthouse, so that a search for it has to go through the whole book.
const QList<Chapter> &findBook()
{
    static const QList<Chapter> book = [] {
        QList<Chapter> chapters;
        int n = 0;
        for (int c = 0; c < 60; ++c) {
            Chapter chapter;
            chapter.id = QStringLiteral("c%1").arg(c);
            chapter.title = QStringLiteral("Kapitel %1").arg(c + 1);
            qsizetype bytes = 0;
            while (bytes < 5 * 1024 * 1024 / 60) {
                ++n;
                QString paragraph = QStringLiteral("<p>") + sentence(n) + sentence(n + 7);
                if (n % 50 == 0)
                    paragraph += QStringLiteral("Dort stand der alte <em>Leuchtturm</em>. ");
                paragraph += QStringLiteral("</p>");
                bytes += paragraph.toUtf8().size();
                chapter.paragraphs.append(paragraph);
            }
            chapters.append(chapter);
        }
        return chapters;
    }();
    return book;
}

struct FindRun
{
    double firstMs = -1;
    double allMs = -1;
    double worstBlockMs = 0;
    int hits = 0;
};

// One query on `finder`, timing the first hits, the end, and the longest time the UI thread
// did not get back to its event loop (a zero timer fires on every pass through it).
FindRun runFind(BookFinder &finder, const QString &query)
{
    FindRun run;
    QElapsedTimer timer;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.worstBlockMs = std::max(run.worstBlockMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        std::fprintf(stderr, "the search did not end\n");
        std::exit(1);
    });
    const auto first = QObject::connect(
        &finder, &BookFinder::firstHitsShown, [&] { run.firstMs = double(timer.nsecsElapsed()) / 1e6; });
    const auto end = QObject::connect(&finder, &BookFinder::finished, [&] {
        run.allMs = double(timer.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    ticker.start();
    timer.start();
    sinceTick.start();
    finder.setQuery(query);
    // A plain event loop: QTest's waiting sleeps between its passes, which would count here.
    if (run.allMs < 0) {
        limit.start(20000);
        loop.exec();
    }
    ticker.stop();
    QObject::disconnect(first);
    QObject::disconnect(end);
    run.hits = finder.hitCount();
    return run;
}

void findInBook(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh finder: the book's text is converted and folded as the search goes.
        BookFinder finder;
        finder.setChapters(findBook());
        const FindRun cold = runFind(finder, QStringLiteral("LEUCHTTURM"));
        comfort.firstHitsMs.append(cold.firstMs);
        comfort.allHitsMs.append(cold.allMs);
        comfort.worstBlockMs = std::max(comfort.worstBlockMs, cold.worstBlockMs);
        comfort.hits = cold.hits;
        // The next query of the same book finds its text prepared.
        const FindRun warm = runFind(finder, QStringLiteral("leuchtturm"));
        comfort.warmAllHitsMs.append(warm.allMs);
        comfort.worstBlockMs = std::max(comfort.worstBlockMs, warm.worstBlockMs);
        // A word on every line stops at the hit limit.
        const FindRun common = runFind(finder, QStringLiteral("möwen"));
        comfort.commonHits = common.hits;
        comfort.commonAllMs = common.allMs;
        comfort.worstBlockMs = std::max(comfort.worstBlockMs, common.worstBlockMs);
        state.SetIterationTime(cold.allMs / 1000);
        state.counters["first_ms"] = cold.firstMs;
        state.counters["worst_block_ms"] = cold.worstBlockMs;
    }
}

// The text size from 100 % to 130 % and back, as Ctrl+Plus does it: every paragraph the list
// holds parses and lays out anew, then the paragraph that was at the top is put back at the
// top; the time runs to the frame that shows it.
void sizeChangeRelayout(benchmark::State &state)
{
    QQuickWindow &window = bench->scene->window();
    Reader reader;
    openReader(reader, QStringLiteral("lang"));
    QQuickItem *list = reader.list;
    list->setProperty("contentY", 40000);
    waitForSwap(window);
    bool larger = true;
    for (auto _ : state) {
        const int top = list->property("firstShown").toInt();
        QElapsedTimer timer;
        timer.start();
        bench->settings->setTextSize(larger ? 130 : 100);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, top), Q_ARG(int, 0 /* ListView.Beginning */));
        waitForSwap(window);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        comfort.relayoutMs.append(ms);
        comfort.topBefore = top;
        comfort.topAfter = list->property("firstShown").toInt();
        comfort.textSizes.insert(bench->settings->textSize());
        state.SetIterationTime(ms / 1000);
        larger = !larger;
    }
    bench->settings->resetTextSize();
    closePage();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Bench context;
    bench = &context;
    context.cache = std::make_unique<BookCache>(context.root.path() + QStringLiteral("/E-Books"));
    for (const auto &[key, book] : { std::pair { QStringLiteral("lang"), longChapterBook(&context.plainTexts) },
             std::pair { QStringLiteral("block"), oneBlockBook() } }) {
        QFile file(context.cache->fileFor(key));
        QDir().mkpath(context.cache->directory());
        if (!file.open(QIODevice::WriteOnly) || file.write(book) != book.size())
            return 1;
    }
    context.scene = std::make_unique<testsupport::QmlScene>(QSize(1000, 800));
    context.stack = context.scene->loadText(stackQml);
    if (!context.stack) {
        std::fprintf(stderr, "%s\n", qPrintable(context.scene->errors()));
        return 1;
    }

    benchmark::RegisterBenchmark("reader_first_frame", readerFirstFrame)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("bare_list_first_frame", bareListFirstFrame)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("block_first_frame", blockFirstFrame)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("scroll_through_chapter", scrollThroughChapter)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(1);

    benchmark::RegisterBenchmark("find_in_book", findInBook)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("size_change_relayout", sizeChangeRelayout)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8)
        ->Repetitions(1);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double first = reporter.realMs["reader_first_frame"];
    const double bare = reporter.realMs["bare_list_first_frame"];
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? 0.0 : values[values.size() / 2];
    };
    const double listMedian = median(context.listFrameMs);
    const double screenMedian = median(context.screenFrameMs);
    const auto ratio = [bare](double ms) { return bare > 0 ? ms / bare : 0.0; };
    // first_frame_ms counts to the first frame with the chapter's text, so it includes
    // reading and converting the book. After the figures the issue asks for: the screen's
    // own first frame (the loading view) and the list's part, from the chapters' arrival to
    // the first frame of text, each with its ratio to the bare list.
    std::printf("summary: first_frame_ms=%.1f worst_frame_ms=%.1f paragraphs=%d ratio=%.2f block_first_frame_ms=%.1f"
                " screen_first_frame_ms=%.1f screen_ratio=%.2f list_frame_ms=%.1f list_ratio=%.2f\n",
        first, context.worstScrollFrameMs, context.scrolledParagraphs, ratio(first),
        reporter.realMs["block_first_frame"], screenMedian, ratio(screenMedian), listMedian, ratio(listMedian));
    std::printf("summary_find: first_hits_ms=%.1f all_hits_ms=%.1f warm_all_hits_ms=%.1f worst_ui_block_ms=%.1f hits=%d"
                " common_hits=%d common_all_ms=%.1f relayout_ms=%.1f relayout_worst_ms=%.1f top_paragraph=%d/%d "
                "text_sizes=%lld\n",
        median(comfort.firstHitsMs), median(comfort.allHitsMs), median(comfort.warmAllHitsMs), comfort.worstBlockMs,
        comfort.hits, comfort.commonHits, comfort.commonAllMs, median(comfort.relayoutMs),
        comfort.relayoutMs.isEmpty() ? 0.0 : *std::max_element(comfort.relayoutMs.cbegin(), comfort.relayoutMs.cend()),
        comfort.topBefore, comfort.topAfter, static_cast<long long>(comfort.textSizes.size()));
    return 0;
}
