// A user's first session with the demo build, step by step: the real bundle against the demo
// site, offscreen, with its own data folder and a null audio sink. Each step is one test
// function and reaches the app through its QML objects (expressions in the root's context,
// items by object name), so a step is added where its screen appears.

#include "demo_run.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Set in the environment of the second start, which runs in a process of its own.
constexpr char secondStartVariable[] = "QUILLFEN_E2E_SECOND_START";

// GStreamer's fake audio sink, which keeps real time; no sound card or sound server needed.
void useNullAudioOutput()
{
    // An existing value is kept and extended: "x:NONE" becomes "x:NONE,fakeaudiosink:MAX". The
    // second start inherits the variable and appends the same entry once more, which leaves the
    // ranking as it was.
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    ranks += QByteArray(ranks.isEmpty() ? "" : ",") + "fakeaudiosink:MAX";
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
    // Points PulseAudio clients at a socket that does not exist, so that a sound server running on
    // the machine is not used.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillfen-no-sound-server");
}

const QString catalogShown = QStringLiteral("QuillfenAppState.catalog.hasCatalog");

// A QML expression for the first item of the window with this object name.
QString objectExpression(const QString &objectName)
{
    // Searches depth first through the visual children, and unlike waitForObject() it does not
    // leave out hidden items. The name is put between single quotes as it is, so it must not
    // contain one. When nothing matches the result is null, and reading a property of it makes the
    // evaluation fail.
    return QStringLiteral("(function find(item) { if (item.objectName === '%1') return item; "
                          "for (let i = 0; i < item.children.length; ++i) { const found = find(item.children[i]); "
                          "if (found) return found; } return null; })(Window.window.contentItem)")
        .arg(objectName);
}

QString depthExpression()
{
    return objectExpression(QStringLiteral("shell-pages")) + QStringLiteral(".depth");
}

// Whether the shell's page stack shows the page with this object name, its transition done.
QString currentPageIs(const QString &objectName)
{
    // The two-argument arg() fills both places in one pass, so a percent sign in the inserted
    // search expression is not taken for a place marker. An empty stack has no currentItem; the
    // `|| {}` turns that into a plain false. A missing stack makes the expression fail, which
    // waitUntil() also counts as not yet.
    return QStringLiteral("((stack) => !stack.busy && (stack.currentItem || {}).objectName === '%2')(%1)")
        .arg(objectExpression(QStringLiteral("shell-pages")), objectName);
}

// The number of stories in each of the four sections, "music audio literature youth".
QString sectionCounts(const e2e::AppRun &app)
{
    // A failed evaluation gives an empty string here, not four zeros.
    return app
        .evaluate(QStringLiteral("[0, 1, 2, 3].map(s => QuillfenAppState.catalog.stories(s).length).join(' ')"))
        .toString();
}

