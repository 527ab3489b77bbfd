#pragma once

// Find in the open book: searches every chapter on a worker thread, a few chapters at a time,
// so that the first hits show while the rest of the book is still searched; lists the hits
// with their chapter's title and a line of context; keeps which hit is current. Made by the
// reader's page and living as long as it does.

#include "book_chapters.h"
#include "book_find.h"
#include "book_reader_state.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <qcorotask.h>

#include <memory>

class BookFinder : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // Setting it starts a new search; an empty or blank query clears the hits.
    // The reader whose book is searched; its chapters are taken each time they change.
    Q_PROPERTY(BookReaderState *reader READ reader WRITE setReader NOTIFY readerChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(int hitCount READ hitCount NOTIFY hitsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY hitsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)
    Q_PROPERTY(int currentChapter READ currentChapter NOTIFY currentChanged)
    Q_PROPERTY(int currentParagraph READ currentParagraph NOTIFY currentChanged)
    Q_PROPERTY(int currentOccurrence READ currentOccurrence NOTIFY currentChanged)
    // The paragraph of the current hit while the reader shows its chapter, else -1: the one
    // the reading view marks.
    Q_PROPERTY(int shownHitParagraph READ shownHitParagraph NOTIFY shownHitParagraphChanged)
    Q_PROPERTY(QString fieldName READ fieldName CONSTANT)
    Q_PROPERTY(QString nextText READ nextText CONSTANT)
    Q_PROPERTY(QString previousText READ previousText CONSTANT)
    Q_PROPERTY(QString closeText READ closeText CONSTANT)

public:
    enum Role {
        chapterTitleRole = Qt::UserRole + 1,
        contextRole,
        contextStartRole,
        contextLengthRole,
        chapterRole,
        paragraphRole,
    };

    explicit BookFinder(QObject *parent = nullptr);
    ~BookFinder() override;

    [[nodiscard]] BookReaderState *reader() const { return m_reader; }
    void setReader(BookReaderState *reader);
    // The open book; a new book drops the hits and whatever was prepared for the last one.
    void setChapters(const QList<Chapter> &chapters);
    // Replaces the folding (the catalog search's, where the app has one); for later searches.
    void setFolding(FindFolding folding);
    // How much text one worker run searches; the first run takes a quarter of it, so that the
    // first hits come early. Defaults suit a 5 MB book.
    void setBatchCharacters(qsizetype characters) { m_batchCharacters = characters; }
    // The search stops after this many hits (1,000 unless set).
    void setHitLimit(qsizetype limit) { m_hitLimit = limit; }

    [[nodiscard]] const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] bool searching() const { return m_searching; }
    [[nodiscard]] int hitCount() const { return int(m_hits.size()); }
    [[nodiscard]] const QList<FindHit> &hits() const { return m_hits; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] int currentIndex() const { return m_current; }
    [[nodiscard]] int currentChapter() const { return m_current < 0 ? -1 : m_hits[m_current].chapter; }
    [[nodiscard]] int currentParagraph() const { return m_current < 0 ? -1 : m_hits[m_current].paragraph; }
    [[nodiscard]] int currentOccurrence() const { return m_current < 0 ? -1 : m_hits[m_current].occurrence; }
    [[nodiscard]] int shownHitParagraph() const { return m_shownHitParagraph; }

    [[nodiscard]] static QString fieldName();
    [[nodiscard]] static QString nextText();
    [[nodiscard]] static QString previousText();
    [[nodiscard]] static QString closeText();

    // F3 / Enter and Shift+F3 / Shift+Enter: the next or previous hit, the first one from
    // the reading position (chapter, paragraph) when none is current yet. Returns the hit.
    Q_INVOKABLE int step(bool backwards, int chapter, int paragraph);
    // A click on a hit of the list.
    Q_INVOKABLE void select(int index);
    // step() from the paragraph at the top of the reader's view, then the reader shows the hit.
    Q_INVOKABLE void goToHit(bool backwards);
    // select(), then the reader shows the hit.
    Q_INVOKABLE void openHit(int index);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void readerChanged();
    void queryChanged();
    void searchingChanged();
    void hitsChanged();
    void currentChanged();
    void shownHitParagraphChanged();
    // The first hits of a search are in the list.
    void firstHitsShown();
    void finished();

private:
    QCoro::Task<> search(quint64 generation, QString foldedQuery);
    void clearHits();
    void setSearching(bool searching);
    void setCurrent(int index);
    void updateShownHit();
    void showCurrentHit();

    QPointer<BookReaderState> m_reader;
    QList<Chapter> m_chapters;
    // Filled as searches prepare chapters; shared with the worker runs.
    QList<std::shared_ptr<const PreparedChapter>> m_prepared;
    FindFolding m_folding;
    qsizetype m_batchCharacters = 512 * 1024;
    qsizetype m_hitLimit = 1000;
    QString m_query;
    quint64 m_generation = 0;
    // Counts the books set, so that a late worker run cannot store another book's chapters.
    quint64 m_book = 0;
    bool m_searching = false;
    bool m_more = false;
    QList<FindHit> m_hits;
    int m_chaptersWithHits = 0;
    int m_current = -1;
    int m_shownHitParagraph = -1;
};
