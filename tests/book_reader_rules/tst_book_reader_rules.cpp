#include "epub_fixture.h"
#include "paragraph_model.h"
#include "paragraph_text.h"
#include "reader_position.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<ReadingPosition>)
Q_DECLARE_METATYPE(ReadingPosition)
Q_DECLARE_METATYPE(ReaderStart)
Q_DECLARE_METATYPE(PaintedRange)

namespace {

QString pngDataUri(int width, int height, const char *format = "PNG", const QString &mime = QStringLiteral("image/png"))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    return QStringLiteral("data:%1;base64,").arg(mime)
           + QString::fromLatin1(testsupport::encodedImage(image, format).toBase64());
}

QList<Chapter> chapters(const QList<std::pair<QString, int>> &idsAndCounts)
{
    QList<Chapter> result;
    for (const auto &[id, count] : idsAndCounts) {
        Chapter chapter;
        chapter.id = id;
        chapter.title = id;
        for (int i = 0; i < count; ++i)
            chapter.paragraphs.append(QStringLiteral("<p>%1</p>").arg(i));
        result.append(chapter);
    }
    return result;
}

} // namespace

class TestBookReaderRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clampParagraph_data()
    {
        QTest::addColumn<qint64>("paragraph");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<int>("expected");

        QTest::addRow("inside") << qint64(3) << qsizetype(10) << 3;
        QTest::addRow("last") << qint64(9) << qsizetype(10) << 9;
        QTest::addRow("beyond the end") << qint64(10) << qsizetype(10) << 9;
        QTest::addRow("one-paragraph chapter") << qint64(7) << qsizetype(1) << 0;
        QTest::addRow("negative") << qint64(-4) << qsizetype(10) << 0;
        QTest::addRow("more than int holds") << (qint64(1) << 40) << qsizetype(5) << 4;
        QTest::addRow("empty chapter") << qint64(3) << qsizetype(0) << 0;
    }
    void clampParagraph()
    {
        QFETCH(qint64, paragraph);
        QFETCH(qsizetype, count);
        QFETCH(int, expected);
        QCOMPARE(::clampParagraph(paragraph, count), expected);
    }

    void readerStart_data()
    {
        QTest::addColumn<QList<Chapter>>("book");
        QTest::addColumn<std::optional<ReadingPosition>>("saved");
        QTest::addColumn<QString>("startChapter");
        QTest::addColumn<ReaderStart>("expected");

        const QList<Chapter> book = chapters({{"cover", 1}, {"ch1", 5}, {"ch2", 8}});
        QTest::addRow("no position: the start chapter") << book << std::optional<ReadingPosition>{} << "ch1"
                                                        << ReaderStart{1, 0};
        QTest::addRow("no position, start chapter missing: the first")
            << book << std::optional<ReadingPosition>{} << "ch9" << ReaderStart{0, 0};
        QTest::addRow("saved chapter and paragraph") << book << std::optional<ReadingPosition>({"ch2", 6}) << "ch1"
                                                    << ReaderStart{2, 6};
        QTest::addRow("saved paragraph beyond the end: the last")
            << book << std::optional<ReadingPosition>({"ch2", 40}) << "ch1" << ReaderStart{2, 7};
        QTest::addRow("saved chapter gone: the start chapter's beginning")
            << book << std::optional<ReadingPosition>({"ch7", 3}) << "ch1" << ReaderStart{1, 0};
        QTest::addRow("saved chapter gone, no start chapter: the first")
            << book << std::optional<ReadingPosition>({"ch7", 3}) << "x" << ReaderStart{0, 0};
        const QList<Chapter> twice = chapters({{"a", 2}, {"b", 3}, {"b", 9}});
        QTest::addRow("an id twice: the first of them") << twice << std::optional<ReadingPosition>({"b", 5}) << "a"
                                                        << ReaderStart{1, 2};
    }
    void readerStart()
    {
        QFETCH(QList<Chapter>, book);
        QFETCH(std::optional<ReadingPosition>, saved);
        QFETCH(QString, startChapter);
        QFETCH(ReaderStart, expected);
        const ReaderStart start = ::readerStart(book, saved, startChapter);
        QCOMPARE(start.chapterIndex, expected.chapterIndex);
        QCOMPARE(start.initialParagraph, expected.initialParagraph);
    }

    void positionToSave_data()
    {
        QTest::addColumn<std::optional<int>>("firstShown");
        QTest::addColumn<int>("initialParagraph");
        QTest::addColumn<std::optional<ReadingPosition>>("lastSaved");
        QTest::addColumn<std::optional<ReadingPosition>>("expected");

        QTest::addRow("nothing saved, nothing reported: the start")
            << std::optional<int>{} << 0 << std::optional<ReadingPosition>{}
            << std::optional<ReadingPosition>({"ch2", 0});
        QTest::addRow("nothing reported yet, opened at the saved place")
            << std::optional<int>{} << 6 << std::optional<ReadingPosition>({"ch2", 6})
            << std::optional<ReadingPosition>{};
        QTest::addRow("scrolled on") << std::optional<int>(8) << 6 << std::optional<ReadingPosition>({"ch2", 6})
                                     << std::optional<ReadingPosition>({"ch2", 8});
        QTest::addRow("scrolled back to the saved place")
            << std::optional<int>(6) << 6 << std::optional<ReadingPosition>({"ch2", 6})
            << std::optional<ReadingPosition>{};
        QTest::addRow("same paragraph, other chapter saved")
            << std::optional<int>(6) << 0 << std::optional<ReadingPosition>({"ch1", 6})
            << std::optional<ReadingPosition>({"ch2", 6});
    }
    void positionToSave()
    {
        QFETCH(std::optional<int>, firstShown);
        QFETCH(int, initialParagraph);
        QFETCH(std::optional<ReadingPosition>, lastSaved);
        QFETCH(std::optional<ReadingPosition>, expected);
        QCOMPARE(::positionToSave(shownPosition(QStringLiteral("ch2"), firstShown, initialParagraph), lastSaved), expected);
    }

    void paintedRange_data()
    {
        QTest::addColumn<double>("documentHeight");
        QTest::addColumn<double>("visibleTop");
        QTest::addColumn<double>("visibleBottom");
        QTest::addColumn<PaintedRange>("current");
        QTest::addColumn<PaintedRange>("expected");

        QTest::addRow("short: whole") << 300.0 << -200.0 << 400.0 << PaintedRange{} << PaintedRange{0, 300};
        QTest::addRow("short, out of view: still whole") << 300.0 << 900.0 << 1500.0 << PaintedRange{}
                                                          << PaintedRange{0, 300};
        QTest::addRow("tall, top in view") << 20000.0 << -100.0 << 600.0 << PaintedRange{} << PaintedRange{0, 1112};
        QTest::addRow("tall, middle") << 20000.0 << 5000.0 << 5700.0 << PaintedRange{} << PaintedRange{4488, 6212};
        QTest::addRow("tall, still inside what is painted") << 20000.0 << 5100.0 << 5800.0
                                                            << PaintedRange{4488, 6212} << PaintedRange{4488, 6212};
        QTest::addRow("tall, moved out of what is painted")
            << 20000.0 << 5600.0 << 6300.0 << PaintedRange{4488, 6212} << PaintedRange{5088, 6812};
        QTest::addRow("tall, the end") << 20000.0 << 19500.0 << 20200.0 << PaintedRange{} << PaintedRange{18988, 20000};
    }
    void paintedRange()
    {
        QFETCH(double, documentHeight);
        QFETCH(double, visibleTop);
        QFETCH(double, visibleBottom);
        QFETCH(PaintedRange, current);
        QFETCH(PaintedRange, expected);
        const PaintedRange range = ::paintedRange(documentHeight, visibleTop, visibleBottom, current);
        QCOMPARE(range.top, expected.top);
        QCOMPARE(range.bottom, expected.bottom);
    }

    void fittedPictureSize_data()
    {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<double>("column");
        QTest::addColumn<QSizeF>("expected");

        QTest::addRow("narrower stays") << QSizeF(400, 300) << 700.0 << QSizeF(400, 300);
        QTest::addRow("exactly the column") << QSizeF(700, 300) << 700.0 << QSizeF(700, 300);
        QTest::addRow("wider is scaled down") << QSizeF(1400, 600) << 700.0 << QSizeF(700, 300);
        QTest::addRow("no column yet") << QSizeF(1400, 600) << 0.0 << QSizeF(1400, 600);
    }
    void fittedPictureSize()
    {
        QFETCH(QSizeF, natural);
        QFETCH(double, column);
        QFETCH(QSizeF, expected);
        QCOMPARE(::fittedPictureSize(natural, column), expected);
    }

    void dataUriImage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QSize>("expected"); // empty: refused

        QTest::addRow("png") << pngDataUri(40, 20) << QSize(40, 20);
        QTest::addRow("jpeg") << pngDataUri(16, 8, "JPEG", QStringLiteral("image/jpeg")) << QSize(16, 8);
        QTest::addRow("scheme and type in capitals") << QString(pngDataUri(12, 6)).replace(0, 14, "DATA:IMAGE/PNG")
                                                     << QSize(12, 6);
        QTest::addRow("web address") << QStringLiteral("http://127.0.0.1:9/pic.png") << QSize();
        QTest::addRow("file") << QStringLiteral("file:///etc/hostname") << QSize();
        QTest::addRow("relative path") << QStringLiteral("images/pic.png") << QSize();
        QTest::addRow("resource") << QStringLiteral("qrc:/qt-project.org/styles/commonstyle/images/file-16.png")
                                  << QSize();
        QTest::addRow("svg type") << QStringLiteral("data:image/svg+xml;base64,PHN2Zy8+") << QSize();
        QTest::addRow("not base64") << QStringLiteral("data:image/png,%89PNG") << QSize();
        QTest::addRow("broken base64") << QStringLiteral("data:image/png;base64,@@@@") << QSize();
        QTest::addRow("png bytes declared as text") << QString(pngDataUri(4, 4)).replace("image/png", "text/plain")
                                                    << QSize();
    }
    void dataUriImage()
    {
        QFETCH(QString, address);
        QFETCH(QSize, expected);
        const QImage image = ReaderTextDocument::dataUriImage(QUrl(address));
        QCOMPARE(image.isNull(), expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(image.size(), expected);

        // Asked through the document, a refused picture is an empty one, never nothing, so
        // that neither a file of that name nor an application-wide provider is tried.
        ReaderTextDocument document;
        const QVariant answer = document.resource(QTextDocument::ImageResource, QUrl(address));
        QCOMPARE(answer.metaType(), QMetaType::fromType<QImage>());
        QCOMPARE(qvariant_cast<QImage>(answer).size(), expected.isEmpty() ? QSize(1, 1) : expected);
    }

    void documentAsksNoOneElse()
    {
        int asked = 0;
        QTextDocument::setDefaultResourceProvider([&asked](const QUrl &) {
            ++asked;
            return QVariant(QImage(5, 5, QImage::Format_RGB32));
        });
        ReaderTextDocument document;
        document.setHtml(QStringLiteral("<p style=\"background-image: url(http://127.0.0.1:9/a.png)\">a</p>"
                                        "<table background=\"http://127.0.0.1:9/b.png\"><tr><td>b</td></tr></table>"
                                        "<img src=\"pic.png\"><link rel=\"stylesheet\" href=\"s.css\">"));
        document.setTextWidth(300);
        (void)document.size();
        (void)document.resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("s.css")));
        (void)document.resource(QTextDocument::UserResource, QUrl(QStringLiteral("http://127.0.0.1:9/x")));
        QTextDocument::setDefaultResourceProvider({});
        QCOMPARE(asked, 0);
    }

    void paragraphLayout()
    {
        // A picture twice the column's width comes down to the column; the base style and the
        // line height apply to every block; the book's own colours give way to the reader's.
        ParagraphText paragraph;
        paragraph.setWidth(300);
        paragraph.setHtml(QStringLiteral("<div><h1 style=\"color:#000000\">Titel</h1><p>Erster Absatz</p>"
                                         "<p><img src=\"%1\" alt=\"Bild\"></p>"
                                         "<p><img src=\"http://127.0.0.1:9/x.png\" width=\"400\" height=\"400\"></p></div>")
                              .arg(pngDataUri(600, 200)));
        const QTextDocument &document = paragraph.document();
        QCOMPARE(document.textWidth(), 300.0);
        QCOMPARE(document.defaultFont().pixelSize(), readerFontPixelSize);
        QList<QSizeF> pictures;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            QCOMPARE(block.blockFormat().lineHeight() + QFontMetricsF(document.defaultFont()).lineSpacing(),
                     readerLineHeight * readerFontPixelSize);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                QVERIFY2(!format.hasProperty(QTextFormat::ForegroundBrush), qPrintable(it.fragment().text()));
                if (format.isImageFormat())
                    pictures.append({format.toImageFormat().width(), format.toImageFormat().height()});
            }
        }
        QCOMPARE(pictures, (QList<QSizeF>{{300, 100}, {1, 1}}));
        QCOMPARE(paragraph.implicitHeight(), std::ceil(document.size().height()));
        QVERIFY(paragraph.implicitHeight() > 100);

        // A narrower column lays the paragraph out again.
        const double wide = paragraph.implicitHeight();
        paragraph.setWidth(150);
        QCOMPARE(document.textWidth(), 150.0);
        QVERIFY(paragraph.implicitHeight() < wide);
    }

    void readableText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        QTest::addRow("paragraph") << "<p>Es war  einmal\n ein <b>Fuchs</b>.</p>" << "Es war einmal ein Fuchs.";
        QTest::addRow("entities") << "<p>Tom &amp; Jerry &#8211; gut</p>" << "Tom & Jerry – gut";
        QTest::addRow("blocks in a wrapper") << "<div><h1>Eins</h1><p>Zwei</p><p>Drei<br>Vier</p></div>"
                                             << "Eins\nZwei\nDrei\nVier";
        QTest::addRow("picture alone") << "<img src=\"data:image/png;base64,AA==\" alt=\"Buchillustration\">"
                                       << "Buchillustration";
        QTest::addRow("picture in text") << "<p>Vor <img alt=\"Karte\"> nach</p>" << "Vor Karte nach";
        QTest::addRow("list") << "<ul><li>a</li><li>b</li></ul>" << "a\nb";
        QTest::addRow("no text") << "<p>  </p>" << "";
    }
    void readableText()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(::readableText(html), expected);
    }

    void paragraphModel()
    {
        ParagraphModel model;
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        model.setParagraphs({QStringLiteral("<h1>Kapitel</h1>"), QStringLiteral("<p>Text &amp; mehr</p>")});
        QCOMPARE(resets, 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1), ParagraphModel::htmlRole).toString(), QStringLiteral("<p>Text &amp; mehr</p>"));
        QCOMPARE(model.data(model.index(1), ParagraphModel::plainTextRole).toString(), QStringLiteral("Text & mehr"));
        QCOMPARE(model.roleNames().value(ParagraphModel::plainTextRole), QByteArray("plainText"));
        QVERIFY(!model.data(model.index(2), ParagraphModel::htmlRole).isValid());
    }
};

QTEST_MAIN(TestBookReaderRules)
#include "tst_book_reader_rules.moc"
