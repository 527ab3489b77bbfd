/*
 * Drives one reading of a book: opening it, showing its chapters and saving where the reader is.
 * open() starts openBook(), which fetches the chapters through the loader, reads the saved
 * position and puts both in place; a failure leads to the failure view, from which retry() opens
 * again. Chapter changes go through showChapter(), and they and jumps within a chapter end in
 * savePosition(), which refreshes the percent and hands a position worth saving to persist(). Code
 * that changes several state members takes shown() first and calls announce() afterwards, so those
 * signals go out once the values are in place.
 */
#include "book_reader_state.h"

#include "book_progress.h"
#include "books_log.h"
#include "diagnostics.h"
#include "errors.h"

#include <QCoroFuture>

#include <algorithm>
#include <utility>

namespace {

// The book failed to open; the log line carries the error and where it was raised.
const QString openFailedLog = QStringLiteral("EPUB konnte nicht geöffnet werden: ");

} // namespace

BookReaderState::BookReaderState(QObject *parent)
    : QObject(parent)
{ }

BookReaderState::~BookReaderState()
{
    close();
}

QString BookReaderState::failureText()
{
    return QStringLiteral("Das E-Book konnte nicht geladen oder gespeichert werden.");
}

QString BookReaderState::retryText()
{
    return QStringLiteral("Erneut versuchen");
}

QString BookReaderState::progressNoteText()
{
    return QStringLiteral("Der Lesestand konnte nicht gespeichert oder gelesen werden.");
}

QString BookReaderState::previousChapterText()
{
    return QStringLiteral("Vorheriges Kapitel");
}

QString BookReaderState::nextChapterText()
{
    return QStringLiteral("Nächstes Kapitel");
}

QString BookReaderState::openingText()
{
    return QStringLiteral("Buch wird geöffnet …");
}

QString BookReaderState::downloadingText()
{
    return QStringLiteral("E-Book wird heruntergeladen …");
}

void BookReaderState::setLoader(BookOpener *loader)
{
    if (loader == m_loader)
        return;
    m_loader = loader;
    Q_EMIT loaderChanged();
}

void BookReaderState::setStartChapter(const QString &startChapter)
{
    if (startChapter == m_startChapter)
        return;
    m_startChapter = startChapter;
    Q_EMIT startChapterChanged();
}

void BookReaderState::setProgress(ReadingProgressStore *progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
}

BookReaderState::View BookReaderState::view() const
{
    if (m_failed)
        return View::failure;
    if (m_chapters.isEmpty())
        return View::loading;
    return View::reading;
}

QString BookReaderState::loadingText() const
{
    return m_downloading ? downloadingText() : openingText();
}

QStringList BookReaderState::chapterTitles() const
{
    QStringList titles;
    titles.reserve(m_chapters.size());
    for (const Chapter &chapter : m_chapters)
        titles.append(chapter.title);
    return titles;
}

QString BookReaderState::chapterId() const
{
    return m_chapters.isEmpty() ? QString() : m_chapters[m_chapterIndex].id;
}

bool BookReaderState::hasPreviousChapter() const
{
    return !m_chapters.isEmpty() && m_chapterIndex > 0;
}

bool BookReaderState::hasNextChapter() const
{
    return !m_chapters.isEmpty() && m_chapterIndex < m_chapters.size() - 1;
}

BookReaderState::Shown BookReaderState::shown() const
{
    return { view(), m_failed, m_downloading, m_downloadProgress, loadingText(), m_progressError };
}

void BookReaderState::announce(const Shown &before)
{
    if (before.failed != m_failed)
        Q_EMIT failedChanged();
    if (before.downloading != m_downloading)
        Q_EMIT downloadingChanged();
    if (before.downloadProgress != m_downloadProgress)
        Q_EMIT downloadProgressChanged();
    if (before.loadingText != loadingText())
        Q_EMIT loadingTextChanged();
    if (before.progressError != m_progressError)
        Q_EMIT progressErrorChanged();
    if (before.view != view())
        Q_EMIT viewChanged();
}

