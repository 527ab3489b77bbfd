/*
 * Shows the main menu in a QML scene over a made-up site and checks its row of cards for books and
 * audio files already begun. The helpers first store progress: a position file per book, whose
 * modification time stands for its last use, and a listening record that carries its own time. The
 * menu is loaded only after that, so the progress is in place when the row appears. The tests then
 * act through clicks and keys and read the outcome from the card model, the page stack and the
 * stored files.
 */
#include "audio_player_factory.h"
#include "continue_row.h"
#include "fake_audio_player.h"
#include "qml_scene.h"
#include "reading_progress.h"
#include "screens_view.h"
#include "task_runner.h"
#include "test_files.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <qcorofuture.h>

using testsupport::QmlScene;
using testsupport::SiteAppState;
using testsupport::SitePost;

namespace {

const QString host = QStringLiteral("quillfen.example");

// Wraps a future in a coroutine task, the form that testsupport::runTask is given here, so that a
// helper can wait for a write to end before it goes on.
QCoro::Task<> completion(QFuture<void> write)
{
    co_await write;
}

// A position file of the book `slug` last changed at `usedAtMs`.
void readBook(SiteAppState &site, const QString &slug, qint64 paragraph, qint64 usedAtMs)
{
    ReadingProgress store(site.app().state().readingFolder() + QLatin1Char('/') + slug + QStringLiteral(".json"));
    // The two weights add up to 100, so a position in the second chapter reads directly as a
    // percentage: paragraph 30 of "k2" is (40 + 30) / 100, shown as 70 %.
    store.setOutline({ { QStringLiteral("k1"), QStringLiteral("Erstes Kapitel"), 40 },
        { QStringLiteral("k2"), QStringLiteral("Zweites Kapitel"), 60 } });
    testsupport::runTask(completion(store.save({ QStringLiteral("k2"), paragraph })));
    // The time can be set only through an open file, and only after the save, which would
    // otherwise stamp the file with the present. ReadWrite keeps the content that was just
    // written.
    QFile file(store.file());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(usedAtMs), QFileDevice::FileModificationTime));
}

// A post of the youth section with a book, or of the audio stories with an album.
SitePost bookPost(const QString &slug, const QString &summary)
{
    return { slug, { 4, 20 }, summary, false, true, false };
}

SitePost audioPost(const QString &slug, const QString &summary)
{
    return { slug, { 2 }, summary, true, false, false };
}

// "nacht.mp3" of the post "nacht", 48 minutes long, heard up to minute 36 at `usedAtMs`.
AudioItem listenToNacht(SiteAppState &site, qint64 usedAtMs)
{
    // The address matters beyond this record: the tests look the entry up by it and expect the
    // player to be started with its key.
    const AudioItem audio { 48 * 60'000, std::nullopt, {},
        QUrl(QStringLiteral("https://%1/audio/nacht.mp3").arg(host)) };
    testsupport::runTask(completion(site.app().state().listening()->record(
        { PlaybackItem { QStringLiteral("Titel von nacht"), {}, audio, {}, { audio }, {} }, 36 * 60'000, -1,
            audio.durationMs, usedAtMs })));
    return audio;
}

// The screens' page stack with the main menu of `site` on it; null when it did not load.
QQuickItem *showMainMenu(QmlScene &scene, SiteAppState &site)
{
    // A stack that failed to load ends the condition early, so nothing is pushed onto null. The
    // callers report the null together with the scene's errors.
    QQuickItem *stack = scene.loadText(testsupport::screensStackQml());
    if (!stack
        || !testsupport::pushScreen(
            stack, QStringLiteral("MainMenu.qml"), { { QStringLiteral("controller"), site.controller() } }))
        return nullptr;
    return stack;
}

// Reads the titles from the model inside the scene, in row order, so an exact comparison checks
// both the choice of cards and their sequence. The scene must already hold a ContinueRowModel.
QStringList cardTitles(QmlScene &scene)
{
    auto *model = scene.root()->findChild<ContinueRowModel *>();
    QStringList titles;
    for (const ContinueCard &card : model->cards())
        titles.append(card.title);
    return titles;
}

} // namespace

