// Hostile inputs against the EPUB reader and the catalog builder: each case runs in a child
// process of its own, so that its peak memory (VmHWM, reset once the input is built) and its
// time are its alone. A case ends with its result or with the error that refused it.

#include "berror.h"
#include "book.h"
#include "book_chapters.h"
#include "build_settings.h"
#include "catalog.h"
#include "catalog_index.h"
#include "catalog_parser.h"
#include "errors.h"
#include "hostile_books.h"
#include "reader_cases.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Run = std::function<QString()>;
using Case = HostileCase;

// Converts the whole book and reduces it to a line of counts. Both error types become an ordinary
// outcome, so a refusal is still timed and measured; another exception would end the child and
// show up as a died case.
QString chaptersOf(const QByteArray &epub)
{
    try {
        const QList<Chapter> chapters = parseEpub(epub);
        qsizetype characters = 0;
        for (const Chapter &chapter : chapters) {
            for (const QString &paragraph : chapter.paragraphs)
                characters += paragraph.size();
        }
        return QStringLiteral("%1 chapters, %2 characters").arg(chapters.size()).arg(characters);
    } catch (const AppError &error) {
        return QStringLiteral("refused: ") + error.text();
    } catch (const EpubError &error) {
        return QStringLiteral("refused: ") + error.text();
    }
}

// The archive reader alone, at its own limit (256 MiB) rather than the one parseEpub sets.
std::pair<qsizetype, Run> archive(const QByteArray &epub)
{
    // The closure holds its own reference to the implicitly shared bytes, so they outlive this
    // call without being duplicated. Opening the archive waits until the closure is called.
    return { epub.size(), [epub] {
                try {
                    return QStringLiteral("%1 files").arg(Book::from(epub).files().size());
                } catch (const EpubError &error) {
                    return QStringLiteral("refused: ") + error.text();
                }
            } };
}

std::pair<qsizetype, Run> book(const QByteArray &epub)
{
    return { epub.size(), [epub] { return chaptersOf(epub); } };
}

// The slug doubles as the name. sectionRoots() passes parent 0 for the categories at the top.
QJsonObject category(qint64 id, qint64 parent, const QString &slug)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("parent"), parent }, { QStringLiteral("slug"), slug },
        { QStringLiteral("name"), slug } };
}

QJsonArray sectionRoots()
{
    QJsonArray roots;
    // Ids count up from 1 in the order of allCatalogSections. post() files its posts under id 1
    // and categoryChain() hangs its chain from it, so the first section has to keep that id.
    qint64 id = 1;
    for (const CatalogSection section : allCatalogSections)
        roots.append(category(id++, 0, categorySlug(section)));
    return roots;
}

// The catalog as the cache file holds it, built as the app builds it from there.
std::pair<qsizetype, Run> catalog(const QJsonArray &categories, const QJsonArray &posts)
{
    // Serialised here, before the clock starts, so the input size is that of the JSON text and
    // parsing it belongs to the measured work.
    const QByteArray json = QJsonDocument(
        QJsonObject { { QStringLiteral("categories"), categories },
            { QStringLiteral("posts"),
                posts } }).toJson(QJsonDocument::Compact);
    return { json.size(), [json] {
                const QJsonObject object = QJsonDocument::fromJson(json).object();
                try {
                    const Catalog built
                        = parseCatalog(catalogIndex(object.value(QStringLiteral("categories")).toArray()),
                            object.value(QStringLiteral("posts")).toArray());
                    qsizetype stories = 0;
                    for (const CatalogSection section : allCatalogSections)
                        stories += built.stories(section).size();
                    return QStringLiteral("%1 stories").arg(stories);
                } catch (const AppError &error) {
                    return QStringLiteral("refused: ") + error.text();
                }
            } };
}

// Puts the hostile content into one post and an ordinary post beside it in the same category, so
// the story count can show whether one bad post takes the rest of the catalog with it.
std::pair<qsizetype, Run> post(const QString &content)
{
    const QJsonObject one { { QStringLiteral("link"),
                                QStringLiteral("https://") + BuildSettings::catalogHost()
                                    + QStringLiteral("/feindlich/") },
        { QStringLiteral("slug"), QStringLiteral("feindlich") },
        { QStringLiteral("title"), QJsonObject { { QStringLiteral("rendered"), QStringLiteral("Feindlich") } } },
        { QStringLiteral("content"), QJsonObject { { QStringLiteral("rendered"), content } } },
        { QStringLiteral("categories"), QJsonArray { 1 } } };
    const QJsonObject friendly {
        { QStringLiteral("link"), QStringLiteral("https://") + BuildSettings::catalogHost() + QStringLiteral("/gut/") },
        { QStringLiteral("slug"), QStringLiteral("gut") },
        { QStringLiteral("title"), QJsonObject { { QStringLiteral("rendered"), QStringLiteral("Gut") } } },
        { QStringLiteral("categories"), QJsonArray { 1 } }
    };
    return catalog(sectionRoots(), QJsonArray { one, friendly });
}

