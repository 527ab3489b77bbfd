/*
 * Tests the row of cards for continuing a book or an audio item, from the stored positions to the
 * order on screen. The first tests feed handmade cards and numbers to the functions for order,
 * remaining time and spoken names. cardsComeFromTheStoresAndTheCatalog() then builds cards from
 * progress files and listening entries and merges both kinds into one row. The last test covers
 * the file of removed cards, including one that cannot be read.
 */
#include "catalog_builders.h"
#include "continue_row.h"
#include "diagnostic_capture.h"
#include "reading_progress.h"
#include "task_runner.h"
#include "test_files.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcorofuture.h>

using testsupport::DiagnosticCapture;
using testsupport::runTask;
using testsupport::writeTestFile;

namespace {

// Sets just the key and the time of use, the two fields that the tests of order and removal depend
// on.
ContinueCard cardOf(const QString &key, qint64 usedAtMs)
{
    ContinueCard card;
    card.key = key;
    card.usedAtMs = usedAtMs;
    return card;
}

QStringList keysOf(const QList<ContinueCard> &cards)
{
    QStringList keys;
    for (const ContinueCard &card : cards)
        keys.append(card.key);
    return keys;
}

// Wraps the future in a coroutine so that runTask() can wait for a save to finish. Awaiting a
// QFuture relies on qcorofuture.h.
QCoro::Task<> completion(QFuture<void> write)
{
    co_await write;
}

// The file must be open for its time to be set, and ReadWrite opens it without truncating it. A
// failing QVERIFY() here marks the test as failed but returns only from this helper, so the caller
// goes on.
void setModified(const QString &file, qint64 msSinceEpoch)
{
    QFile handle(file);
    QVERIFY(handle.open(QIODevice::ReadWrite));
    QVERIFY(handle.setFileTime(QDateTime::fromMSecsSinceEpoch(msSinceEpoch), QFileDevice::FileModificationTime));
}

} // namespace

