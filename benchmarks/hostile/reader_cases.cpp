#include "reader_cases.h"

#include "book_chapters.h"
#include "book_reader_state.h"
#include "converted_book.h"
#include "hostile_books.h"
#include "qml_scene.h"
#include "reading_progress.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr QSize windowSize(1000, 800);
constexpr double scrollStep = 90; // pixels a frame, as bench_reader scrolls
constexpr int stepsAtEachPlace = 12;

const char *stackQml = R"(
import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

PageStack {
    function pushReader(properties) {
        return push(Qt.createComponent("qrc:/Quillfen/Books/BookReader.qml"), properties, StackView.Immediate)
    }
    initialItem: Item {}
}
)";

// What one reader case keeps alive in its child process.
struct ReaderScene
{
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<testsupport::ConvertedBook> book;
    std::shared_ptr<ReadingProgress> store;
    std::unique_ptr<ReadingProgressStore> progress;
    std::unique_ptr<testsupport::QmlScene> scene;
    QQuickItem *stack = nullptr;
};

// Waits for the next frame the window swaps; the milliseconds from the call, or -1.
double nextFrameMs(QQuickWindow &window)
{
    bool swapped = false;
    QElapsedTimer timer;
    timer.start();
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    window.update();
    const bool done = QTest::qWaitFor([&] { return swapped; }, 20000);
    QObject::disconnect(connection);
    return done ? double(timer.nsecsElapsed()) / 1e6 : -1;
}

// Opens the reader on the chapters and times its first frame of text, then the frames of a
// scroll: steps from the top, jumps to a quarter, half, three quarters and the end of the
// chapter (as a drag of the scroll bar does) with steps down from each, steps up from the
// middle, and a change of the window's width.
QString readChapter(ReaderScene &reader)
{
    const double baseMb = double(statusKiB("VmRSS:")) / 1024;
    QQuickWindow &window = reader.scene->window();
    BookReaderState *state = nullptr;
    bool textSwapped = false;
    QElapsedTimer timer;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (state && state->readingShown())
            textSwapped = true;
    });
    timer.start();
    QVariant pushed;
    QMetaObject::invokeMethod(reader.stack, "pushReader", Q_RETURN_ARG(QVariant, pushed),
        Q_ARG(QVariant,
            QVariant(QVariantMap { { QStringLiteral("title"), QStringLiteral("Feindlich") },
                { QStringLiteral("loader"), QVariant::fromValue(reader.book.get()) },
                { QStringLiteral("startChapter"), QStringLiteral("c1") },
                { QStringLiteral("progress"), QVariant::fromValue(reader.progress.get()) } })));
    auto *page = qobject_cast<QQuickItem *>(pushed.value<QObject *>());
    state = page ? page->property("readerState").value<BookReaderState *>() : nullptr;
    if (!state || !QTest::qWaitFor([&] { return textSwapped; }, 60000))
        return QStringLiteral("the reader showed no text");
    const double firstFrameMs = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);

    auto *list = page->findChild<QQuickItem *>(QStringLiteral("paragraphList"));
    if (!list)
        return QStringLiteral("no paragraph list");
    double worstMs = 0;
    QString worstAt;
    int frames = 0;
    const auto frame = [&](const QString &what) {
        const double ms = nextFrameMs(window);
        ++frames;
        if (ms > worstMs) {
            worstMs = ms;
            worstAt = what;
        }
    };
    const auto scrollTo = [&](double contentY, const QString &what) {
        list->setProperty("contentY", contentY);
        frame(what);
    };
    const auto steps = [&](double direction, const QString &where) {
        for (int i = 0; i < stepsAtEachPlace; ++i)
            scrollTo(list->property("contentY").toDouble() + direction * scrollStep, QStringLiteral("steps ") + where);
    };
    const auto jump = [&](double fraction, const QString &where) {
        const double origin = list->property("originY").toDouble();
        const double span = std::max(0.0, list->property("contentHeight").toDouble() - list->height());
        scrollTo(origin + fraction * span, QStringLiteral("jump to ") + where);
    };
    steps(1, QStringLiteral("from the top"));
    for (const auto &[fraction, where] : { std::pair { 0.25, "a quarter" }, std::pair { 0.5, "the middle" },
             std::pair { 0.75, "three quarters" }, std::pair { 1.0, "the end" } }) {
        jump(fraction, QString::fromLatin1(where));
        steps(fraction < 1 ? 1 : -1, QString::fromLatin1(where));
    }
    jump(0.5, QStringLiteral("the middle again"));
    steps(-1, QStringLiteral("up from the middle"));
    const double scrollMs = double(timer.nsecsElapsed()) / 1e6 - firstFrameMs;

    // A narrower column: what is shown is laid out again.
    QElapsedTimer resize;
    resize.start();
    reader.scene->resize(QSize(640, windowSize.height()));
    const double resizeMs = double(resize.nsecsElapsed()) / 1e6;
    QMetaObject::invokeMethod(list, "scrollEnded");
    return QStringLiteral("first frame %1 ms, worst scroll frame %2 ms (%3), %4 frames in %5 ms, width change %6 ms, "
                          "%7 rows, above %8 MB at the start")
        .arg(firstFrameMs, 0, 'f', 1)
        .arg(worstMs, 0, 'f', 1)
        .arg(worstAt)
        .arg(frames)
        .arg(scrollMs, 0, 'f', 0)
        .arg(resizeMs, 0, 'f', 1)
        .arg(list->property("count").toInt())
        .arg(baseMb, 0, 'f', 0);
}

// Converts the book and prepares the screen before the clock starts.
std::pair<qsizetype, std::function<QString()>> reader(const QByteArray &epub)
{
    static int argc = 1;
    static char name[] = "bench_hostile";
    static char *argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto scene = std::make_shared<ReaderScene>();
    scene->app = std::make_unique<QGuiApplication>(argc, argv);
    scene->root = std::make_unique<QTemporaryDir>();
    scene->book = std::make_unique<testsupport::ConvertedBook>(parseEpub(epub));
    scene->store = std::make_shared<ReadingProgress>(scene->root->path() + QStringLiteral("/Lesestand/feindlich.json"));
    scene->progress = std::make_unique<ReadingProgressStore>(scene->store);
    scene->scene = std::make_unique<testsupport::QmlScene>(windowSize);
    scene->stack = scene->scene->loadText(stackQml);
    if (!scene->stack)
        qFatal("bench_hostile: %s", qPrintable(scene->scene->errors()));
    // A frame of the empty stack, so that the first frame timed is the reader's.
    nextFrameMs(scene->scene->window());
    return { epub.size(), [scene] { return readChapter(*scene); } };
}

} // namespace

const std::vector<HostileCase> &readerCases()
{
    using namespace testsupport;
    static const std::vector<HostileCase> all {
        // The screen's own memory beyond the window and engine it opens in.
        { "reader_long_word_1M", [] { return reader(bookWithTextNode(1'000'000)); }, true },
        { "reader_long_word_1M_varied", [] { return reader(bookWithTextNode(1'000'000, true)); }, true },
        { "reader_words_5MB", [] { return reader(bookWithWordsParagraph(5'000'000)); }, true },
    };
    return all;
}
