/*
 * Checks that changing a ParagraphText's pixel size lays its text out anew. A QML scene holds two
 * items with the same markup and width: one is resized, the other is left alone as the reference.
 * For each data row the test first shows that both start out equal, then resizes one, reads font
 * sizes and heights back from it, and at last returns it to the starting size.
 */
#include "paragraph_text.h"
#include "qml_scene.h"
#include "reading_settings.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

using testsupport::QmlScene;

namespace {

// Two paragraphs of the same markup in the same column, one at the size under test.
const char *paragraphsQml = R"(
import QtQuick
import Quillfen.Books

Column {
    width: 600
    ParagraphText {
        objectName: "base"
        width: 600
        height: implicitHeight
        html: "<h1>Erstes Kapitel</h1><p>Der Wind strich über die Dünen, und die Möwen riefen über dem Wasser, während am Horizont ein Schiff langsam kleiner wurde.</p>"
    }
    ParagraphText {
        objectName: "sized"
        width: 600
        height: implicitHeight
        html: "<h1>Erstes Kapitel</h1><p>Der Wind strich über die Dünen, und die Möwen riefen über dem Wasser, während am Horizont ein Schiff langsam kleiner wurde.</p>"
    }
}
)";

// QFont reports a pixel size of -1 when none was set, so a block without a size of its own counts
// as having the document's default font. The block index must exist in the document, since the
// walk has no check for its end.
int blockPixelSize(const QTextDocument &document, int block)
{
    QTextBlock found = document.begin();
    for (int i = 0; i < block; ++i)
        found = found.next();
    const QFont font = found.charFormat().font();
    return font.pixelSize() > 0 ? font.pixelSize() : document.defaultFont().pixelSize();
}

} // namespace

class TestReaderTextSize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textSizeRelaysTheParagraphOut_data()
    {
        // 100 per cent is 18 pixels, and results are rounded: 80 gives 14.4 and so 14, 175 gives
        // 31.5 and so 32. The heading is twice the rounded body size, 28 and 64 here.
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("heading");
        QTest::addRow("80 per cent") << 80 << 14 << 28;
        QTest::addRow("130 per cent") << 130 << 23 << 46;
        QTest::addRow("175 per cent") << 175 << 32 << 64;
    }
    void textSizeRelaysTheParagraphOut()
    {
        QFETCH(int, percent);
        QFETCH(int, body);
        QFETCH(int, heading);
        QmlScene scene(QSize(700, 900));
        QQuickItem *root = scene.loadText(paragraphsQml);
        QVERIFY2(root, qPrintable(scene.errors()));
        auto *base = root->findChild<ParagraphText *>(QStringLiteral("base"));
        auto *sized = root->findChild<ParagraphText *>(QStringLiteral("sized"));
        QVERIFY(base && sized);
        QCOMPARE(sized->pixelSize(), readerFontPixelSize);
        const double baseHeight = sized->implicitHeight();
        QCOMPARE(base->implicitHeight(), baseHeight);

        QSignalSpy changed(sized, &ParagraphText::pixelSizeChanged);
        sized->setPixelSize(textPixelSize(percent));
        // Setting the same size a second time must not signal again, hence the count of one for
        // two calls.
        sized->setPixelSize(textPixelSize(percent));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(blockPixelSize(sized->document(), 1), body);
        QCOMPARE(blockPixelSize(sized->document(), 0), heading);
        // Headings keep their size relative to the text.
        // The lines keep the reader's line height at the new size, so the paragraph grows or
        // shrinks with it; the other paragraph is not touched.
        if (percent > 100)
            QVERIFY(sized->implicitHeight() > baseHeight * 1.2);
        else
            QVERIFY(sized->implicitHeight() < baseHeight * 0.95);
        QCOMPARE(base->implicitHeight(), baseHeight);

        // Going back must give exactly the first height, so nothing of the earlier size may linger
        // in the layout; the heading is 2 * 18 = 36 again.
        sized->setPixelSize(readerFontPixelSize);
        QCOMPARE(sized->implicitHeight(), baseHeight);
        QCOMPARE(blockPixelSize(sized->document(), 0), 36);
    }
};

QTEST_MAIN(TestReaderTextSize)
#include "tst_reader_text_size.moc"
