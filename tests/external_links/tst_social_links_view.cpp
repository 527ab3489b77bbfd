/*
 * Loads the SocialLinks component into a small QML scene and checks its layout, its accessible
 * names and hover texts, and what opening a tile does. Tiles are found by name and driven with
 * mouse and keyboard, and HostLinks stands on the host's side, set to succeed or refuse, and lists
 * the addresses it was asked for. Failures are read from the app state's transient message. The
 * asset reader is set once before the tests, and the tests create the app state ahead of the
 * scene.
 */
#include "assets.h"
#include "build_settings.h"
#include "qml_scene.h"
#include "screens_view.h"
#include "transient_message.h"

#include <QAccessible>
#include <QTest>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Writes the flag into the QML text as a literal. A width of 600 leaves room for two tiles in a
// row: 188 + 12 + 188 = 388.
QByteArray linksPage(bool horizontal)
{
    return QByteArray(R"(
import QtQuick
import Quillfen.Screens

Item {
    SocialLinks {
        objectName: "links"
        x: 24
        y: 24
        width: 600
        horizontal: )")
        + (horizontal ? "true" : "false") + R"(
    }
}
)";
}

} // namespace

class TestSocialLinksView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAssetReader(buildAssetReader()); }

    void arrangement_data()
    {
        QTest::addColumn<bool>("horizontal");
        QTest::addRow("row") << true;
        QTest::addRow("column") << false;
    }

    void arrangement()
    {
        QFETCH(bool, horizontal);
        TestAppState app;
        QmlScene scene(QSize(700, 400));
        QVERIFY2(scene.loadText(linksPage(horizontal)), qPrintable(scene.errors()));
        QQuickItem *youtube = scene.find(QStringLiteral("YouTube"));
        QQuickItem *instagram = scene.find(QStringLiteral("Instagram"));
        QVERIFY(youtube && instagram);
        QCOMPARE(youtube->width(), 188.0);
        // The height follows from the width and is fractional, 188 / 1.73 = 108.67, so both sides
        // are rounded, to 109.
        QCOMPARE(qRound(youtube->height()), qRound(188 / 1.73));
        if (horizontal) {
            QCOMPARE(youtube->y(), instagram->y());
            // One tile width plus the gap: the second tile starts 200 to the right of the first.
            QCOMPARE(instagram->x() - youtube->x(), 188.0 + 12);
        } else {
            QCOMPARE(youtube->x(), instagram->x());
            QCOMPARE(instagram->y() - youtube->y(), youtube->height() + 12);
        }
    }

    void namesForTheUserAndTheScreenReader()
    {
        TestAppState app;
        QmlScene scene(QSize(700, 400));
        QVERIFY2(scene.loadText(linksPage(true)), qPrintable(scene.errors()));
        for (const QString &name : { QStringLiteral("YouTube"), QStringLiteral("Instagram") }) {
            QQuickItem *tile = scene.find(name);
            QVERIFY(tile);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(tile);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::Link);
            // The spoken name carries more than the visible one, for instance "QUILLFEN auf
            // YouTube".
            QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("QUILLFEN auf ") + name);

            // The tile's centre is mapped to scene coordinates, because mouseMove takes a position
            // in the window and not in the tile.
            QTest::mouseMove(
                &scene.window(), tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());
            // The text need not be there at once after the pointer arrives, so the check is
            // repeated until it shows or the time runs out.
            QTRY_VERIFY(showsText(scene.window().contentItem(), name + QStringLiteral(" im Browser öffnen")));
        }
    }

    void keyboardOpensTheFocusedTile()
    {
        TestAppState app;
        HostLinks host(true);
        QmlScene scene(QSize(700, 400));
        QVERIFY2(scene.loadText(linksPage(true)), qPrintable(scene.errors()));
        scene.key(Qt::Key_Tab);
        QVERIFY(scene.find(QStringLiteral("YouTube"))->hasActiveFocus());
        scene.key(Qt::Key_Tab);
        QVERIFY(scene.find(QStringLiteral("Instagram"))->hasActiveFocus());
        // Space acts on the tile that has the focus. The exact list below also shows that passing
        // over YouTube with Tab opened nothing.
        scene.key(Qt::Key_Space);
        QTRY_COMPARE(host.opened(), QStringList { BuildSettings::instagramUrl() });
    }

    void refusedPageIsToldOnlyWhileTheTileIsShown()
    {
        TestAppState app;
        // Belongs to the app state, which outlives both blocks, so a message from the first would
        // still be there in the second.
        TransientMessage &messages = *app.state().messages();
        {
            HostLinks host(false);
            QmlScene scene(QSize(700, 400));
            QVERIFY2(scene.loadText(linksPage(false)), qPrintable(scene.errors()));
            QVERIFY(scene.click(QStringLiteral("YouTube")));
            QTRY_VERIFY(messages.isShown());
            QCOMPARE(messages.text(), QStringLiteral("YouTube konnte nicht geöffnet werden."));
            QCOMPARE(host.opened(), QStringList { BuildSettings::youtubeUrl() });
            QVERIFY(scene.find(QStringLiteral("YouTube"))->isVisible());
            // Clears the message so that the last check of the second block starts from nothing
            // shown.
            messages.dismiss();
        }
        {
            // The delay of 300 ms leaves time to replace the page while the answer is still
            // outstanding.
            HostLinks host(false, 300ms);
            QmlScene scene(QSize(700, 400));
            QVERIFY2(scene.loadText(linksPage(false)), qPrintable(scene.errors()));
            QVERIFY(scene.click(QStringLiteral("Instagram")));
            // The menu gives way to another page before the host answers.
            QVERIFY(scene.loadText("import QtQuick\nItem { }"));
            QTRY_COMPARE(host.opened().size(), 1);
            // Waiting for the answer comes first. Without it the next check would pass simply
            // because the refusal had not arrived yet.
            QTRY_COMPARE(host.answered(), 1);
            QVERIFY(!messages.isShown());
        }
    }
};

// The scenes need a window, items and accessibility, so this test runs with a full GUI
// application.
QTEST_MAIN(TestSocialLinksView)
#include "tst_social_links_view.moc"
