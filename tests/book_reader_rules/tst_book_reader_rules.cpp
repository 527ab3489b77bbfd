/*
 * Exercises the reader's rules: where a book opens and which position is saved, which part of a
 * tall text is painted, which pictures are accepted, what is read aloud, and how long paragraphs
 * are cut up. The small rules are plain functions checked against data tables. The later tests
 * follow markup from paragraphPieces() and splitParagraphs() into ParagraphModel rows and
 * ParagraphText layouts. The helpers at the top build pictures, markup and chapters in memory. The
 * test object holds no state between slots, so their order doesn't matter, as long as a slot that
 * changes a process-wide setting puts it back.
 */
#include "epub_fixture.h"
#include "html_document.h"
#include "paragraph_model.h"
#include "paragraph_pieces.h"
#include "paragraph_text.h"
#include "reader_position.h"
#include "text_compare.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

// The data tables keep these types as columns and fetch them back by name, which goes through Qt's
// metatype system. The macro has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<ReadingPosition>)
Q_DECLARE_METATYPE(ReadingPosition)
Q_DECLARE_METATYPE(ReaderStart)
Q_DECLARE_METATYPE(PaintedRange)

namespace {

// Format and MIME type are given separately, so the declared type has to be changed along with the
// encoding: a JPEG picture needs both "JPEG" and "image/jpeg".
QString pngDataUri(int width, int height, const char *format = "PNG", const QString &mime = QStringLiteral("image/png"))
{
    // The picture has no alpha channel, so the same pixels can be written as JPEG as well as PNG.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    return QStringLiteral("data:%1;base64,").arg(mime)
        + QString::fromLatin1(testsupport::encodedImage(image, format).toBase64());
}

// The markup as the HTML parser and serializer of the chapter conversion give it back.
QString serialized(const QString &html)
{
    // Joins the nodes below the root and leaves out the root itself, so several top-level elements
    // come back side by side without a wrapper around them.
    const html::Document document = html::parseFragment(html);
    QString markup;
    for (const html::Node *node = document.root()->firstChild(); node; node = node->nextSibling())
        markup += node->outerHtml();
    return markup;
}

// Markup of random text, formatting, blocks, line breaks and pictures, nested at random.
QString randomMarkup(QRandomGenerator &random)
{
    // An entry may carry attributes, as the link does; the part before the first space is the tag
    // name.
    static const QStringList inlines { "b", "i", "em", "span", "a href=\"#x\"", "sup" };
    static const QStringList blocks { "p", "div", "li", "h2", "blockquote" };
    // Chosen to be awkward for a cut at a plain offset: character references, a surrogate pair, a
    // letter with a combining mark, a run of 20 letters without a space, and lone or no-break
    // spaces.
    static const QStringList texts { "Wort ", "Satz. ", "&amp; ", "&lt;x&gt; ", "ä ", "😀", "e\u0301",
        "xxxxxxxxxxxxxxxxxxxx", " ", "&nbsp;", "\"q\" " };
    QString html = QStringLiteral("<div>");
    // The names of the elements still open, innermost last. Closing from the end keeps the tags
    // balanced, whatever order the random steps come in.
    QStringList open;
    // Between 20 and 219 steps.
    for (int i = 20 + int(random.bounded(200)); i > 0; --i) {
        // Of ten equally likely kinds, 0 to 3 add text, 4 opens an inline element, 5 a block, 6
        // and 7 close the innermost element, 8 adds a line break or picture, and 9 a rule. With
        // nothing open, 6 and 7 fall through to the line break or picture.
        const int kind = int(random.bounded(10));
        if (kind < 4) {
            html += texts[random.bounded(texts.size())];
        } else if (kind < 6) {
            const QString tag
                = kind == 4 ? inlines[random.bounded(inlines.size())] : blocks[random.bounded(blocks.size())];
            html += u'<' + tag + u'>';
            // An end tag takes no attributes, so a link is remembered as plain "a".
            open.append(tag.section(u' ', 0, 0));
        } else if (kind < 8 && !open.isEmpty()) {
            html += QStringLiteral("</") + open.takeLast() + u'>';
        } else if (kind < 9) {
            html += random.bounded(2) ? QStringLiteral("<br>")
                                      : QStringLiteral("<img src=\"data:image/png;base64,AAAA\" alt=\"B &amp; C\">");
        } else {
            html += QStringLiteral("<hr>");
        }
    }
    // Closes what the random steps left open, before the outer div is closed.
    while (!open.isEmpty())
        html += QStringLiteral("</") + open.takeLast() + u'>';
    return html + QStringLiteral("</div>");
}

// The pictures a paragraph's document shows, at the size shown.
QList<QSizeF> picturesShown(const QTextDocument &document)
{
    // The sizes come from the character formats in document order, so they are the sizes used for
    // layout and not those of the decoded pictures.
    QList<QSizeF> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                pictures.append({ format.toImageFormat().width(), format.toImageFormat().height() });
        }
    }
    return pictures;
}

// Sentences are numbered to tell them apart, and each ends in a space. One with a single-digit
// number has 28 characters, so 40 of them come to 10 * 28 + 30 * 29 = 1150.
QString sentences(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("Satz %1 geht über die Dünen. ").arg(i);
    return text;
}