using Removed = QHash<QString, qint64>;
// The alias is needed because the comma in QHash<QString, qint64> would split the macro's argument
// in two.
Q_DECLARE_METATYPE(Removed)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestContinueRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowOrderLimitAndRemoval_data()
    {
        QTest::addColumn<QList<ContinueCard>>("candidates");
        QTest::addColumn<Removed>("removed");
        QTest::addColumn<QStringList>("expected");

        const QList<ContinueCard> six { cardOf("a", 10), cardOf("b", 60), cardOf("c", 30), cardOf("d", 50),
            cardOf("e", 20), cardOf("f", 40) };
        QTest::addRow("none") << QList<ContinueCard>() << Removed() << QStringList();
        QTest::addRow("newest first") << QList<ContinueCard> { cardOf("a", 1), cardOf("b", 3), cardOf("c", 2) }
                                      << Removed() << QStringList { "b", "c", "a" };
        QTest::addRow("four at most") << six << Removed() << QStringList { "b", "d", "f", "c" };
        // The removal was noted at 50, the card's own time of use, so "d" stays hidden. The limit
        // of four applies after that, which lets "e" with 20 move up while "a" with 10 still
        // misses out.
        QTest::addRow("a removed card leaves room for the next")
            << six << Removed { { "d", 50 } } << QStringList { "b", "f", "c", "e" };
        // Removed at 45 but used at 50: a use later than the noted one brings the card back.
        QTest::addRow("used again after its removal: back in the row")
            << six << Removed { { "d", 45 } } << QStringList { "b", "d", "f", "c" };
        QTest::addRow("all removed") << QList<ContinueCard> { cardOf("a", 1) } << Removed { { "a", 1 } }
                                     << QStringList();
    }

    void rowOrderLimitAndRemoval()
    {
        QFETCH(QList<ContinueCard>, candidates);
        QFETCH(Removed, removed);
        QFETCH(QStringList, expected);
        QCOMPARE(keysOf(continueCards(candidates, removed)), expected);
    }

    void remainingTime_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<std::optional<qint64>>("durationMs");
        QTest::addColumn<QString>("expected");
        // 13 minutes less the 60,000 ms already played leave 720,000 ms, exactly 12 minutes.
        QTest::addRow("twelve minutes left") << qint64(60'000) << std::optional<qint64>(13 * 60'000) << "noch 12 Min.";
        // 660,001 ms are one millisecond more than 11 minutes, which is enough for 12.
        QTest::addRow("part of a minute rounds up")
            << qint64(0) << std::optional<qint64>(11 * 60'000 + 1) << "noch 12 Min.";
        QTest::addRow("seconds left are a minute") << qint64(59'000) << std::optional<qint64>(60'000) << "noch 1 Min.";
        // Nothing is left to play, yet the text does not fall below one minute.
        QTest::addRow("at the end") << qint64(60'000) << std::optional<qint64>(60'000) << "noch 1 Min.";
        QTest::addRow("long story") << qint64(0) << std::optional<qint64>(95 * 60'000) << "noch 95 Min.";
        // Without a duration there is nothing to subtract from, so the text is empty instead of a
        // guess.
        QTest::addRow("unknown duration") << qint64(1'000) << std::optional<qint64>() << QString();
    }

    void remainingTime()
    {
        QFETCH(qint64, positionMs);
        QFETCH(std::optional<qint64>, durationMs);
        QFETCH(QString, expected);
        QCOMPARE(remainingTimeText(positionMs, durationMs), expected);
    }

    void screenReadersNameTheCardAndItsCloseButton_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("name");
        QTest::addRow("chapter and share") << "Am Fluss"
                                           << "67 %"
                                           << "Der Weg, Am Fluss, 67 %";
        // An empty part disappears together with its comma, so a screen reader gets no gap.
        QTest::addRow("no chapter title") << ""
                                          << "67 %"
                                          << "Der Weg, 67 %";
        QTest::addRow("duration unknown") << "Mondlied"
                                          << ""
                                          << "Der Weg, Mondlied";
        QTest::addRow("title only") << ""
                                    << ""
                                    << "Der Weg";
    }

    void screenReadersNameTheCardAndItsCloseButton()
    {
        QFETCH(QString, detail);
        QFETCH(QString, progress);
        QFETCH(QString, name);
        ContinueCard card = cardOf(QStringLiteral("buch:der-weg"), 1);
        card.title = QStringLiteral("Der Weg");
        card.detail = detail;
        card.progress = progress;
        QCOMPARE(continueCardName(card), name);
        // The close button's name uses the title alone and so stays the same whatever the detail
        // and progress are.
        QCOMPARE(continueRemoveName(card), QStringLiteral("Aus der Reihe entfernen: Der Weg"));
    }

    void cardsComeFromTheStoresAndTheCatalog()
    {
        QTemporaryDir root;
        CatalogStory book = testsupport::storyRecord(QStringLiteral("der-weg"));
        book.epub = QUrl(QStringLiteral("https://quillfen.example/books/der-weg.epub"));
        book.image = QUrl(QStringLiteral("https://quillfen.example/der-weg.jpg"));
        CatalogStory album = testsupport::storyRecord(QStringLiteral("nachtlieder"));
        AudioItem song = testsupport::audioFile(QStringLiteral("eins"));
        // Twenty minutes with a second track from minute 5. The position of 8 minutes used further
        // down therefore falls in "Mondlied" and leaves 12 minutes.
        song.durationMs = 20 * 60'000;
        song.tracks = { { 0, QStringLiteral("Auftakt") }, { 5 * 60'000, QStringLiteral("Mondlied") } };
        album.audio = { song };
        const CatalogRef catalog
            = testsupport::catalogOf(CatalogSection::youth, { testsupport::shared(book), testsupport::shared(album) });

        // A book in the catalog, one that is not (left out), and a file that is no position.
        const QString folder = root.path() + QStringLiteral("/Lesestand");
        ReadingProgress store(folder + QStringLiteral("/der-weg.json"));
        // Two chapters of 50 each. Paragraph 17 of the second gives (50 + 17) / 100, the 67 %
        // expected below.
        store.setOutline({ { QStringLiteral("k1"), QStringLiteral("Aufbruch"), 50 },
            { QStringLiteral("k2"), QStringLiteral("Am Fluss"), 50 } });
        runTask(completion(store.save({ QStringLiteral("k2"), 17 })));
        // The card's time of use is the file's modification time. It has to be set after the save
        // has finished, since writing the file would change it again.
        setModified(store.file(), 5'000);
        QVERIFY(writeTestFile(folder + QStringLiteral("/fremd.json"), R"({"chapter":"x","paragraph":1})"));
        QVERIFY(writeTestFile(folder + QStringLiteral("/kaputt.json"), "[]"));

        // Only the catalog and the folder are passed in, so the chapter's title and the share must
        // come from what the store saved.
        QList<ContinueCard> books = bookCards(*catalog, folder);
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.first().key, QStringLiteral("buch:der-weg"));
        QCOMPARE(books.first().title, QStringLiteral("Titel der-weg"));
        QCOMPARE(books.first().detail, QStringLiteral("Am Fluss"));
        QCOMPARE(books.first().progress, QStringLiteral("67 %"));
        QCOMPARE(books.first().cover, *book.image);
        QCOMPARE(books.first().usedAtMs, 5'000);
        QCOMPARE(books.first().story->slug, QStringLiteral("der-weg"));
        QCOMPARE(books.first().book->slug, QStringLiteral("der-weg"));

        // A built-in book has a card as well, though the catalog does not hold it.
        const Story &builtIn = builtInStories().first();
        // This position carries neither a chapter title nor an outline, so no share can be worked
        // out and the progress stays empty.
        QVERIFY(writeTestFile(
            folder + QLatin1Char('/') + builtIn.slug + QStringLiteral(".json"), R"({"chapter":"x","paragraph":1})"));
        const QList<ContinueCard> withBuiltIn = bookCards(*catalog, folder);
        QCOMPARE(withBuiltIn.size(), 2);
        // Looks the card up by its slug, so the test does not depend on the order in which
        // bookCards() returns its cards.
        const auto builtInCard = std::find_if(withBuiltIn.cbegin(), withBuiltIn.cend(),
            [&](const ContinueCard &card) { return card.book->slug == builtIn.slug; });
        QVERIFY(builtInCard != withBuiltIn.cend());
        QCOMPARE(builtInCard->title, builtIn.title);
        QCOMPARE(builtInCard->progress, QString());
        QCOMPARE(builtInCard->coverAsset, builtIn.coverAsset());

        PlaybackItem item { QStringLiteral("Nachtlieder"), std::nullopt, song, std::nullopt, { song }, {} };
        AudioItem elsewhere = testsupport::audioFile(QStringLiteral("fremd"));
        // The second entry plays a file that no story in the catalog holds, so only the first one
        // becomes a card.
        const QList<ContinueCard> audio = audioCards(*catalog,
            { ListeningEntry { item, 8 * 60'000, 1, song.durationMs, 9'000 },
                ListeningEntry {
                    PlaybackItem { QStringLiteral("X"), {}, elsewhere, {}, { elsewhere }, {} }, 0, -1, {}, 8'000 } });
        QCOMPARE(audio.size(), 1);
        QCOMPARE(audio.first().key, QStringLiteral("audio:") + audioFileKey(song.url));
        QCOMPARE(audio.first().title, QStringLiteral("Titel nachtlieder"));
        QCOMPARE(audio.first().detail, QStringLiteral("Mondlied"));
        QCOMPARE(audio.first().progress, QStringLiteral("noch 12 Min."));
        QCOMPARE(audio.first().startMs, 8 * 60'000);
        QCOMPARE(audio.first().audio, song);

        // The audio was used at 9,000 and the book at 5,000, so the audio comes first although it
        // was appended last.
        QCOMPARE(keysOf(continueCards(books + audio, {})), (QStringList { audio.first().key, books.first().key }));
    }

    void removalsAreKeptAndABrokenFileIsIgnored()
    {
        QTemporaryDir root;
        const QString file = root.path() + QStringLiteral("/Weiter.json");
        {
            // The block ends this object's life before the next one is made from the same path, so
            // the removal below can only come from the file.
            ContinueRemovals removals(file);
            removals.remove(cardOf(QStringLiteral("buch:der-weg"), 1'234));
        }
        QCOMPARE(ContinueRemovals(file).removedAtUse(), (Removed { { QStringLiteral("buch:der-weg"), 1'234 } }));

        // Valid JSON, but the time of use is a string where a number belongs.
        QVERIFY(writeTestFile(file, R"({"removed":{"a":"x"}})"));
        // Must exist before the object is constructed, because the file is read, and the message
        // logged, in the constructor.
        DiagnosticCapture log;
        ContinueRemovals broken(file);
        QVERIFY(broken.removedAtUse().isEmpty());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("Weiter-Reihe konnte nicht gelesen werden: ")));
        // A removal still works after the failed read, and saving it replaces the unreadable
        // content: only "b" is found afterwards.
        broken.remove(cardOf(QStringLiteral("b"), 2));
        QCOMPARE(ContinueRemovals(file).removedAtUse(), (Removed { { QStringLiteral("b"), 2 } }));
    }
};

// Provides a QCoreApplication without a GUI, and with it the event loop that waiting for
// asynchronous saves can use.
QTEST_GUILESS_MAIN(TestContinueRow)
#include "tst_continue_row.moc"
