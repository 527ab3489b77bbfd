/*
 * Builds an illustrated EPUB in memory from one seeded random generator, so that runs draw the
 * same words and picture noise. The generator is passed by reference through all the helpers: the
 * pictures draw from it first, then the chapters, and an added or removed draw changes everything
 * generated after it. Sizes and chapter paths are recorded as the parts go into the fixture, and
 * the archive is built once they are all in.
 */
#include "large_book.h"

#include "epub_fixture.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QRandomGenerator>

namespace {

constexpr int chapterCount = 60;
// Compared with QString::size(), which counts UTF-16 units, so a chapter with umlauts takes
// somewhat more bytes in UTF-8.
constexpr qint64 chapterBytes = 50 * 1024;
constexpr int jpegCount = 12;
constexpr int pngCount = 6;

// None of these words holds a markup character, so sentences go into the XHTML without escaping.
const char *const words[] = {
    "der",
    "die",
    "das",
    "und",
    "Drache",
    "Wald",
    "leuchtete",
    "leise",
    "über",
    "den",
    "Fluss",
    "Mädchen",
    "Großmutter",
    "erzählte",
    "Geschichte",
    "Nacht",
    "Sterne",
    "funkelten",
    "Himmel",
    "wanderte",
    "weit",
    "hinaus",
    "Berge",
    "Schnee",
    "Fuchs",
    "flüsterte",
    "Geheimnis",
    "Brücke",
    "alten",
    "Stadt",
    "Mühle",
    "Wasser",
    "rauschte",
    "Morgen",
    "Sonne",
    "schien",
    "golden",
    "Feld",
    "Vögel",
    "sangen",
    "Lied",
    "Hoffnung",
};

QString sentence(QRandomGenerator &random)
{
    // The upper bound is exclusive: 6 to 17 words. A sentence is therefore never empty, which the
    // access to text[0] below relies on.
    const int length = random.bounded(6, 18);
    QString text;
    for (int index = 0; index < length; ++index) {
        if (index > 0)
            text += u' ';
        text += QString::fromUtf8(words[random.bounded(int(std::size(words)))]);
    }
    text[0] = text[0].toUpper();
    return text + u'.';
}

QString paragraph(QRandomGenerator &random)
{
    QString text = QStringLiteral("<p>");
    // 3 to 8 sentences, again with an exclusive upper bound.
    const int sentences = random.bounded(3, 9);
    for (int index = 0; index < sentences; ++index) {
        if (index > 0)
            text += u' ';
        QString next = sentence(random);
        if (random.bounded(5) == 0)
            next = QStringLiteral("<em>") + next + QStringLiteral("</em>");
        text += next;
    }
    return text + QStringLiteral("</p>\n");
}

// Noise over a gradient, so that the pictures compress about as badly as photographs.
QImage picture(QRandomGenerator &random, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    const int hue = random.bounded(360);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 keeps each pixel in 32 bits, so a scan line can be written as an array of
        // QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The hue turns by 120 degrees across the width and the value climbs from 80 to 199
            // down the height. With hue 300, x = 660 of 880 gives 300 + 90 = 390, which wraps to
            // 30.
            const QColor base = QColor::fromHsv((hue + x * 120 / width) % 360, 160, 80 + y * 120 / height);
            // From -32 to 31, the same for all three channels. In the top rows the weakest channel
            // is only about 30, so the sum can fall below zero and has to be clamped.
            const int noise = int(random.bounded(64)) - 32;
            line[x] = qRgb(qBound(0, base.red() + noise, 255), qBound(0, base.green() + noise, 255),
                qBound(0, base.blue() + noise, 255));
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

} // namespace

LargeBook buildLargeBook()
{
    QRandomGenerator random(20240601);
    LargeBook book;
    testsupport::EpubFixture fixture;
    fixture.title = QStringLiteral("Das große Probebuch");

    QStringList pictures;
    for (int index = 0; index < jpegCount + pngCount; ++index) {
        const bool jpeg = index < jpegCount;
        const QString id = QStringLiteral("pic%1").arg(index);
        const QString href = QStringLiteral("Images/%1.%2").arg(id, jpeg ? u"jpg" : u"png");
        // Only the chosen branch runs, so one picture is drawn per pass. Quality -1 leaves the PNG
        // setting to Qt's default.
        const QByteArray bytes
            = jpeg ? encoded(picture(random, 880, 660), "JPEG", 90) : encoded(picture(random, 360, 280), "PNG", -1);
        book.pictureBytes += bytes.size();
        fixture.resource(id, href, jpeg ? QStringLiteral("image/jpeg") : QStringLiteral("image/png"), bytes);
        pictures.append(href);
    }
    fixture.resource(QStringLiteral("css"), QStringLiteral("Styles/book.css"), QStringLiteral("text/css"),
        "p { text-indent: 1em; }");

    for (int chapter = 1; chapter <= chapterCount; ++chapter) {
        QString body = QStringLiteral("<h1>Kapitel %1</h1>\n").arg(chapter);
        if (chapter % 10 == 0)
            body += QStringLiteral("<style>p { margin: 0; }</style><script>var seite = %1;</script>\n").arg(chapter);
        const int pictureIndex = chapter - 1;
        // Chapters 1 to 18 show one picture each. From chapter 19 on the flag starts out true,
        // which keeps pictureIndex from being used past the end of the list.
        bool pictureShown = pictureIndex >= pictures.size();
        while (body.size() < chapterBytes) {
            body += paragraph(random);
            if (!pictureShown && body.size() > chapterBytes / 2) {
                pictureShown = true;
                // Indexes 2, 5, 8, 11, 14 and 17 are shown through an SVG image element, the
                // others through a plain img.
                if (pictureIndex % 3 == 2)
                    body += QStringLiteral("<div><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 800 600\">"
                                           "<image width=\"800\" height=\"600\" xlink:href=\"../%1\"/></svg></div>\n")
                                .arg(pictures[pictureIndex]);
                else
                    body += QStringLiteral("<p class=\"bild\"><img src=\"../%1\" alt=\"Bild %2\" width=\"400\"/></p>\n")
                                .arg(pictures[pictureIndex])
                                .arg(chapter);
            }
        }
        if (chapter % 2 == 0)
            body = QStringLiteral("<section>") + body + QStringLiteral("</section>");
        const QString id = QStringLiteral("kapitel%1").arg(chapter);
        fixture.chapter(id, body);
        // Measured on the item that chapter() has just added, so it counts the stored document
        // rather than the body string. No other resource may be added in between.
        book.xhtmlBytes += fixture.items.last().content.size();
        book.spinePaths.append(QStringLiteral("OEBPS/") + fixture.items.last().href);
    }

    book.epub = fixture.build();
    return book;
}