// Each category is the child of the one before it: level 0 has id 100 under section 1, level 1 has
// id 101 under 100, and a depth of 64 ends with id 163 under 162. There are no posts, so the
// figures come from the categories alone.
std::pair<qsizetype, Run> categoryChain(int depth)
{
    QJsonArray categories = sectionRoots();
    for (int level = 0; level < depth; ++level)
        categories.append(category(100 + level, level == 0 ? 1 : 99 + level, QStringLiteral("stufe-%1").arg(level)));
    return catalog(categories, {});
}

// Whole documents crowded with elements and attributes: the package document, and chapters
// that inflate to megabytes of tags from a file of a few kilobytes.
std::vector<Case> crowdedDocumentCases()
{
    using namespace testsupport;
    // The entries hold only lambdas, so filling this table builds no book. Each input comes into
    // being when runCase() calls prepare in the child.
    return {
        { "epub_manifest_8000x253", [] { return book(bookWithCrowdedManifest(8000, 253)); } },
        { "epub_manifest_5500x8", [] { return book(bookWithCrowdedManifest(5500, 8)); } },
        { "epub_tags_17000x127", [] { return book(bookWithBody(crowdedTags(17000, 127))); } },
        { "epub_tags_17000x4", [] { return book(bookWithBody(crowdedTags(17000, 4))); } },
        { "epub_tags_1000x127", [] { return book(bookWithBody(crowdedTags(1000, 127))); } },
        { "epub_tags_1150x127", [] { return book(bookWithBody(crowdedTags(1150, 127))); } },
        { "epub_table_1000x1000", [] { return book(bookWithBody(wideTable(1000, 1000))); } },
        { "epub_table_100x100", [] { return book(bookWithBody(wideTable(100, 100))); } },
        { "epub_table_300x300", [] { return book(bookWithBody(wideTable(300, 300))); } },
        { "epub_novel_in_one_chapter_4MB", [] { return book(bookWithBody(novelInOneChapter(10000))); } },
        { "epub_novel_in_one_chapter_8MB", [] { return book(bookWithBody(novelInOneChapter(22000))); } },
    };
}

const std::vector<Case> &cases()
{
    using namespace testsupport;
    // Filled on the first call and kept for the life of the process. The crowded cases are moved
    // in from a temporary vector that lives until the loop over it ends.
    static const std::vector<Case> all = [] {
        std::vector<Case> each {
            { "epub_picture_1MiB_x400", [] { return book(bookWithRepeatedPicture(1 << 20, 400)); } },
            { "epub_reopened_formatting_4000", [] { return book(bookWithBody(reopenedFormatting(4000))); } },
            { "epub_misnested_20000", [] { return book(bookWithBody(misnestedBlocks(20000))); } },
            { "epub_nested_divs_100000", [] { return book(bookWithBody(nestedBlocks(100000))); } },
            { "epub_attributes_20000", [] { return book(bookWithCrowdedElement(20000)); } },
            { "epub_attributes_40000", [] { return book(bookWithCrowdedElement(40000)); } },
            { "epub_text_node_50MB", [] { return book(bookWithTextNode(50'000'000)); } },
            { "epub_text_node_250MB", [] { return book(bookWithTextNode(250'000'000)); } },
            { "epub_text_node_8MB", [] { return book(bookWithTextNode(8'000'000)); } },
            { "epub_text_node_30MB_varied", [] { return book(bookWithTextNode(30'000'000, true)); } },
            // The books of the reader's cases (reader_cases.cpp), converted alone.
            { "epub_long_word_1M", [] { return book(bookWithTextNode(1'000'000)); } },
            { "epub_words_5MB", [] { return book(bookWithWordsParagraph(5'000'000)); } },
            { "epub_lying_entry_250MB", [] { return book(bookWithLyingEntry(250'000'000, 1024)); } },
            { "archive_lying_entry_300MB", [] { return archive(bookWithLyingEntry(300'000'000, 1024)); } },
            { "post_reopened_formatting_4000", [] { return post(reopenedFormatting(4000)); } },
            { "post_misnested_40000", [] { return post(misnestedBlocks(40000)); } },
            { "post_nested_divs_100000", [] { return post(nestedBlocks(100000)); } },
            { "post_text_node_50MB", [] { return post(QString(50'000'000, u'x')); } },
            { "categories_chain_8000", [] { return categoryChain(8000); } },
            { "categories_chain_64", [] { return categoryChain(64); } },
        };
        for (Case &c : crowdedDocumentCases())
            each.push_back(std::move(c));
        return each;
    }();
    return all;
}

// Every case: the parse cases above, then the reader's (reader_cases.cpp).
std::vector<Case> allCases()
{
    std::vector<Case> all = cases();
    // readerCases() returns a reference to one static vector, so both iterators belong to the same
    // container. Returned by value, they would come from two different ones.
    all.insert(all.end(), readerCases().begin(), readerCases().end());
    return all;
}