void BookReaderState::open()
{
    if (m_opening || m_closed || !m_chapters.isEmpty())
        return;
    m_opening = true;
    openBook();
}

QCoro::Task<> BookReaderState::openBook()
{
    QPointer<BookReaderState> self(this);
    try {
        if (!m_loader)
            throw FormatError(QStringLiteral("Kein Buch angegeben"));
        std::shared_ptr<ReadingProgress> store = m_progress ? m_progress->store() : nullptr;
        if (!store)
            throw FormatError(QStringLiteral("Kein Lesestand-Speicher angegeben"));
        // Copied before the first wait, since nothing of this object may be read after it until
        // self is checked.
        const QString startChapter = m_startChapter;

        // Named rather than a temporary inside the co_await expression: g++ 12 destroys such
        // temporaries twice.
        DownloadProgress onProgress = [self](std::optional<double> fraction) {
            if (self)
                self->onDownloadProgress(fraction);
        };
        QList<Chapter> chapters = co_await m_loader->open(std::move(onProgress));
        if (chapters.isEmpty())
            throw FormatError(QStringLiteral("Leeres EPUB"));

        std::optional<ReadingPosition> saved;
        bool readFailed = false;
        // An unreadable position does not stop the book from opening: it starts as if none were
        // saved, and the progress error is set. Errors other than AppError go to the outer
        // handler.
        try {
            saved = co_await store->read();
        } catch (const AppError &) {
            readFailed = true;
        }

        const ReaderStart start = readerStart(chapters, saved, startChapter);
        // The reader may have been destroyed or closed during either wait; from the first wait to
        // here only local values were used, so one check covers both.
        if (!self || m_closed)
            co_return;
        const Shown before = shown();
        m_store = std::move(store);
        m_chapters = std::move(chapters);
        // Counted at each opening, so that the progress follows a book that changed.
        m_extents = chapterExtents(m_chapters);
        m_store->setOutline(m_extents);
        m_lastSaved = saved;
        m_progressError = readFailed;
        m_opening = false;
        showChapter(start.chapterIndex, start.initialParagraph);
        setPercentFor({ m_chapters.at(start.chapterIndex).id, start.initialParagraph });
        // Sent only now that the chapters, index and paragraphs are set, as listeners such as the
        // search read them straight away.
        Q_EMIT chaptersChanged();
        Q_EMIT chapterChanged();
        announce(before);
    } catch (const std::exception &error) {
        // Logged before the check, so a failure is on record even when the reader has gone.
        logDiagnosticWithStack(lcBooks(), openFailedLog, error);
        if (!self || m_closed)
            co_return;
        const Shown before = shown();
        // Without this, open() would take the failed attempt for one still running and retry()
        // would load nothing.
        m_opening = false;
        m_failed = true;
        announce(before);
    }
}

void BookReaderState::screenShown()
{
    if (m_screenShown)
        return;
    // Set first, or onDownloadProgress() would put the held report aside again.
    m_screenShown = true;
    if (m_earlyProgress)
        onDownloadProgress(*std::exchange(m_earlyProgress, std::nullopt));
}

void BookReaderState::onDownloadProgress(std::optional<double> fraction)
{
    if (m_closed)
        return;
    // Until the screen is shown a report is only held, each replacing the one before, and the
    // downloading state stays as it was.
    if (!m_screenShown) {
        m_earlyProgress = fraction;
        return;
    }
    const Shown before = shown();
    m_downloading = true;
    m_downloadProgress = fraction;
    announce(before);
}

void BookReaderState::retry()
{
    if (m_closed || !m_failed)
        return;
    const Shown before = shown();
    m_failed = false;
    m_downloading = false;
    m_downloadProgress.reset();
    m_earlyProgress.reset();
    // The loading view is announced before open() starts, because the new attempt may fail at once
    // and takes its own snapshot.
    announce(before);
    open();
}

