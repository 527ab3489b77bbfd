#include "qml_scene.h"
#include "screens_view.h"
#include "assets.h"
#include "story.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace testsupport;

namespace {

const QByteArray imagePage = R"(
import QtQuick
import Quillfen.Screens

Item {
    property var story
    StoryImage {
        objectName: "image"
        x: 20
        y: 20
        width: 480
        story: parent.story
        cornerColor: "#FF00FF"
    }
}
)";

QByteArray pngPicture()
{
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0xD7, 0x86, 0x78));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

Story pictured(const QString &imageAsset, std::optional<QUrl> imageUrl)
{
    Story story;
    story.title = QStringLiteral("Bild");
    story.slug = QStringLiteral("bild");
    story.imageAsset = imageAsset;
    story.imageDescription = QStringLiteral("Ein Leuchtturm im Regen");
    story.imageUrl = std::move(imageUrl);
    return story;
}

} // namespace

class TestStoryShelfView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        FakeSite::trustTestCaOnly();
        setAssetReader(buildAssetReader());
        QVERIFY(m_site.start());
        m_site.serve("/bild.png", FakeResponse::ok(pngPicture(), "image/png"));
        m_site.serve("/fehlt.png", FakeResponse::withStatus(404));
    }

    void pictureOrItsFallback_data()
    {
        QTest::addColumn<QString>("imageAsset");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("shown");
        QTest::addRow("network picture") << "" << "/bild.png" << false << "";
        QTest::addRow("failing picture: the book's own") << "laterne-im-nebelwald.png" << "/fehlt.png" << true
                                                         << "image://asset/assets/images/laterne-im-nebelwald.png";
        QTest::addRow("failing picture: the section's") << "" << "/fehlt.png" << true
                                                        << "image://asset/assets/menu/jugend-geschichten.webp";
        QTest::addRow("no network picture") << "mira-und-der-sternenkompass.webp" << "" << true
                                            << "image://asset/assets/images/mira-und-der-sternenkompass.webp";
    }

    void pictureOrItsFallback()
    {
        QFETCH(QString, imageAsset);
        QFETCH(QString, path);
        QFETCH(bool, fallback);
        QFETCH(QString, shown);
        TestAppState app;
        QmlScene scene(QSize(540, 320));
        const std::optional<QUrl> address = path.isEmpty() ? std::nullopt : std::optional<QUrl>(m_site.url(path));
        QQuickItem *root = scene.loadText(imagePage, {{QStringLiteral("story"), QVariant::fromValue(pictured(imageAsset, address))}});
        QVERIFY2(root, qPrintable(scene.errors()));
        QQuickItem *image = scene.find(QStringLiteral("image"));
        QQuickItem *picture = scene.find(QStringLiteral("storyPicture"));
        QVERIFY(image && picture);
        // The 16:9 box stands while the picture loads.
        QCOMPARE(image->height(), 270.0);
        QTRY_COMPARE(picture->property("status").toInt(), 1);
        QCOMPARE(image->property("showsFallback").toBool(), fallback);
        if (fallback)
            QCOMPARE(picture->property("failed").toBool() || path.isEmpty(), true);
        const QUrl source = picture->property("failed").toBool() ? picture->property("fallback").toUrl()
                                                                 : picture->property("source").toUrl();
        QCOMPARE(source.toString(), shown.isEmpty() ? m_site.url(path).toString() : shown);

        // Something is drawn in the box: not the page's plain background in its middle.
        QVERIFY(scene.waitForFrames(2));
        const QImage frame = scene.window().grabWindow();
        QVERIFY(frame.pixelColor(260, 155) != QColor(0x11, 0x15, 0x1C));
        if (!fallback)
            QCOMPARE(frame.pixelColor(260, 155).rgb(), QColor(0xD7, 0x86, 0x78).rgb());
        // The corners are rounded: the very corner shows the surface around the picture.
        QCOMPARE(frame.pixelColor(20, 20).rgb(), QColor(0xFF, 0x00, 0xFF).rgb());
        QCOMPARE(frame.pixelColor(499, 289).rgb(), QColor(0xFF, 0x00, 0xFF).rgb());
        QVERIFY(frame.pixelColor(30, 30).rgb() != QColor(0xFF, 0x00, 0xFF).rgb());
    }

private:
    FakeSite m_site{FakeSite::Transport::tls};
};

QTEST_MAIN(TestStoryShelfView)
#include "tst_story_shelf_view.moc"