class TestContinueRowView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowShowsTheNewestFourAndCardsLeaveIt()
    {
        const AssetReader previous = setAssetReader(testsupport::buildAssetReader());
        // A failed check returns from the test at once, and the guard still puts the previous
        // reader back. Being declared before the site and the scene, it runs after both are gone.
        auto restore = qScopeGuard([&] { setAssetReader(previous); });
        SiteAppState site({ bookPost(QStringLiteral("eins"), QStringLiteral("Buch eins")),
            bookPost(QStringLiteral("zwei"), QStringLiteral("Buch zwei")),
            bookPost(QStringLiteral("drei"), QStringLiteral("Buch drei")),
            bookPost(QStringLiteral("vier"), QStringLiteral("Buch vier")),
            audioPost(QStringLiteral("nacht"), QStringLiteral("Hörspiel")) });
        // The uses lie ten seconds apart, from 50 seconds ago for "eins" to 10 seconds ago for
        // "nacht", which fixes the order of the five candidates without ties.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        readBook(site, QStringLiteral("eins"), 10, now - 50'000);
        readBook(site, QStringLiteral("zwei"), 20, now - 40'000);
        readBook(site, QStringLiteral("drei"), 30, now - 30'000);
        readBook(site, QStringLiteral("vier"), 0, now - 20'000);
        const AudioItem audio = listenToNacht(site, now - 10'000);

        QmlScene scene(QSize(1280, 900));
        QQuickItem *stack = showMainMenu(scene, site);
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(scene.waitForFrames(3));
        QQuickItem *row = scene.find(QStringLiteral("continue-row"));
        QVERIFY(row && row->isVisible());
        // Newest first, four at most: the oldest book waits outside.
        QCOMPARE(cardTitles(scene),
            (QStringList { "Titel von nacht", "Titel von vier", "Titel von drei", "Titel von zwei" }));
        // 48 minutes less the 36 heard leaves 12.
        QVERIFY(testsupport::showsText(row, QStringLiteral("noch 12 Min.")));
        QVERIFY(testsupport::showsText(row, QStringLiteral("Zweites Kapitel")));
        // 70 % belongs to "drei" at paragraph 30. The 40 % below is "vier" at paragraph 0 of the
        // second chapter: the whole first chapter counts as read.
        QVERIFY(testsupport::showsText(row, QStringLiteral("70 %")));
        QVERIFY(testsupport::showsText(row, QStringLiteral("40 %")));
        // Above the tiles.
        QVERIFY(row->mapToScene({ 0, 0 }).y() < scene.find(QStringLiteral("tile-Musik"))->mapToScene({ 0, 0 }).y());
        QVERIFY(scene.waitForFrames(2));
        scene.screenshot(QStringLiteral("main_menu_continue_row"));

        // The close button takes the card out; the next one moves up.
        QVERIFY(scene.click(QStringLiteral("continue-remove-1")));
        QTRY_COMPARE(cardTitles(scene),
            (QStringList { "Titel von nacht", "Titel von drei", "Titel von zwei", "Titel von eins" }));
        // The Delete key on a focused card does the same.
        QQuickItem *first = scene.find(QStringLiteral("continue-card-0"));
        first->forceActiveFocus(Qt::TabFocusReason);
        scene.key(Qt::Key_Delete);
        QTRY_COMPARE(cardTitles(scene), (QStringList { "Titel von drei", "Titel von zwei", "Titel von eins" }));

        // The positions stay stored; the removals hold through a new start.
        QVERIFY(site.app().state().listening()->entry(audio.url));
        QCOMPARE(site.app().state().listening()->entry(audio.url)->positionMs, 36 * 60'000);
        QVERIFY(QFile::exists(site.app().state().readingFolder() + QStringLiteral("/vier.json")));
        // A second object on the same file sees just what was written to disk: one removal for the
        // book "vier" and one for the audio file.
        ContinueRemovals again(site.app().state().continueRemovalsFile());
        QCOMPARE(again.removedAtUse().size(), 2);
    }

    void cardsOpenTheReaderOrTheAlbumPlayingFromItsPosition()
    {
        // Only observes the player, which belongs to whoever called the factory. It stays null
        // until a player is made, hence the null check in the wait further down.
        testsupport::FakeAudioPlayer *fake = nullptr;
        setAudioPlayerFactory([&fake] {
            auto player = std::make_unique<testsupport::FakeAudioPlayer>();
            fake = player.get();
            return player;
        });
        // The factory holds a reference to the local pointer above, so it is replaced before that
        // pointer goes out of scope.
        auto restore = qScopeGuard([] { setAudioPlayerFactory({}); });
        SiteAppState site({ bookPost(QStringLiteral("eins"), QStringLiteral("Buch eins")),
            audioPost(QStringLiteral("nacht"), QStringLiteral("Hörspiel")) });
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        readBook(site, QStringLiteral("eins"), 10, now - 50'000);
        const AudioItem audio = listenToNacht(site, now - 10'000);

        QmlScene scene(QSize(1280, 900));
        QQuickItem *stack = showMainMenu(scene, site);
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(scene.waitForFrames(3));

        // The audio card: the album page, and the file playing from where it stopped.
        QVERIFY(scene.click(QStringLiteral("continue-card-0")));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QCOMPARE(stack->property("currentItem").value<QQuickItem *>()->objectName(), QStringLiteral("albumPage"));
        QTRY_VERIFY(fake && !fake->calls.isEmpty());
        // The call is expected in microseconds. 36 minutes are 2,160,000,000 of them, more than a
        // 32-bit int holds, hence the ll suffix.
        QCOMPARE(
            fake->calls.first(), testsupport::FakeAudioPlayer::playCall(audioFileKey(audio.url), 36ll * 60'000'000));
        Playback *playback = site.app().state().playback();
        QTRY_VERIFY(playback->current() && playback->current()->openAlbum);
        testsupport::popScreen(stack);
        QTRY_COMPARE(stack->property("depth").toInt(), 1);
        // The depth can already be 1 while the old page is still moving out. The next click waits
        // until the transition has ended.
        QTRY_VERIFY(!stack->property("busy").toBool());

        // The book card: the reader of that book.
        QVERIFY(scene.click(QStringLiteral("continue-card-1")));
        QTRY_COMPARE(stack->property("depth").toInt(), 2);
        QQuickItem *reader = stack->property("currentItem").value<QQuickItem *>();
        QCOMPARE(reader->objectName(), QStringLiteral("bookReader"));
        QCOMPARE(reader->property("title").toString(), QStringLiteral("Titel von eins"));
    }

    // The site has a book but no stored position. The row item still exists in the scene and is
    // merely hidden, so it is found first and then checked for visibility.
    void rowIsAbsentWhenEmpty()
    {
        SiteAppState site({ bookPost(QStringLiteral("eins"), QStringLiteral("Buch eins")) });
        QmlScene scene(QSize(1280, 720));
        QQuickItem *stack = showMainMenu(scene, site);
        QVERIFY2(stack, qPrintable(scene.errors()));
        QVERIFY(scene.waitForFrames(2));
        QQuickItem *row = scene.find(QStringLiteral("continue-row"));
        QVERIFY(row);
        QVERIFY(!row->isVisible());
    }
};

QTEST_MAIN(TestContinueRowView)
#include "tst_continue_row_view.moc"