// The id doubles as the title, and the paragraphs hold their own index: { "ch1", 2 } becomes a
// chapter with "<p>0</p>" and "<p>1</p>".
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

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds, and
// slots without such a partner once. A column's name and type in QFETCH must match those given to
// addColumn.
class TestBookReaderRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Saved paragraph numbers are wider than the result, so the table goes past both ends of a
    // chapter and past the range of int.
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
        // The limit has to be applied before narrowing to int: 2 to the power of 40 cut down to 32
        // bits would be 0, not the last paragraph, 4.
        QTest::addRow("more than int holds") << (qint64(1) << 40) << qsizetype(5) << 4;
        // A chapter without paragraphs has no last one to fall back on; the answer is 0 and not
        // -1.
        QTest::addRow("empty chapter") << qint64(3) << qsizetype(0) << 0;
    }
    void clampParagraph()
    {
        QFETCH(qint64, paragraph);
        QFETCH(qsizetype, count);
        QFETCH(int, expected);
        // The leading :: is needed because the slot has the same name as the function under test
        // and would hide it. The other slots named after a function do the same.
        QCOMPARE(::clampParagraph(paragraph, count), expected);
    }

    // The saved chapter comes first, then the start chapter, then chapter 0. A saved paragraph
    // counts only together with its own chapter: once that is gone, reading starts at paragraph 0.
    void readerStart_data()
    {
        QTest::addColumn<QList<Chapter>>("book");
        QTest::addColumn<std::optional<ReadingPosition>>("saved");
        QTest::addColumn<QString>("startChapter");
        QTest::addColumn<ReaderStart>("expected");

        const QList<Chapter> book = chapters({ { "cover", 1 }, { "ch1", 5 }, { "ch2", 8 } });
        // A plain string literal streamed into a row is stored as a QString, which is why it fits
        // the startChapter column.
        QTest::addRow("no position: the start chapter")
            << book << std::optional<ReadingPosition> {} << "ch1" << ReaderStart { 1, 0 };
        QTest::addRow("no position, start chapter missing: the first")
            << book << std::optional<ReadingPosition> {} << "ch9" << ReaderStart { 0, 0 };
        QTest::addRow("saved chapter and paragraph")
            << book << std::optional<ReadingPosition>({ "ch2", 6 }) << "ch1" << ReaderStart { 2, 6 };
        // "ch2" has 8 paragraphs, so the saved 40 comes down to index 7.
        QTest::addRow("saved paragraph beyond the end: the last")
            << book << std::optional<ReadingPosition>({ "ch2", 40 }) << "ch1" << ReaderStart { 2, 7 };
        QTest::addRow("saved chapter gone: the start chapter's beginning")
            << book << std::optional<ReadingPosition>({ "ch7", 3 }) << "ch1" << ReaderStart { 1, 0 };
        QTest::addRow("saved chapter gone, no start chapter: the first")
            << book << std::optional<ReadingPosition>({ "ch7", 3 }) << "x" << ReaderStart { 0, 0 };
        // The first "b" has 3 paragraphs, so the saved 5 is clamped to 2 within chapter 1. Picking
        // the second "b" would give chapter 2, paragraph 5 instead.
        const QList<Chapter> twice = chapters({ { "a", 2 }, { "b", 3 }, { "b", 9 } });
        QTest::addRow("an id twice: the first of them")
            << twice << std::optional<ReadingPosition>({ "b", 5 }) << "a" << ReaderStart { 1, 2 };
    }
    void readerStart()
    {
        QFETCH(QList<Chapter>, book);
        QFETCH(std::optional<ReadingPosition>, saved);
        QFETCH(QString, startChapter);
        QFETCH(ReaderStart, expected);
        const ReaderStart start = ::readerStart(book, saved, startChapter);
        // Compared field by field, so a failure shows whether the chapter or the paragraph is
        // wrong.
        QCOMPARE(start.chapterIndex, expected.chapterIndex);
        QCOMPARE(start.initialParagraph, expected.initialParagraph);
    }

    // An empty expected value means there is nothing to write, because the place shown is the one
    // already saved. The chapter shown is "ch2" in all rows.
    void positionToSave_data()
    {
        QTest::addColumn<std::optional<int>>("firstShown");
        QTest::addColumn<int>("initialParagraph");
        QTest::addColumn<std::optional<ReadingPosition>>("lastSaved");
        QTest::addColumn<std::optional<ReadingPosition>>("expected");

        QTest::addRow("nothing saved, nothing reported: the start")
            << std::optional<int> {} << 0 << std::optional<ReadingPosition> {}
            << std::optional<ReadingPosition>({ "ch2", 0 });
        // Until the view reports a first visible paragraph, the one the chapter was opened at
        // stands in for it. Here that is 6, the saved place, so nothing is written.
        QTest::addRow("nothing reported yet, opened at the saved place")
            << std::optional<int> {} << 6 << std::optional<ReadingPosition>({ "ch2", 6 })
            << std::optional<ReadingPosition> {};
        QTest::addRow("scrolled on") << std::optional<int>(8) << 6 << std::optional<ReadingPosition>({ "ch2", 6 })
                                     << std::optional<ReadingPosition>({ "ch2", 8 });
        QTest::addRow("scrolled back to the saved place")
            << std::optional<int>(6) << 6 << std::optional<ReadingPosition>({ "ch2", 6 })
            << std::optional<ReadingPosition> {};
        // The paragraph number alone doesn't decide: 6 in "ch1" and 6 in "ch2" are different
        // places, and the new one must be saved.
        QTest::addRow("same paragraph, other chapter saved")
            << std::optional<int>(6) << 0 << std::optional<ReadingPosition>({ "ch1", 6 })
            << std::optional<ReadingPosition>({ "ch2", 6 });
    }
    void positionToSave()
    {
        QFETCH(std::optional<int>, firstShown);
        QFETCH(int, initialParagraph);
        QFETCH(std::optional<ReadingPosition>, lastSaved);
        QFETCH(std::optional<ReadingPosition>, expected);
        // Runs both steps together: shownPosition() picks the reported or the initial paragraph,
        // and positionToSave() compares the result with what was saved last.
        QCOMPARE(
            ::positionToSave(shownPosition(QStringLiteral("ch2"), firstShown, initialParagraph), lastSaved), expected);
    }

    // For a tall document the range is the visible part plus 512 on either side, cut off at the
    // document's edges. A view from 5000 to 5700 gives 4488 to 6212; one from -100 to 600 gives 0
    // to 1112.
    void paintedRange_data()
    {
        QTest::addColumn<double>("documentHeight");
        QTest::addColumn<double>("visibleTop");
        QTest::addColumn<double>("visibleBottom");
        QTest::addColumn<PaintedRange>("current");
        QTest::addColumn<PaintedRange>("expected");

        QTest::addRow("short: whole") << 300.0 << -200.0 << 400.0 << PaintedRange {} << PaintedRange { 0, 300 };
        QTest::addRow("short, out of view: still whole")
            << 300.0 << 900.0 << 1500.0 << PaintedRange {} << PaintedRange { 0, 300 };
        QTest::addRow("tall, top in view") << 20000.0 << -100.0 << 600.0 << PaintedRange {} << PaintedRange { 0, 1112 };
        QTest::addRow("tall, middle") << 20000.0 << 5000.0 << 5700.0 << PaintedRange {} << PaintedRange { 4488, 6212 };
        // A range that still covers the view is kept, so small scrolls don't change it: 5100 to
        // 5800 lies within 4488 to 6212. Computed afresh, it would be 4588 to 6312.
        QTest::addRow("tall, still inside what is painted")
            << 20000.0 << 5100.0 << 5800.0 << PaintedRange { 4488, 6212 } << PaintedRange { 4488, 6212 };
        // The lower edge, 6300, has passed the painted 6212, so the range is worked out again
        // around the new view: 5600 - 512 = 5088 and 6300 + 512 = 6812.
        QTest::addRow("tall, moved out of what is painted")
            << 20000.0 << 5600.0 << 6300.0 << PaintedRange { 4488, 6212 } << PaintedRange { 5088, 6812 };
        // Below the view 20200 + 512 would run past the document, so the range ends at 20000.
        QTest::addRow("tall, the end") << 20000.0 << 19500.0 << 20200.0 << PaintedRange {}
                                       << PaintedRange { 18988, 20000 };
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
        // Both sides shrink by the same factor: 700 / 1400 = 0.5, so a height of 600 becomes 300.
        QTest::addRow("wider is scaled down") << QSizeF(1400, 600) << 700.0 << QSizeF(700, 300);
        // Before the column has a width, the natural size is kept; scaling to 0 would make the
        // picture vanish.
        QTest::addRow("no column yet") << QSizeF(1400, 600) << 0.0 << QSizeF(1400, 600);
    }
    void fittedPictureSize()
    {
        QFETCH(QSizeF, natural);
        QFETCH(double, column);
        QFETCH(QSizeF, expected);
        QCOMPARE(::fittedPictureSize(natural, column), expected);
    }

    // Pictures are accepted from base64 data URIs of a raster type. The refused rows differ in
    // scheme, type, encoding or content, so the checks are exercised separately.
    void dataUriImage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QSize>("expected"); // empty: refused

        QTest::addRow("png") << pngDataUri(40, 20) << QSize(40, 20);
        QTest::addRow("jpeg") << pngDataUri(16, 8, "JPEG", QStringLiteral("image/jpeg")) << QSize(16, 8);
        // The first 14 characters are exactly "data:image/png". Changing just those leaves the
        // base64 part alone, where upper and lower case mean different bytes.
        QTest::addRow("scheme and type in capitals")
            << QString(pngDataUri(12, 6)).replace(0, 14, "DATA:IMAGE/PNG") << QSize(12, 6);
        QTest::addRow("web address") << QStringLiteral("http://127.0.0.1:9/pic.png") << QSize();
        QTest::addRow("file") << QStringLiteral("file:///etc/hostname") << QSize();
        QTest::addRow("relative path") << QStringLiteral("images/pic.png") << QSize();
        QTest::addRow("resource") << QStringLiteral("qrc:/qt-project.org/styles/commonstyle/images/file-16.png")
                                  << QSize();
        QTest::addRow("svg type") << QStringLiteral("data:image/svg+xml;base64,PHN2Zy8+") << QSize();
        QTest::addRow("not base64") << QStringLiteral("data:image/png,%89PNG") << QSize();
        QTest::addRow("broken base64") << QStringLiteral("data:image/png;base64,@@@@") << QSize();
        // The bytes are a valid PNG, so it is the declared type that has to cause the refusal.
        QTest::addRow("png bytes declared as text")
            << QString(pngDataUri(4, 4)).replace("image/png", "text/plain") << QSize();
    }
    void dataUriImage()
    {
        QFETCH(QString, address);
        QFETCH(QSize, expected);
        const QImage image = ReaderTextDocument::dataUriImage(QUrl(address));
        // A default QSize is -1 by -1, which counts as empty, so the refused rows expect a null
        // image.
        QCOMPARE(image.isNull(), expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(image.size(), expected);

        // Asked through the document, a refused picture is an empty one, never nothing, so
        // that neither a file of that name nor an application-wide provider is tried.
        ReaderTextDocument document;
        // The same address again, now by the route the layout takes when it needs a picture.
        const QVariant answer = document.resource(QTextDocument::ImageResource, QUrl(address));
        QCOMPARE(answer.metaType(), QMetaType::fromType<QImage>());
        QCOMPARE(qvariant_cast<QImage>(answer).size(), expected.isEmpty() ? QSize(1, 1) : expected);
    }

    void documentAsksNoOneElse()
    {
        // Counts the calls to the application-wide provider. It would answer with a usable image,
        // so a request that got through would succeed unnoticed without this count.
        int asked = 0;
        QTextDocument::setDefaultResourceProvider([&asked](const QUrl &) {
            ++asked;
            return QVariant(QImage(5, 5, QImage::Format_RGB32));
        });
        ReaderTextDocument document;
        // The markup asks for resources in several ways: a style's background image, a table's
        // background, a picture with a relative path and a linked style sheet.
        document.setHtml(QStringLiteral("<p style=\"background-image: url(http://127.0.0.1:9/a.png)\">a</p>"
                                        "<table background=\"http://127.0.0.1:9/b.png\"><tr><td>b</td></tr></table>"
                                        "<img src=\"pic.png\"><link rel=\"stylesheet\" href=\"s.css\">"));
        // Pictures are looked up while the text is laid out, so the layout is forced by asking for
        // the size. The two calls after it request other kinds of resource directly.
        document.setTextWidth(300);
        (void)document.size();
        (void)document.resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("s.css")));
        (void)document.resource(QTextDocument::UserResource, QUrl(QStringLiteral("http://127.0.0.1:9/x")));
        // The provider is static and holds a reference to the local counter. It has to go before
        // the comparison, because a failing QCOMPARE returns at once and would leave it installed
        // for the tests that follow.
        QTextDocument::setDefaultResourceProvider({});
        QCOMPARE(asked, 0);
    }

    void paragraphLayout()
    {
        // A picture twice the column's width comes down to the column; the base style and the
        // line height apply to every block; the book's own colours give way to the reader's.
        ParagraphText paragraph;
        // The width is set before the markup, so the first layout already has a column to fit the
        // pictures to.
        paragraph.setWidth(300);
        paragraph.setHtml(
            QStringLiteral("<div><h1 style=\"color:#000000\">Titel</h1><p>Erster Absatz</p>"
                           "<p><img src=\"%1\" alt=\"Bild\"></p>"
                           "<p><img src=\"http://127.0.0.1:9/x.png\" width=\"400\" height=\"400\"></p></div>")
                .arg(pngDataUri(600, 200)));
        // A reference and not a copy: the checks after the second setWidth() read the same
        // document in its new layout.
        const QTextDocument &document = paragraph.document();
        QCOMPARE(document.textWidth(), 300.0);
        QCOMPARE(document.defaultFont().pixelSize(), readerFontPixelSize);
        QList<QSizeF> pictures;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
            // With LineDistanceHeight the block stores the extra distance between lines, not the
            // whole line height. The font's own spacing plus that distance must come to the
            // reader's line height times the font size.
            QCOMPARE(block.blockFormat().lineHeight() + QFontMetricsF(document.defaultFont()).lineSpacing(),
                readerLineHeight * readerFontPixelSize);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // A colour left in the format would win over the reader's own, so the heading's
                // black must be gone from the fragments and not just replaced.
                QVERIFY2(!format.hasProperty(QTextFormat::ForegroundBrush), qPrintable(it.fragment().text()));
                if (format.isImageFormat())
                    pictures.append({ format.toImageFormat().width(), format.toImageFormat().height() });
            }
        }
        // 600 by 200 in a column of 300 becomes 300 by 100. The refused web picture takes 1 by 1,
        // although its attributes ask for 400 by 400.
        QCOMPARE(pictures, (QList<QSizeF> { { 300, 100 }, { 1, 1 } }));
        // Rounded up to whole pixels, so the last line isn't cut off by a fraction.
        QCOMPARE(paragraph.implicitHeight(), std::ceil(document.size().height()));
        QVERIFY(paragraph.implicitHeight() > 100);

        // A narrower column lays the paragraph out again.
        const double wide = paragraph.implicitHeight();
        // At 150 the picture is 50 high instead of 100, which saves more height than these short
        // texts could add by wrapping.
        paragraph.setWidth(150);
        QCOMPARE(document.textWidth(), 150.0);
        QVERIFY(paragraph.implicitHeight() < wide);
    }

    // Both readableText() and readableTextOfMarkup() are held to these rows. Runs of white space
    // become one space, blocks and line breaks start a new line, and a picture is read as its
    // alternative text.
    void readableText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");

        QTest::addRow("paragraph") << "<p>Es war  einmal\n ein <b>Fuchs</b>.</p>"
                                   << "Es war einmal ein Fuchs.";
        QTest::addRow("entities") << "<p>Tom &amp; Jerry &#8211; gut</p>"
                                  << "Tom & Jerry – gut";
        QTest::addRow("blocks in a wrapper") << "<div><h1>Eins</h1><p>Zwei</p><p>Drei<br>Vier</p></div>"
                                             << "Eins\nZwei\nDrei\nVier";
        QTest::addRow("picture alone") << "<img src=\"data:image/png;base64,AA==\" alt=\"Buchillustration\">"
                                       << "Buchillustration";
        QTest::addRow("picture in text") << "<p>Vor <img alt=\"Karte\"> nach</p>"
                                         << "Vor Karte nach";
        QTest::addRow("list") << "<ul><li>a</li><li>b</li></ul>"
                              << "a\nb";
        QTest::addRow("no text") << "<p>  </p>"
                                 << "";
        // No-break spaces are folded like ordinary ones, so two of them give a single plain space.
        QTest::addRow("no-break spaces") << "<p>a&nbsp;&nbsp;b</p>"
                                         << "a b";
        QTest::addRow("references in the alternative text")
            << "<p><img src=\"data:image/png;base64,AA==\" alt=\"Tom &amp; &quot;Jerry&quot;\"></p>"
            << "Tom & \"Jerry\"";
        // Blocks without text, and the rule, leave no blank lines: six elements in the wrapper
        // come down to two lines.
        QTest::addRow("empty blocks between") << "<div><p>a</p><p></p><p> </p><hr><p>b</p></div>"
                                              << "a\nb";
    }
    void readableText()
    {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(::readableText(html), expected);
    }

    // Sharing the table keeps the two functions from drifting apart: a row added for one also
    // binds the other.
    void readableTextOfMarkup_data() { readableText_data(); }
    void readableTextOfMarkup()
    {
        // Read without a parser, the markup the chapter conversion writes reads the same.
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(::readableTextOfMarkup(html), expected);
    }

    // The pieces are written as they are shown, with enclosing tags closed and opened again, and
    // are cut at a weight of 10. The second list is one entry shorter than the first; true means
    // that the cut runs through a block.
    void paragraphPieces_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("pieces"); // empty: laid out whole
        QTest::addColumn<QList<bool>>("joins"); // for each piece but the last: cut inside a block

        const QString x10 = QString(10, u'x');
        const QString picture = QStringLiteral("<img src=\"data:image/png;base64,") + QString(64, u'A')
            + QStringLiteral("\" alt=\"Bild\">");
        QTest::addRow("short: laid out whole") << "<p>kurz</p>" << QStringList {} << QList<bool> {};
        // 30 letters come out as 9, 10 and 11: the single letter left at the end goes to the last
        // piece rather than making one of its own.
        QTest::addRow("a run of letters: cut anywhere")
            << "<p>" + QString(30, u'x') + "</p>"
            << QStringList { "<p>" + QString(9, u'x') + "</p>", "<p>" + x10 + "</p>", "<p>" + x10 + "x</p>" }
            << QList<bool> { true, true };
        // 9 + 10 + 10 leaves 3 letters over, and they make the last piece 13 long.
        QTest::addRow("a short last piece joins the one before")
            << "<p>" + QString(32, u'x') + "</p>"
            << QStringList { "<p>" + QString(9, u'x') + "</p>", "<p>" + x10 + "</p>", "<p>" + x10 + "xxx</p>" }
            << QList<bool> { true, true };
        QTest::addRow("words: cut between them")
            << "<p>aaaa bbbb cccc dddd eeee ffff gggg</p>"
            << QStringList { "<p>aaaa </p>", "<p>bbbb cccc </p>", "<p>dddd eeee </p>", "<p>ffff gggg</p>" }
            << QList<bool> { true, true, true };
        // "Ja. Ab " has 7 characters and would still fit the first piece, but the end of a
        // sentence is the better place to cut. The last piece, "mnop", stands alone with 4
        // characters, unlike the 3 left over in the row above.
        QTest::addRow("after a sentence rather than between words")
            << "<p>Ja. Ab cd efgh ijkl mnop</p>"
            << QStringList { "<p>Ja. </p>", "<p>Ab cd </p>", "<p>efgh ijkl </p>", "<p>mnop</p>" }
            << QList<bool> { true, true, true };
        // The div around the blocks is repeated in the pieces. Since the cuts fall between blocks,
        // the pieces don't join, and the normal space between paragraphs stays.
        QTest::addRow("blocks: cut between them")
            << "<div><p>aaaa</p><p>bbbb</p><p>cccc</p><p>dddd</p><p>eeee</p></div>"
            << QStringList { "<div><p>aaaa</p></div>", "<div><p>bbbb</p></div>", "<div><p>cccc</p></div>",
                   "<div><p>dddd</p></div>", "<div><p>eeee</p></div>" }
            << QList<bool> { false, false, false, false };
        // The break stays at the end of the piece before the cut, so the next one starts with text
        // and not with an empty line.
        QTest::addRow("after a line break")
            << "<p>aaa bbb<br>ccc ddd eee fff ggg</p>"
            << QStringList { "<p>aaa bbb<br></p>", "<p>ccc ddd </p>", "<p>eee fff ggg</p>" }
            << QList<bool> { true, true };
        // Two words with their spaces have 12 characters, more than the limit, so the words go one
        // to a piece. The bold element is closed and reopened inside the paragraph, which keeps
        // the nesting right.
        QTest::addRow("formatting across a cut is closed and opened again")
            << "<p><b>xxxxx xxxxx xxxxx xxxxx xxxxx</b></p>"
            << QStringList { "<p><b>xxxxx </b></p>", "<p><b>xxxxx </b></p>", "<p><b>xxxxx </b></p>",
                   "<p><b>xxxxx </b></p>", "<p><b>xxxxx</b></p>" }
            << QList<bool> { true, true, true, true };
        // The text stands directly in the div, so the cut before "zwei" ends no block and the
        // pieces join.
        QTest::addRow("beside pictures, which count by their size")
            << "<div>" + picture + "eins" + picture + "zwei" + picture + "</div>"
            << QStringList { "<div>" + picture + "eins" + picture + "</div>", "<div>zwei" + picture + "</div>" }
            << QList<bool> { true };
        // A reference counts as the one character it stands for, not as the five it is written
        // with. That is why 30 of them divide into 9, 10 and 11, just like 30 letters.
        QTest::addRow("a character reference stays whole")
            << "<p>" + QStringLiteral("&amp;").repeated(30) + "</p>"
            << QStringList { "<p>" + QStringLiteral("&amp;").repeated(9) + "</p>",
                   "<p>" + QStringLiteral("&amp;").repeated(10) + "</p>",
                   "<p>" + QStringLiteral("&amp;").repeated(11) + "</p>" }
            << QList<bool> { true, true };
        // The emoji takes two UTF-16 units. A cut after the ninth unit, as in the run of letters,
        // would fall between them, so the first piece takes the whole pair and the 20 letters left
        // make two pieces of 10.
        QTest::addRow("a surrogate pair stays whole")
            << "<p>" + QString(8, u'x') + QStringLiteral("😀") + QString(20, u'x') + "</p>"
            << QStringList { "<p>" + QString(8, u'x') + QStringLiteral("😀") + "</p>", "<p>" + x10 + "</p>",
                   "<p>" + x10 + "</p>" }
            << QList<bool> { true, true };
        // Two code units again, here a letter and its accent. Cut apart, the accent would open the
        // next piece without a letter to sit on.
        QTest::addRow("a combining mark stays with its letter")
            << "<p>" + QString(8, u'x') + QStringLiteral("e\u0301") + QString(20, u'x') + "</p>"
            << QStringList { "<p>" + QString(8, u'x') + QStringLiteral("e\u0301") + "</p>", "<p>" + x10 + "</p>",
                   "<p>" + x10 + "</p>" }
            << QList<bool> { true, true };
        // With tags that don't match, there is no telling which to close and reopen at a cut. The
        // empty list means the markup is left in one piece.
        QTest::addRow("unbalanced tags: laid out whole")
            << "<p>" + QString(30, u'x') + "</b></p>" << QStringList {} << QList<bool> {};
        QTest::addRow("an unescaped angle bracket: laid out whole")
            << "<p>a < b " + QString(30, u'x') + "</p>" << QStringList {} << QList<bool> {};
    }
    void paragraphPieces()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, pieces);
        QFETCH(QList<bool>, joins);
        const QList<ParagraphPiece> cut = ::paragraphPieces(html, 10);
        QStringList shown;
        QList<bool> joined;
        // Where the next piece has to start. Pieces are ranges of the original markup, so a gap
        // would lose content and an overlap would show it twice.
        qsizetype next = 0;
        for (const ParagraphPiece &piece : cut) {
            // One after the other, together the whole markup.
            QCOMPARE(piece.start, next);
            QVERIFY(piece.end > piece.start);
            next = piece.end;
            // pieceHtml() gives more than the bare range: it adds the tags of the elements the cut
            // runs through.
            shown.append(pieceHtml(html, piece));
            if (piece.end < html.size())
                joined.append(piece.joinsNext);
            else
                QVERIFY(!piece.joinsNext);
        }
        // An empty list stands for markup laid out whole, and then there is no last end to
        // compare.
        if (!cut.isEmpty())
            QCOMPARE(next, html.size());
        QCOMPARE(shown, pieces);
        QCOMPARE(joined, joins);
    }

    // The generator starts from a fixed seed, so a failure comes back on the next run. Returns at
    // the first mismatch, since the comparisons leave the slot.
    void piecesOfRandomMarkup()
    {
        // Whatever the markup, its pieces cover it, each is whole markup that the parser gives
        // back as it is, no text is lost or doubled, and it reads aloud as the parser reads it.
        QRandomGenerator random(20270102);
        // Counts the cases that were really cut. Rounds can be skipped and markup can stay whole,
        // and without this count the test could pass having checked next to nothing.
        int split = 0;
        for (int round = 0; round < 600; ++round) {
            // Parsed and written once first, because the functions under test expect markup in the
            // form the serializer gives it, not the raw random text.
            const QString html = serialized(randomMarkup(random));
            // The parser reshapes some nestings (a heading in a heading) when it reads them
            // again; the conversion never reads its own markup again, so those are left out.
            if (serialized(html) != html)
                continue;
            QCOMPARE(::readableTextOfMarkup(html), ::readableText(html));
            // Small limits force cuts at many places, also within the short texts; the larger one
            // leaves room for whole groups of elements in a piece.
            for (const qsizetype weight : { 3, 7, 20 }) {
                const QList<ParagraphPiece> pieces = ::paragraphPieces(html, weight);
                split += pieces.isEmpty() ? 0 : 1;
                QString text;
                qsizetype next = 0;
                for (const ParagraphPiece &piece : pieces) {
                    QCOMPARE(piece.start, next);
                    next = piece.end;
                    const QString markup = pieceHtml(html, piece);
                    // Parsing a piece changes nothing, so its tags are balanced and the parser has
                    // nothing to repair.
                    QCOMPARE(serialized(markup), markup);
                    text += ::readableTextOfMarkup(markup);
                }
                if (!pieces.isEmpty()) {
                    QCOMPARE(next, html.size());
                    // White space is left out because it differs at the cuts: "a\nb" cut between
                    // its two blocks reads "a" and "b", which join to "ab" without the line break.
                    QCOMPARE(testsupport::withoutSpace(text), testsupport::withoutSpace(::readableText(html)));
                }
            }
        }
        // At most 600 * 3 = 1800 cases can be cut, so more than 500 leaves ample room for the
        // skipped rounds.
        QVERIFY2(split > 500, qPrintable(QString::number(split)));
    }

    void splitParagraphs()
    {
        // Only the long paragraph is split, and each of its pieces has its own text for screen
        // readers: together the paragraph's, each sentence in one piece.
        const QString longParagraph = QStringLiteral("<p>") + sentences(40) + QStringLiteral("</p>");
        // Short neighbours on both sides show that the index in the result is the paragraph's
        // place in the chapter, 1, and not its place among the split ones.
        const QStringList paragraphs { QStringLiteral("<h1>Kapitel</h1>"), longParagraph,
            QStringLiteral("<p>Ende</p>") };
        const QList<SplitParagraph> split = ::splitParagraphs(paragraphs, 200);
        QCOMPARE(split.size(), 1);
        QCOMPARE(split[0].paragraph, 1);
        // The text has 1150 characters, several times the limit of 200.
        QVERIFY(split[0].pieces.size() > 3);
        QCOMPARE(split[0].pieces, ::paragraphPieces(longParagraph, 200));
        QCOMPARE(split[0].pieceTexts.size(), split[0].pieces.size());
        // The cuts fall after sentences, and a piece's text comes without the space at its end, so
        // one space between the texts restores the paragraph. A sentence cut inside a word would
        // show up here as a stray space.
        QCOMPARE(split[0].pieceTexts.join(u' '), ::readableText(longParagraph));
        // With the default limit, the same 1150 characters stay whole.
        QVERIFY(::splitParagraphs(paragraphs).isEmpty());
    }

    void aLongWordWrapsWithinTheColumn()
    {
        // Without a break inside words, the 400 letters would make one line far wider than the
        // column of 300.
        ParagraphText paragraph;
        paragraph.setWidth(300);
        paragraph.setHtml(QStringLiteral("<p>Davor ") + QString(400, u'W') + QStringLiteral(" danach</p>"));
        const QTextDocument &document = paragraph.document();
        int lines = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (int i = 0; i < block.layout()->lineCount(); ++i) {
                // The natural width is what the text really takes up on the line, so it shows an
                // overflow that the line's set width would hide.
                QVERIFY2(block.layout()->lineAt(i).naturalTextWidth() <= 300,
                    qPrintable(QString::number(block.layout()->lineAt(i).naturalTextWidth())));
                ++lines;
            }
        }
        // 400 letters of about 17 pixels each on lines of 300.
        QVERIFY2(lines > 20, qPrintable(QString::number(lines)));
        // The document as a whole must not ask for more room than the column either.
        QVERIFY(document.idealWidth() <= 300);
        // Words that fit still break between them: the first line holds "Davor" alone.
        QCOMPARE(document.begin().text().left(document.begin().layout()->lineAt(0).textLength()).trimmed(),
            QStringLiteral("Davor"));
    }

    // Each character screen readers read out is found where the document shows it.
    void readableTextStandsWhereItIsShown_data()
    {
        // The rows cover the places where the text read aloud and the text in the document differ
        // in form: folded white space, line breaks, alternative texts, list items and table cells.
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("readable"); // empty: the paragraph's readableText()
        QTest::addColumn<int>("shown"); // how many characters map to a place; -1: all
        const QString picture = pngDataUri(40, 20);
        QTest::addRow("words") << QStringLiteral("<p>Der   Wind\n strich</p>") << QString() << -1;
        QTest::addRow("formatting") << QStringLiteral("<p>Ein <b>fetter</b> und <i>schräger</i> Satz.</p>") << QString()
                                    << -1;
        QTest::addRow("line break") << QStringLiteral("<p>oben<br/>unten</p>") << QString() << -1;
        QTest::addRow("picture between words")
            << QStringLiteral("<p>Vor <img src=\"%1\" alt=\"Ein  Bild\"/> nach</p>").arg(picture) << QString() << -1;
        QTest::addRow("blocks and a list")
            << QStringLiteral("<div><h2>Titel</h2><ul><li>eins</li><li>zwei</li></ul></div>") << QString() << -1;
        QTest::addRow("table cells") << QStringLiteral("<table><tr><td>links</td><td>rechts</td></tr></table>")
                                     << QString() << -1;
        // A text that the document does not show maps as far as they agree: "Der ".
        QTest::addRow("other text") << QStringLiteral("<p>Der Wind</p>") << QStringLiteral("Der Sturm") << 4;
    }

    void readableTextStandsWhereItIsShown()
    {
        QFETCH(QString, html);
        QFETCH(QString, readable);
        QFETCH(int, shown);
        // An empty column means the usual case, in which the text to find is the one that
        // readableText() makes of the same markup.
        if (readable.isEmpty())
            readable = ::readableText(html);
        ParagraphText paragraph;
        paragraph.setWidth(300);
        paragraph.setHtml(html);
        const QTextDocument &document = paragraph.document();
        // One entry for each character of the readable text: its place in the document, or
        // unshownPosition if it has none.
        const QList<int> positions = readableTextPositions(document, readable);
        QCOMPARE(positions.size(), readable.size());
        // Places may repeat but not go back. In the "Der Sturm" row four places are followed by
        // five unshown entries, so this also needs unshownPosition not to sort before a real
        // place.
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        QCOMPARE(std::count_if(positions.begin(), positions.end(), [](int p) { return p != unshownPosition; }),
            shown < 0 ? readable.size() : shown);
        for (int i = 0; i < positions.size(); ++i) {
            // White space is left out of the comparison: a line break or the end of a block is a
            // separator character in the document, while the readable text has a newline there.
            if (positions[i] == unshownPosition || readable[i].isSpace())
                continue;
            const QChar drawn = document.characterAt(positions[i]);
            // A picture is a single character in the document, so the letters of its alternative
            // text have no counterpart of their own and share the picture's place.
            const bool picture = drawn == QChar::ObjectReplacementCharacter;
            QVERIFY2(drawn == readable[i] || picture, qPrintable(QStringLiteral("%1 at %2").arg(readable[i]).arg(i)));
        }
    }

    void piecesJoinWithoutSpace()
    {
        // The pieces of one paragraph meet without the space between paragraphs, and a list
        // item that goes on in the next piece shows its marker once.
        ParagraphText first;
        first.setWidth(300);
        first.setHtml(QStringLiteral("<ul><li>eins zwei</li></ul>"));
        // Makes sure there is a margin to take away; otherwise the 0 expected below would prove
        // nothing.
        QVERIFY(first.document().lastBlock().blockFormat().bottomMargin() > 0);
        // Set after the markup here, while the second piece gets its flag before the markup. Both
        // orders have to work.
        first.setJoinsAfter(true);
        QCOMPARE(first.document().lastBlock().blockFormat().bottomMargin(), 0.0);
        QVERIFY(first.document().begin().textList());

        ParagraphText next;
        next.setWidth(300);
        next.setJoinsBefore(true);
        next.setHtml(QStringLiteral("<ul><li>drei vier</li><li>fünf</li></ul>"));
        const QTextBlock continued = next.document().begin();
        QVERIFY(!continued.textList());
        // Taken out of its list, the item loses its marker, but it needs the list's indent to line
        // up with the part before the cut.
        QCOMPARE(continued.blockFormat().indent(), first.document().begin().textList()->format().indent());
        QCOMPARE(continued.blockFormat().topMargin(), 0.0);
        // Just the continued item is taken out; the next one is new and keeps its marker.
        QVERIFY(continued.next().textList());
    }

    void picturesOfASplitParagraphShow()
    {
        // Six rounds of about 224 characters of text, each followed by a picture in a paragraph of
        // its own.
        QString html = QStringLiteral("<div>");
        for (int i = 0; i < 6; ++i)
            html += QStringLiteral("<p>") + sentences(8)
                + QStringLiteral("</p><p><img src=\"%1\" alt=\"Bild %2\"></p>").arg(pngDataUri(600, 200)).arg(i);
        html += QStringLiteral("</div>");
        // A limit of 400 is more than one round of text but far less than the whole, so the
        // pictures end up in different pieces.
        const QList<ParagraphPiece> pieces = ::paragraphPieces(html, 400);
        QVERIFY(pieces.size() > 3);
        QList<QSizeF> shown;
        for (const ParagraphPiece &piece : pieces) {
            ParagraphText paragraph;
            paragraph.setWidth(300);
            paragraph.setHtml(pieceHtml(html, piece));
            shown += picturesShown(paragraph.document());
        }
        // A picture lost or doubled at a cut would change the count, and one whose data was
        // damaged would show as 1 by 1 instead of 300 by 100.
        QCOMPARE(shown, QList<QSizeF>(6, QSizeF(300, 100)));
        // The pictures stand in their own paragraphs, so their alternative texts are lines of
        // their own.
        const QStringList lines = ::readableTextOfMarkup(html).split(u'\n');
        for (int i = 0; i < 6; ++i)
            QVERIFY(lines.contains(QStringLiteral("Bild %1").arg(i)));
    }

    void paragraphModel()
    {
        ParagraphModel model;
        // A view rebuilds its rows on a reset, so setting a chapter should cause exactly one.
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        model.setParagraphs({ QStringLiteral("<h1>Kapitel</h1>"), QStringLiteral("<p>Text &amp; mehr</p>") });
        QCOMPARE(resets, 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(
            model.data(model.index(1), ParagraphModel::htmlRole).toString(), QStringLiteral("<p>Text &amp; mehr</p>"));
        // The plain text has the reference resolved, while the markup above is handed out
        // unchanged.
        QCOMPARE(model.data(model.index(1), ParagraphModel::plainTextRole).toString(), QStringLiteral("Text & mehr"));
        QCOMPARE(model.roleNames().value(ParagraphModel::plainTextRole), QByteArray("plainText"));
        // Row 2 is one past the last; the answer there is an invalid value, not an empty string.
        QVERIFY(!model.data(model.index(2), ParagraphModel::htmlRole).isValid());
    }

    void aSplitParagraphStaysOneParagraph()
    {
        // Its pieces are rows of their own, each with the paragraph's index, each reading out
        // its own part of the paragraph.
        const QString longParagraph = QStringLiteral("<p>") + sentences(40) + QStringLiteral("</p>");
        const QStringList paragraphs { QStringLiteral("<h1>Kapitel</h1>"), longParagraph,
            QStringLiteral("<p>Ende</p>") };
        const QList<SplitParagraph> split = ::splitParagraphs(paragraphs, 200);
        QCOMPARE(split.size(), 1);
        // The number of pieces depends on where the cuts fall, so the expectations below are built
        // from it rather than from a fixed number.
        const qsizetype pieces = split[0].pieces.size();
        ParagraphModel model;
        model.setParagraphs(paragraphs, split);
        // The heading and the last paragraph take one row each, and the long paragraph takes one
        // for each piece.
        QCOMPARE(model.rowCount(), 2 + pieces);

        QList<int> paragraphOfRow;
        QStringList texts;
        QString html;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            paragraphOfRow.append(model.data(index, ParagraphModel::paragraphIndexRole).toInt());
            texts.append(model.data(index, ParagraphModel::plainTextRole).toString());
            // Row 0 is the heading, so the pieces are rows 1 to pieces. With 6 pieces, rows 2 to 6
            // continue something before them and rows 1 to 5 something after them.
            const bool inside = row >= 1 && row <= pieces;
            QCOMPARE(model.data(index, ParagraphModel::continuesBeforeRole).toBool(), inside && row > 1);
            QCOMPARE(model.data(index, ParagraphModel::continuesAfterRole).toBool(), inside && row < pieces);
            // Cut after sentences, inside the one block.
            QCOMPARE(model.data(index, ParagraphModel::joinsBeforeRole).toBool(), inside && row > 1);
            QCOMPARE(model.data(index, ParagraphModel::joinsAfterRole).toBool(), inside && row < pieces);
            // The heading's row shifts the pieces by one, hence row - 1.
            if (inside)
                QCOMPARE(model.data(index, ParagraphModel::htmlRole).toString(),
                    pieceHtml(longParagraph, split[0].pieces[row - 1]));
            QCOMPARE(model.paragraphAt(row), paragraphOfRow.last());
        }
        // With 6 pieces this is 0, then 1 six times, then 2.
        QList<int> expectedParagraphs { 0 };
        expectedParagraphs += QList<int>(pieces, 1);
        expectedParagraphs.append(2);
        QCOMPARE(paragraphOfRow, expectedParagraphs);
        QStringList expectedTexts { QStringLiteral("Kapitel") };
        for (const ParagraphPiece &piece : split[0].pieces)
            expectedTexts.append(::readableText(pieceHtml(longParagraph, piece)));
        expectedTexts.append(QStringLiteral("Ende"));
        QCOMPARE(texts, expectedTexts);
        // A screen reader going through the rows hears the paragraph once, complete and in order.
        QCOMPARE(texts.mid(1, pieces).join(u' '), ::readableText(longParagraph));
        QCOMPARE(
            model.data(model.index(int(pieces)), ParagraphModel::htmlRole).toString().left(3), QStringLiteral("<p>"));

        // rowOf() gives the first row of a paragraph, and a number outside the chapter goes to the
        // nearest paragraph: 9 to the last, -3 to the first. paragraphAt() treats a row beyond the
        // end the same way.
        QCOMPARE(model.rowOf(0), 0);
        QCOMPARE(model.rowOf(1), 1);
        QCOMPARE(model.rowOf(2), 1 + pieces);
        QCOMPARE(model.rowOf(9), 1 + pieces);
        QCOMPARE(model.rowOf(-3), 0);
        QCOMPARE(model.paragraphAt(1000), 2);
        QCOMPARE(model.roleNames().value(ParagraphModel::paragraphIndexRole), QByteArray("paragraphIndex"));

        // Without rows there is no nearest paragraph, and both lookups answer 0.
        model.setParagraphs({});
        QCOMPARE(model.rowOf(1), 0);
        QCOMPARE(model.paragraphAt(1), 0);
    }
};

// Fonts and text layout need a QGuiApplication, which the generated main() creates before the
// slots run. The moc file is included below because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_MAIN(TestBookReaderRules)
#include "tst_book_reader_rules.moc"