// The second start: the app alone, the site gone. Prints what it shows; 0 when it shows a
// catalog, 1 when it shows none.
int secondStart()
{
    e2e::AppRun app;
    const QString failure = app.start();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "second start: %s\n", qPrintable(failure));
        return 1;
    }
    // Nothing serves the catalog during this start, so what appears within the wait has to come
    // from the data folder inherited through LOCALAPPDATA.
    if (!app.waitUntil(catalogShown, 20'000)) {
        std::fputs("second start: no catalog shown\n", stderr);
        return 1;
    }
    app.saveScreenshot(QStringLiteral("e2e_demo_offline"));
    // The parent process looks for this exact line, prefix included, in the output; a change here
    // needs the same change in secondStartOfflineShowsTheCachedCatalog().
    std::printf("sections: %s\n", qPrintable(sectionCounts(app)));
    return 0;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and they share one running app.
// Several begin on the page the slot before them left open, so moving a slot or inserting one that
// navigates can break its successors.
class TestE2eDemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters here: the data folder has to be set before the app starts, and the
        // site has to listen before the app first asks for it. A failure in this function makes Qt
        // Test skip all the test functions.
        QVERIFY(m_data.isValid());
        // The app finds its data folder here; nothing of the user's own is read or written.
        qputenv("LOCALAPPDATA", m_data.path().toUtf8());
        const QString siteFailure = m_site.start();
        QVERIFY2(siteFailure.isEmpty(), qPrintable(siteFailure));
        const QString appFailure = m_app.start();
        QVERIFY2(appFailure.isEmpty(), qPrintable(appFailure));
    }

    // The last test has normally stopped the site already, in which case stop() returns at once.
    // This call covers runs that end earlier or select single tests.
    void cleanupTestCase() { m_site.stop(); }

    void startShowsTheInstalledRelease()
    {
        QObject *versionLine = m_app.waitForObject(QStringLiteral("version-line"));
        QVERIFY(versionLine);
        QCOMPARE(versionLine->property("text").toString(), QStringLiteral("Version 1.0.3 · Release 20.12.2026"));
        QVERIFY(m_app.waitForObject(QStringLiteral("main-menu")));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_main_menu"));
    }

    void updateNoticeShowsTheNewerVersion()
    {
        QObject *text = m_app.waitForObject(QStringLiteral("appUpdateText"), 20'000);
        QVERIFY(text);
        // DEMO_RELEASE is also the value the site is started with, so the notice has to name the
        // release the site was told to offer.
        QVERIFY2(text->property("text").toString().contains(QStringLiteral(DEMO_RELEASE)),
                 qPrintable(text->property("text").toString()));
        QVERIFY(m_app.waitForObject(QStringLiteral("appUpdateDownload")));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_update_notice"));
    }

    void catalogAppearsInAllSections_data()
    {
        // `name` completes the navigation button's object name, `page` is the object name of the
        // page expected on the stack, and `shown` lists objects that must appear on it. The row
        // "Musik" thus clicks "navigation-Musik" and waits for "section-page".
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("screenshot");
        QTest::addRow("Musik") << QStringLiteral("Musik") << QStringLiteral("section-page")
                               << QStringList{QStringLiteral("folder-3"), QStringLiteral("folder-6"),
                                              QStringLiteral("post-freie-musik-fuer-videos")}
                               << QStringLiteral("music");
        QTest::addRow("Audiothek") << QStringLiteral("Audiothek") << QStringLiteral("section-page")
                                   << QStringList{QStringLiteral("post-der-alte-kapitaen"),
                                                  QStringLiteral("post-stimmen-im-nebel"),
                                                  QStringLiteral("post-ein-abend-im-leuchtturm")}
                                   << QStringLiteral("audio");
        QTest::addRow("Literatur") << QStringLiteral("Literatur") << QStringLiteral("section-page")
                                   << QStringList{QStringLiteral("post-der-letzte-faehrmann"),
                                                  QStringLiteral("post-leseprobe-das-gruene-zimmer"),
                                                  QStringLiteral("post-gedichte-aus-dem-hafen")}
                                   << QStringLiteral("literature");
        QTest::addRow("Jugend-Geschichten") << QStringLiteral("Jugend-Geschichten") << QStringLiteral("story-shelf")
                                            << QStringList{QStringLiteral("story-der-leuchtturm-von-hallig-nord"),
                                                           QStringLiteral("folder-12"), QStringLiteral("folder-14")}
                                            << QStringLiteral("youth");
    }

    void catalogAppearsInAllSections()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QStringList, shown);
        QFETCH(QString, screenshot);

        QVERIFY(m_app.waitUntil(catalogShown));
        QVERIFY(openSection(name, page));
        // Three of the four rows share the page name "section-page", so it is these objects that
        // tell one section from another.
        for (const QString &objectName : shown)
            QVERIFY2(m_app.waitForObject(objectName), qPrintable(objectName));
        // Finding the file below the temporary folder also shows that the app took its data folder
        // from LOCALAPPDATA.
        QVERIFY(QFile::exists(QDir(m_data.path()).filePath(QStringLiteral("QUILLFEN/Katalog/wordpress.json"))));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_") + screenshot);
    }

    void foldersLeadToTheNestedStories_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("story");
        // Folders are listed from the outside in: folder-4 is looked for on the page that folder-3
        // opened, and the story on the page of the last folder.
        QTest::addRow("music: Alben, Elektronisch") << QStringLiteral("Musik") << QStringLiteral("section-page")
                                                    << QStringList{QStringLiteral("folder-3"), QStringLiteral("folder-4")}
                                                    << QStringLiteral("post-nachtzug-nach-norden");
        QTest::addRow("youth: Abenteuer, Fantasy") << QStringLiteral("Jugend-Geschichten") << QStringLiteral("story-shelf")
                                                   << QStringList{QStringLiteral("folder-12"), QStringLiteral("folder-13")}
                                                   << QStringLiteral("story-die-stadt-unter-dem-eis");
    }

    void foldersLeadToTheNestedStories()
    {
        QFETCH(QString, name);
        QFETCH(QString, page);
        QFETCH(QStringList, folders);
        QFETCH(QString, story);

        QVERIFY(openSection(name, page));
        QVERIFY(openFolders(folders, page));
        QVERIFY2(m_app.waitForObject(story), qPrintable(story));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_folder_") + page);
    }

    void youthStoryOpensItsPage()
    {
        QVERIFY(openSection(QStringLiteral("Jugend-Geschichten"), QStringLiteral("story-shelf")));
        // A missing story needs no check of its own: waitForObject() then returns null, for which
        // click() returns false. The story page stays open for the two tests that follow.
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("story-der-leuchtturm-von-hallig-nord"))));
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("story-page"))));
        QVERIFY(m_app.waitForObject(QStringLiteral("readBook")));
        QVERIFY(m_app.waitForObject(QStringLiteral("storyPicture")));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_story_page"));
    }

    void youthBookOpensAtItsFirstChapter()
    {
        // Begins on the story page left by youthStoryOpensItsPage() and ends with the reader open,
        // which the next test continues from.
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("story-page"))));
        QVERIFY(openBook());
        QCOMPARE(chapterShown(), QStringLiteral("Ankunft auf der Hallig"));
        // The count belongs to the list in the reader, so this asks for a chapter with at least
        // four entries, not just for its title.
        QVERIFY(m_app.evaluate(objectExpression(QStringLiteral("paragraphList")) + QStringLiteral(".count > 3")).toBool());
        QVERIFY(QFile::exists(
            QDir(m_data.path()).filePath(QStringLiteral("QUILLFEN/E-Books/der-leuchtturm-von-hallig-nord.epub"))));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_reader"));
    }

    void reopenedBookLandsWhereItWasLeft()
    {
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("nextButton"))));
        // The click returns before the reader has necessarily moved on, so the comparison is
        // repeated until it holds or ten seconds have passed.
        QTRY_COMPARE_WITH_TIMEOUT(chapterShown(), QStringLiteral("Das Logbuch"), 10'000);
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("backButton"))));
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("story-page"))));
        // Closing the reader saves where it stood.
        QVERIFY(QTest::qWaitFor([this] {
            return QFile::exists(
                QDir(m_data.path()).filePath(QStringLiteral("QUILLFEN/Lesestand/der-leuchtturm-von-hallig-nord.json")));
        }, 10'000));

        QVERIFY(openBook());
        // A book opened without a saved position began at "Ankunft auf der Hallig" in the test
        // before; the second chapter's title is therefore proof that the position was restored.
        QCOMPARE(chapterShown(), QStringLiteral("Das Logbuch"));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_reader_reopened"));
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("backButton"))));
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("story-page"))));
    }

    void literatureSampleOpensInTheReader()
    {
        QVERIFY(openSection(QStringLiteral("Literatur"), QStringLiteral("section-page")));
        // The same reader opens from a post card, whose button carries the post's slug in its
        // name. Here the way back leads to the section page, not to a story page.
        QVERIFY(openBook(QStringLiteral("readSample-leseprobe-das-gruene-zimmer")));
        QCOMPARE(chapterShown(), QStringLiteral("Das grüne Zimmer"));
        QVERIFY(QFile::exists(
            QDir(m_data.path()).filePath(QStringLiteral("QUILLFEN/E-Books/leseprobe-das-gruene-zimmer.epub"))));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_reading_sample"));
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("backButton"))));
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("section-page"))));
    }

    void albumPlaysItsFirstTrack()
    {
        QVERIFY(openSection(QStringLiteral("Musik"), QStringLiteral("section-page")));
        QVERIFY(openFolders({QStringLiteral("folder-3"), QStringLiteral("folder-4")}, QStringLiteral("section-page")));
        // Taken after the folders are open and before the click, because the album's page is
        // recognised by the stack growing by one: from a depth of 3, the wait is for 4 with the
        // transition finished.
        const int depth = pageDepth();
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("post-nachtzug-nach-norden"))));
        QVERIFY(m_app.waitUntil(QStringLiteral("%1 === %2 && !%3.busy")
                                    .arg(depthExpression(), QString::number(depth + 1),
                                         objectExpression(QStringLiteral("shell-pages")))));
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("playButton"))));

        // Into GStreamer's fake sink, which keeps real time: the position moves on.
        const QString playback = QStringLiteral("QuillfenAppState.playback");
        // The position has to pass half a second, so a player that reports its state but stands
        // still at zero does not pass.
        QVERIFY(m_app.waitUntil(playback + QStringLiteral(".state === 1 && ") + playback + QStringLiteral(".positionMs > 500")));
        QCOMPARE(m_app.evaluate(playback + QStringLiteral(".failedFile.toString()")).toString(), QString());
        QVERIFY(m_app.evaluate(playback + QStringLiteral(".file.toString()"))
                    .toString()
                    .endsWith(QStringLiteral("/nachtzug-nach-norden.mp3")));
        QObject *title = m_app.waitForObject(QStringLiteral("title"));
        QVERIFY(title);
        // The track title is retried, as it may follow the playback state with a delay.
        QTRY_COMPARE(title->property("text").toString(), QStringLiteral("Abfahrt"));
        QCOMPARE(m_app.waitForObject(QStringLiteral("albumTitle"))->property("text").toString(),
                 QStringLiteral("Nachtzug nach Norden"));
        m_app.saveScreenshot(QStringLiteral("e2e_demo_album"));
    }

    void catalogHoldsTheDemoContent()
    {
        // Kept for the two tests below, which expect the same numbers after a refresh and after an
        // offline start.
        m_counts = sectionCounts(m_app);
        // Guards against a failed evaluation: splitting its empty string gives one part, not four.
        QCOMPARE(m_counts.split(u' ').size(), 4);
        // The section numbers follow the order of sectionCounts(), so 3 is youth and 0 is music.
        // The first check wants one particular story with exactly one audio entry, the second any
        // music story that has an entry with three tracks.
        QVERIFY(m_app.evaluate(QStringLiteral("QuillfenAppState.catalog.stories(3).some("
                                              "s => s.slug === 'der-leuchtturm-von-hallig-nord' && s.audio.length === 1)"))
                    .toBool());
        QVERIFY(m_app.evaluate(QStringLiteral("QuillfenAppState.catalog.stories(0).some("
                                              "s => s.audio.some(a => a.tracks.length === 3))"))
                    .toBool());
    }

    void refreshWorksAndKeepsThePage()
    {
        // From the main menu's button: the menu stays.
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("navigation-Hauptmenü"))));
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("main-menu"))));
        // A refresh still under way has to end first, or its signal could be taken for the answer
        // to the click below.
        QVERIFY(m_app.waitUntil(QStringLiteral("!QuillfenAppState.catalog.refreshing")));
        auto *controller = m_app.evaluate(QStringLiteral("QuillfenAppState.catalog")).value<QObject *>();
        QVERIFY(controller);
        // The controller is known here just as a QObject, so the signal is named by its string
        // form, which is resolved at run time.
        QSignalSpy refreshed(controller, SIGNAL(refreshed(bool)));
        QObject *refresh = m_app.waitForObject(QStringLiteral("refresh"));
        // click() looks at visibility, not at whether the item is enabled. A click on a disabled
        // button would count as done and leave the wait below without a signal.
        QVERIFY(m_app.waitUntil(QStringLiteral("%1.enabled").arg(objectExpression(QStringLiteral("refresh")))));
        QVERIFY(m_app.click(refresh));
        QVERIFY(refreshed.wait(20'000));
        QCOMPARE(refreshed.last().first().toBool(), true);
        QVERIFY(m_app.evaluate(currentPageIs(QStringLiteral("main-menu"))).toBool());
        // A depth of 1 means that the refresh put no page on top of the menu.
        QCOMPARE(m_app.evaluate(QStringLiteral("%1.depth").arg(objectExpression(QStringLiteral("shell-pages")))).toInt(), 1);

        // While a section is open: the same page stays on screen.
        QVERIFY(m_app.click(m_app.waitForObject(QStringLiteral("navigation-Musik"))));
        QVERIFY(m_app.waitUntil(currentPageIs(QStringLiteral("section-page"))));
        // Holds the page object itself, so the later comparison fails even if the page was
        // replaced by a new one with the same name.
        const QVariant page = m_app.evaluate(objectExpression(QStringLiteral("shell-pages")) + QStringLiteral(".currentItem"));
        // The comma expression drops whatever requestRefresh() returns and yields true unless the
        // call throws. Without it, an undefined result would read as false.
        QVERIFY(m_app.evaluate(QStringLiteral("QuillfenAppState.catalog.requestRefresh(), true")).toBool());
        QVERIFY(refreshed.wait(20'000));
        // The spy still holds the signal of the first refresh, hence last() and not first().
        QCOMPARE(refreshed.last().first().toBool(), true);
        QCOMPARE(m_app.evaluate(objectExpression(QStringLiteral("shell-pages")) + QStringLiteral(".currentItem")), page);
        QCOMPARE(sectionCounts(m_app), m_counts);
    }

    void secondStartOfflineShowsTheCachedCatalog()
    {
        // From here on the catalog can no longer be fetched, and no later test may need the site.
        m_site.stop();
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(secondStartVariable), QStringLiteral("1"));
        second.setProcessEnvironment(environment);
        // Starts this same executable without arguments; the variable sends its main() into
        // secondStart(), which also keeps the child from running the tests and starting a child of
        // its own.
        second.start(QCoreApplication::applicationFilePath(), {});
        // The child may wait 20 seconds for its root and another 20 for the catalog, so 60 leaves
        // room for both.
        QVERIFY(second.waitForFinished(60'000));
        const QString output = QString::fromLocal8Bit(second.readAllStandardOutput());
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QVERIFY2(second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(second.readAllStandardError())));
        QVERIFY2(output.contains(QStringLiteral("sections: ") + m_counts), qPrintable(output));
    }

private:
    // Opens a section from the navigation bar, as a user does, and waits for its page.
    [[nodiscard]] bool openSection(const QString &name, const QString &page) const
    {
        // Each step depends on the one before: without the button click() returns false, and the
        // page is not waited for.
        return m_app.click(m_app.waitForObject(QStringLiteral("navigation-") + name)) && m_app.waitUntil(currentPageIs(page));
    }

    // Opens the folders one inside the other; each pushes a page of this object name.
    [[nodiscard]] bool openFolders(const QStringList &folders, const QString &page) const
    {
        for (const QString &folder : folders) {
            // Read anew for each folder. All levels share one page name, so the name alone would
            // already match before the click takes effect; with a depth of 2 before it, the wait
            // is for 3 and the finished transition.
            const int depth = pageDepth();
            if (!m_app.click(m_app.waitForObject(folder))
                || !m_app.waitUntil(QStringLiteral("%1 === %2 && %3")
                                        .arg(depthExpression(), QString::number(depth + 1), currentPageIs(page)))) {
                qWarning() << "e2e: folder not opened:" << folder;
                return false;
            }
        }
        return true;
    }

    // Presses "Buch lesen" on the story page and waits until the reader shows a chapter.
    // Presses the button that opens a book (a story page's, or a post card's reading sample)
    // and waits for the reader to show a chapter.
    [[nodiscard]] bool openBook(const QString &button = QStringLiteral("readBook")) const
    {
        // The waits go from the outside in: the reader's page, then its view, which gets the
        // longest time, then a chapter title. Callers can therefore compare chapterShown() at
        // once. The `|| {}` makes a view that does not exist yet count as not visible instead of
        // failing and logging a warning in each round.
        return m_app.click(m_app.waitForObject(button))
               && m_app.waitUntil(currentPageIs(QStringLiteral("bookReader")))
               && m_app.waitUntil(QStringLiteral("(%1 || {}).visible === true").arg(objectExpression(QStringLiteral("readingView"))), 30'000)
               && m_app.waitUntil(objectExpression(QStringLiteral("chapterBox")) + QStringLiteral(".displayText !== ''"));
    }

    [[nodiscard]] QString chapterShown() const
    {
        return m_app.evaluate(objectExpression(QStringLiteral("chapterBox")) + QStringLiteral(".displayText")).toString();
    }

    // Gives 0 when the stack cannot be found, since an invalid QVariant converts to that.
    [[nodiscard]] int pageDepth() const { return m_app.evaluate(depthExpression()).toInt(); }

    // Members are destroyed in reverse order: the app goes first, then the site, and the data
    // folder is removed last, when neither uses it any more.
    QTemporaryDir m_data;
    e2e::DemoSite m_site;
    e2e::AppRun m_app;
    QString m_counts;
};

int main(int argc, char *argv[])
{
    // Set before anything can load GStreamer, which reads the ranks when it starts up.
    useNullAudioOutput();
    QGuiApplication app(argc, argv);
    // Decided before the test object exists, so the second process makes no temporary folder of
    // its own and keeps the inherited one.
    if (qEnvironmentVariableIsSet(secondStartVariable))
        return secondStart();
    TestE2eDemo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_demo.moc"