// Expects a valid index and emits no chapterChanged; callers see to both. The raised generation
// makes reportFirstParagraph() ignore late reports from the previous chapter's list, and clearing
// m_firstShown drops the paragraph noted for that chapter.
void BookReaderState::showChapter(int index, int initialParagraph)
{
    m_chapterIndex = index;
    m_initialParagraph = initialParagraph;
    m_firstShown.reset();
    ++m_listGeneration;
    m_paragraphs.setParagraphs(m_chapters[index].paragraphs, m_chapters[index].splitParagraphs);
}

void BookReaderState::selectChapter(int index)
{
    if (m_closed || m_chapters.isEmpty() || index < 0 || index >= m_chapters.size() || index == m_chapterIndex)
        return;
    showChapter(index, 0);
    Q_EMIT chapterChanged();
    savePosition();
}

void BookReaderState::showParagraph(int index, int paragraph)
{
    if (m_closed || m_chapters.isEmpty() || index < 0 || index >= m_chapters.size())
        return;
    const int target = std::clamp(paragraph, 0, int(m_chapters[index].paragraphs.size()) - 1);
    // Another chapter gets a new list that starts at the target; within the shown chapter the list
    // stays and is only asked to go there, so its reports keep counting.
    if (index != m_chapterIndex) {
        showChapter(index, target);
        Q_EMIT chapterChanged();
    } else {
        Q_EMIT paragraphRequested(target);
    }
    // Saved as the jump's paragraph, whatever the list reports on its way there.
    m_firstShown = target;
    savePosition();
}

void BookReaderState::selectPreviousChapter()
{
    if (hasPreviousChapter())
        selectChapter(m_chapterIndex - 1);
}

void BookReaderState::selectNextChapter()
{
    if (hasNextChapter())
        selectChapter(m_chapterIndex + 1);
}

// Only notes the paragraph; the percent and the stored position follow at the next savePosition().
void BookReaderState::reportFirstParagraph(int generation, int paragraph)
{
    if (m_closed || generation != m_listGeneration || paragraph < 0)
        return;
    m_firstShown = paragraph;
}

void BookReaderState::savePosition()
{
    if (m_closed || m_chapters.isEmpty())
        return;
    const ReadingPosition shownNow = shownPosition(chapterId(), m_firstShown, m_initialParagraph);
    setPercentFor(shownNow);
    const std::optional<ReadingPosition> position = positionToSave(shownNow, m_lastSaved);
    if (!position)
        return;
    // Noted before the write has finished, so that the next call measures against this position
    // rather than an older one.
    m_lastSaved = position;
    persist(*position);
}

void BookReaderState::setPercentFor(const ReadingPosition &position)
{
    // The texts are compared, not the fractions: going from 34.2 to 34.8 percent sends no signal.
    const QString text = progressPercentText(readingFraction(m_extents, position));
    if (text == m_percentText)
        return;
    m_percentText = text;
    Q_EMIT percentTextChanged();
}

void BookReaderState::close()
{
    if (m_closed)
        return;
    // Must come before m_closed is set, since savePosition() does nothing on a closed reader.
    savePosition();
    m_closed = true;
}

// Takes the position by value, as the write may outlast the caller's copy. The destructor can
// start a write too, through close(), so self is checked after the wait before members are
// touched. A failure forgets m_lastSaved only if it is still this position: when A fails after B
// was noted, B stays.
QCoro::Task<> BookReaderState::persist(ReadingPosition position)
{
    QPointer<BookReaderState> self(this);
    if (!m_store)
        co_return;
    try {
        co_await m_store->save(position);
        if (self && !m_closed && m_progressError) {
            m_progressError = false;
            Q_EMIT progressErrorChanged();
        }
    } catch (const AppError &) {
        if (!self)
            co_return;
        // The same position is tried again at the next chance.
        if (m_lastSaved == position)
            m_lastSaved.reset();
        if (!m_closed && !m_progressError) {
            m_progressError = true;
            Q_EMIT progressErrorChanged();
        }
    }
}
