#pragma once

// "Weiter lesen und hören": the books and audio files used last, as cards above the main
// menu's tiles, each with where it stands. A card taken out of the row stays out until its
// book or file is used again; its stored position is kept.

#include "catalog.h"
#include "catalog_controller.h"
#include "listening_positions.h"
#include "story.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <QQuickItem>

#include <optional>

inline const QString continueRowHeading = QStringLiteral("Weiter lesen und hören");
inline const QString continueRemoveText = QStringLiteral("Aus der Reihe entfernen");
constexpr qsizetype continueRowLimit = 4;

// One card of the row.
struct ContinueCard
{
    enum class Kind { book, audio };

    Kind kind = Kind::book;
    // "buch:" + the book's key, or "audio:" + the file's address.
    QString key;
    QString title;
    // The chapter's title, or the track's.
    QString detail;
    // "34 %", or "noch 12 Min.".
    QString progress;
    QUrl cover;
    QString coverAsset;
    qint64 usedAtMs = 0;
    // What opens it again: the story (for a book the screens' record, which the built-in
    // books have too), and for audio the file and where it stopped.
    CatalogStoryRef story;
    std::optional<Story> book;
    AudioItem audio;
    qint64 startMs = 0;
};

// "noch 12 Min.": the rest of the file in whole minutes, rounded up, at least one; empty
// when the duration is not known.
[[nodiscard]] QString remainingTimeText(qint64 positionMs, std::optional<qint64> durationMs);

// What screen readers call the card ("Der Weg, Am Fluss, 67 %", leaving out what it lacks)
// and its close button ("Aus der Reihe entfernen: Der Weg").
[[nodiscard]] QString continueCardName(const ContinueCard &card);
[[nodiscard]] QString continueRemoveName(const ContinueCard &card);

// The row: newest first, without the cards taken out since their last use, at most `limit`.
[[nodiscard]] QList<ContinueCard> continueCards(
    QList<ContinueCard> candidates, const QHash<QString, qint64> &removedAtUse, qsizetype limit = continueRowLimit);

// The cards of the books with a position file in `readingFolder` whose story the catalog
// holds or that are built in; a file's last change is when it was used.
[[nodiscard]] QList<ContinueCard> bookCards(const Catalog &catalog, const QString &readingFolder);
// The cards of the played files whose story the catalog holds.
[[nodiscard]] QList<ContinueCard> audioCards(const Catalog &catalog, const QList<ListeningEntry> &entries);

// The cards taken out of the row, each with the time of the use it was taken out at, kept
// in one file through the safe save. A broken file counts as empty, with one log line.
class ContinueRemovals
{
public:
    // The app's file: app data folder + "/Weiter.json". Throws the app data folder's error.
    [[nodiscard]] static QString userFile();

    explicit ContinueRemovals(QString file);

    [[nodiscard]] const QHash<QString, qint64> &removedAtUse() const { return m_removed; }
    // Takes the card out and writes the file; a failed write is logged, the card stays out
    // for this run.
    void remove(const ContinueCard &card);

private:
    QString m_file;
    QHash<QString, qint64> m_removed;
};

// The row for QML: one row per card, rebuilt whenever the catalog, a listening position or
// the folder of reading positions changes.
class ContinueRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CatalogController *catalog READ catalog WRITE setCatalog NOTIFY sourcesChanged)
    Q_PROPERTY(ListeningPositions *listening READ listening WRITE setListening NOTIFY sourcesChanged)
    Q_PROPERTY(Playback *playback READ playback WRITE setPlayback NOTIFY sourcesChanged)
    Q_PROPERTY(QString readingFolder READ readingFolder WRITE setReadingFolder NOTIFY sourcesChanged)
    // Where the removals are kept; the app's file unless a test names another.
    Q_PROPERTY(QString removalsFile READ removalsFile WRITE setRemovalsFile NOTIFY sourcesChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString heading READ heading CONSTANT)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "book" or "audio"
        TitleRole,
        DetailRole,
        ProgressRole,
        CoverRole,
        CoverAssetRole,
        StoryRole,
        AudioUrlRole,
        StartMsRole,
        AccessibleNameRole,
        RemoveNameRole,
    };

    explicit ContinueRowModel(QObject *parent = nullptr);

    [[nodiscard]] CatalogController *catalog() const { return m_catalog; }
    void setCatalog(CatalogController *catalog);
    [[nodiscard]] ListeningPositions *listening() const { return m_listening; }
    void setListening(ListeningPositions *listening);
    [[nodiscard]] Playback *playback() const { return m_playback; }
    void setPlayback(Playback *playback) { m_playback = playback; }
    [[nodiscard]] const QString &readingFolder() const { return m_readingFolder; }
    void setReadingFolder(const QString &folder);
    [[nodiscard]] const QString &removalsFile() const { return m_removalsFile; }
    void setRemovalsFile(const QString &file);
    [[nodiscard]] int count() const { return int(m_cards.size()); }
    [[nodiscard]] static QString heading() { return continueRowHeading; }
    [[nodiscard]] const QList<ContinueCard> &cards() const { return m_cards; }

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Reads the sources again: the reading positions change on disk, not through a signal.
    Q_INVOKABLE void reload();
    // Takes the card at `row` out of the row; the position stays stored.
    Q_INVOKABLE void remove(int row);
    // Plays the audio card at `row` from where it stopped; `albumPage` is the album page just
    // pushed for it, to which the now-playing bar returns (or, when it is gone, one built anew
    // from `albumPageUrl` and the story).
    Q_INVOKABLE void play(int row, QQuickItem *albumPage, const QUrl &albumPageUrl);

Q_SIGNALS:
    void sourcesChanged();
    void countChanged();

private:
    QPointer<CatalogController> m_catalog;
    QPointer<ListeningPositions> m_listening;
    QPointer<Playback> m_playback;
    QString m_readingFolder;
    QString m_removalsFile;
    std::optional<ContinueRemovals> m_removals;
    QList<ContinueCard> m_cards;
    QMetaObject::Connection m_catalogConnection;
    QMetaObject::Connection m_listeningConnection;
};