// Crosses the pipe as raw bytes, so it may hold only plain values. A QString member would arrive
// as a pointer into the child's memory; the outcome is a fixed array for that reason.
struct Figures
{
    double ms = 0;
    double peakMb = 0;
    double inputMb = 0;
    char outcome[512] {};
};

// Runs in the child: builds the input, forgets the memory that took, then does the work.
Figures runCase(const Case &c)
{
    // For the reader's cases this also opens the window and the QML engine, so neither their time
    // nor their passing peak is counted.
    auto [inputBytes, run] = c.prepare();
    // Writing 5 to clear_refs sets the peak back to what is resident now. It has to follow
    // prepare(), or the peak of building the input would be reported; the input itself is still
    // held and stays in the figure.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    // QFile buffers the write, so closing it here makes sure the reset reaches the kernel before
    // the work begins.
    clear.close();
    // With aboveStart the present memory is subtracted later: a start of 204800 KiB and a peak of
    // 307200 KiB give 100 MB. Otherwise the whole process counts, input included.
    const qint64 startKiB = c.aboveStart ? statusKiB("VmRSS:") : 0;
    QElapsedTimer timer;
    timer.start();
    const QString outcome = run();
    Figures figures;
    // Read before /proc is parsed again, so that parsing is not part of the time.
    figures.ms = double(timer.nsecsElapsed()) / 1e6;
    figures.peakMb = double(statusKiB("VmHWM:") - startKiB) / 1024;
    figures.inputMb = double(inputBytes) / (1 << 20);
    // 200 UTF-16 units can need up to 600 bytes in UTF-8, more than the array holds; snprintf
    // stops at 511 and ends the text with a null.
    std::snprintf(figures.outcome, sizeof figures.outcome, "%s", outcome.left(200).toUtf8().constData());
    return figures;
}

} // namespace

// Outside the anonymous namespace because reader_cases.cpp calls it too. Gives -1 when the file
// cannot be opened or no line starts with the key.
qint64 statusKiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The key includes the colon, so it matches a whole field name. From "VmRSS:   123456 kB"
        // the key is cut off, the rest trimmed, and the part before the space gives 123456.
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// With an argument, only the cases whose name contains it run.
int main(int argc, char *argv[])
{
    // Without an argument this is empty, and an empty string is found in any name, so all cases
    // run.
    const std::string only = argc > 1 ? argv[1] : "";
    double worstMs = 0;
    double worstPeakMb = 0;
    int count = 0;
    int overGoal = 0;
    std::printf("%-32s %10s %12s %10s %5s  %s\n", "case", "ms", "peak_rss_mb", "input_mb", "goal", "outcome");
    for (const Case &c : allCases()) {
        if (std::string(c.name).find(only) == std::string::npos)
            continue;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return 1;
        // The parent creates no QGuiApplication, so each reader case can make its own in a fresh
        // child.
        const pid_t child = fork();
        if (child == 0) {
            close(pipeEnds[0]);
            const Figures figures = runCase(c);
            const bool written = write(pipeEnds[1], &figures, sizeof figures) == sizeof figures;
            // _exit leaves stdio buffers alone. A normal exit would flush the output inherited
            // from the parent and could print its rows twice.
            _exit(written ? 0 : 1);
        }
        // The parent's copy of the write end must be closed before reading. While it stays open, a
        // child that dies without writing would never cause an end of file, and the read would
        // block for good.
        close(pipeEnds[1]);
        Figures figures;
        // Waits until the child delivers its figures or ends. Anything short of a full struct
        // counts as died.
        const bool received = read(pipeEnds[0], &figures, sizeof figures) == sizeof figures;
        close(pipeEnds[0]);
        int status = 0;
        // Reaps the child before the next one starts, so cases do not compete for time. The status
        // is the raw wait value: an exit code of 1 prints as 256.
        waitpid(child, &status, 0);
        if (!received) {
            std::printf("%-32s died (status %d)\n", c.name, status);
            continue;
        }
        // The goal of every case: at most 2 s, and at most four times the input plus 64 MB.
        const bool withinGoal = figures.ms <= 2000 && figures.peakMb <= 4 * figures.inputMb + 64;
        // A case over its goal is only counted and marked; the run goes on and the exit code stays
        // 0.
        overGoal += withinGoal ? 0 : 1;
        std::printf("%-32s %10.1f %12.1f %10.3f %5s  %s\n", c.name, figures.ms, figures.peakMb, figures.inputMb,
            withinGoal ? "met" : "OVER", figures.outcome);
        // Shows the row at once, and leaves the next child an empty buffer to inherit.
        std::fflush(stdout);
        worstMs = std::max(worstMs, figures.ms);
        worstPeakMb = std::max(worstPeakMb, figures.peakMb);
        // Died cases have left the loop body by now, so the summary's count and worst values cover
        // only cases that delivered figures.
        ++count;
    }
    std::printf(
        "summary: worst_ms=%.0f peak_rss_mb=%.0f cases=%d over_goal=%d\n", worstMs, worstPeakMb, count, overGoal);
    return 0;
}
