#pragma once

// The live state of one reader screen: opens the book, restores the reading position, shows
// one chapter at a time and saves the position when a scroll ends, the chapter changes or the
// screen closes. Made by its page and living as long as the page; nothing is applied once the
// screen has closed.

#include "book_chapters.h"
#include "book_opener.h"
#include "paragraph_model.h"
#include "reader_position.h"
#include "reading_progress.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

#include <qcorotask.h>

#include <optional>

class BookReaderState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BookOpener *loader READ loader WRITE setLoader NOTIFY loaderChanged)
    Q_PROPERTY(QString startChapter READ startChapter WRITE setStartChapter NOTIFY startChapterChanged)
    Q_PROPERTY(ReadingProgressStore *progress READ progress WRITE setProgress NOTIFY progressChanged)

    // Which of the three views shows: exactly one of them is true.
    Q_PROPERTY(bool failureShown READ failureShown NOTIFY viewChanged)
    Q_PROPERTY(bool loadingShown READ loadingShown NOTIFY viewChanged)
    Q_PROPERTY(bool readingShown READ readingShown NOTIFY viewChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // The fraction of the download received, 0 to 1; meaningful unless indeterminate.
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(bool downloadIndeterminate READ downloadIndeterminate NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadingTextChanged)
    Q_PROPERTY(bool progressError READ progressError NOTIFY progressErrorChanged)

    Q_PROPERTY(QStringList chapterTitles READ chapterTitles NOTIFY chaptersChanged)
    Q_PROPERTY(int chapterIndex READ chapterIndex NOTIFY chapterChanged)
    Q_PROPERTY(QString chapterId READ chapterId NOTIFY chapterChanged)
    Q_PROPERTY(int initialParagraph READ initialParagraph NOTIFY chapterChanged)
    Q_PROPERTY(bool hasPreviousChapter READ hasPreviousChapter NOTIFY chapterChanged)
    Q_PROPERTY(bool hasNextChapter READ hasNextChapter NOTIFY chapterChanged)
    // Counts the paragraph lists: a list reports its first paragraph under the number it was
    // made with, so that a list on its way out cannot speak for its successor.
    Q_PROPERTY(int listGeneration READ listGeneration NOTIFY chapterChanged)
    Q_PROPERTY(ParagraphModel *paragraphs READ paragraphs CONSTANT)
    // How far the book is read, "34 %"; empty until the book is open.
    Q_PROPERTY(QString percentText READ percentText NOTIFY percentTextChanged)

    Q_PROPERTY(QString failureText READ failureText CONSTANT)
    Q_PROPERTY(QString retryText READ retryText CONSTANT)
    Q_PROPERTY(QString progressNoteText READ progressNoteText CONSTANT)
    Q_PROPERTY(QString previousChapterText READ previousChapterText CONSTANT)
    Q_PROPERTY(QString nextChapterText READ nextChapterText CONSTANT)

public:
    enum class View { failure, loading, reading };

    explicit BookReaderState(QObject *parent = nullptr);
    ~BookReaderState() override;

    [[nodiscard]] BookOpener *loader() const { return m_loader; }
    void setLoader(BookOpener *loader);
    [[nodiscard]] const QString &startChapter() const { return m_startChapter; }
    void setStartChapter(const QString &startChapter);
    [[nodiscard]] ReadingProgressStore *progress() const { return m_progress; }
    void setProgress(ReadingProgressStore *progress);

    [[nodiscard]] View view() const;
    [[nodiscard]] bool failureShown() const { return view() == View::failure; }
    [[nodiscard]] bool loadingShown() const { return view() == View::loading; }
    [[nodiscard]] bool readingShown() const { return view() == View::reading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool downloading() const { return m_downloading; }
    [[nodiscard]] double downloadProgress() const { return m_downloadProgress.value_or(0); }
    [[nodiscard]] bool downloadIndeterminate() const { return !m_downloadProgress.has_value(); }
    [[nodiscard]] QString loadingText() const;
    [[nodiscard]] bool progressError() const { return m_progressError; }

    [[nodiscard]] const QList<Chapter> &chapters() const { return m_chapters; }
    [[nodiscard]] QStringList chapterTitles() const;
    [[nodiscard]] int chapterIndex() const { return m_chapterIndex; }
    [[nodiscard]] QString chapterId() const;
    [[nodiscard]] int initialParagraph() const { return m_initialParagraph; }
    [[nodiscard]] bool hasPreviousChapter() const;
    [[nodiscard]] bool hasNextChapter() const;
    [[nodiscard]] int listGeneration() const { return m_listGeneration; }
    [[nodiscard]] ParagraphModel *paragraphs() { return &m_paragraphs; }
    [[nodiscard]] const std::optional<ReadingPosition> &lastSaved() const { return m_lastSaved; }
    // The paragraph at the top of the list, as the list last reported it.
    [[nodiscard]] std::optional<int> firstShown() const { return m_firstShown; }
    [[nodiscard]] bool isClosed() const { return m_closed; }

    [[nodiscard]] static QString failureText();
    [[nodiscard]] static QString retryText();
    [[nodiscard]] static QString progressNoteText();
    [[nodiscard]] static QString previousChapterText();
    [[nodiscard]] static QString nextChapterText();
    [[nodiscard]] static QString openingText();
    [[nodiscard]] static QString downloadingText();

    // Opens the book and restores the position; once at a time, and never after close().
    Q_INVOKABLE void open();
    // The screen's first frame is on show. Until then a download's progress waits, so that
    // the loading view first says "Buch wird geöffnet …" even though a missing local copy
    // is found at once; a book that opens from its local copy is not held up by it.
    Q_INVOKABLE void screenShown();
    // From the failure view: back to the loading view, then open() again.
    Q_INVOKABLE void retry();
    // Shows another chapter from its beginning and saves (that chapter, 0).
    Q_INVOKABLE void selectChapter(int index);
    Q_INVOKABLE void selectPreviousChapter();
    Q_INVOKABLE void selectNextChapter();
    // A jump (to a hit of the find bar): shows chapter `index` with `paragraph` at the top and
    // saves that position. In the chapter on show, paragraphRequested asks the list to move.
    Q_INVOKABLE void showParagraph(int index, int paragraph);
    // The paragraph at the top of the view of the list of `generation`; the list tells it
    // when it changes. Other generations, and a negative paragraph (a view laid out or
    // taken down that shows none at its top), change nothing.
    Q_INVOKABLE void reportFirstParagraph(int generation, int paragraph);
    // Takes the position the list shows and saves it when it differs from the last one.
    Q_INVOKABLE void savePosition();
    // The screen is closing: the position is taken once more, and from then on nothing is
    // applied. Runs at most once; the destructor calls it too.
    Q_INVOKABLE void close();

    [[nodiscard]] const QString &percentText() const { return m_percentText; }

    // Saves one position and keeps the note about the reading position current.
    QCoro::Task<> persist(ReadingPosition position);

Q_SIGNALS:
    void loaderChanged();
    void startChapterChanged();
    void progressChanged();
    void viewChanged();
    void failedChanged();
    void downloadingChanged();
    void downloadProgressChanged();
    void loadingTextChanged();
    void progressErrorChanged();
    void chaptersChanged();
    void chapterChanged();
    void paragraphRequested(int paragraph);
    void percentTextChanged();

private:
    // The fields that decide the view, taken before a change, so that each change signal
    // goes out once and only for a value that changed.
    struct Shown
    {
        View view;
        bool failed;
        bool downloading;
        std::optional<double> downloadProgress;
        QString loadingText;
        bool progressError;
    };
    [[nodiscard]] Shown shown() const;
    void announce(const Shown &before);

    QCoro::Task<> openBook();
    void onDownloadProgress(std::optional<double> fraction);
    void showChapter(int index, int initialParagraph);
    void setPercentFor(const ReadingPosition &position);

    QPointer<BookOpener> m_loader;
    QString m_startChapter;
    QPointer<ReadingProgressStore> m_progress;
    // The store that the book was opened with; saves go there even when the QML object
    // that handed it over is gone.
    std::shared_ptr<ReadingProgress> m_store;

    QList<Chapter> m_chapters;
    QList<ChapterExtent> m_extents;
    QString m_percentText;
    int m_chapterIndex = 0;
    int m_initialParagraph = 0;
    int m_listGeneration = 0;
    std::optional<int> m_firstShown;
    std::optional<ReadingPosition> m_lastSaved;
    bool m_failed = false;
    bool m_downloading = false;
    std::optional<double> m_downloadProgress;
    bool m_progressError = false;

    bool m_opening = false;
    bool m_closed = false;
    bool m_screenShown = false;
    // The latest progress reported before the screen's first frame: none, or its fraction.
    std::optional<std::optional<double>> m_earlyProgress;
    ParagraphModel m_paragraphs;
};
