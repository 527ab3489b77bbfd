// Draws the app's placeholder pictures (section tiles, social tiles, the built-in books'
// pictures) in the brand colours with the section's or book's name, until the label supplies
// its own artwork. Run by the build:
//   quillfen_placeholder_pictures <assets folder> <brand font file>
// writes menu/, social/ and images/ below the assets folder; the format follows each file
// name's extension (WebP or PNG).

#include "external_links.h"
#include "library_sections.h"
#include "story.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const QColor page(0x11, 0x15, 0x1C);
const QColor surface(0x1B, 0x23, 0x30);
const QColor raised(0x22, 0x2C, 0x3A);
const QColor outline(0x36, 0x42, 0x53);
const QColor primary(0x83, 0xBB, 0xED);
const QColor secondary(0xD7, 0x86, 0x78);
const QColor text(0xE5, 0xEA, 0xF0);

struct Picture
{
    QString file;  // relative to the assets folder
    QString label; // drawn on the picture
    QSize size;
};

QList<Picture> pictures()
{
    QList<Picture> all;
    // Bands of 2.65 for the section tiles, 1.73 for the social tiles, 16:9 for the books.
    for (const LibrarySection &section : librarySections())
        all.append({QStringLiteral("menu/") + section.image, section.name, QSize(1060, 400)});
    for (const SocialLink &link : socialLinks())
        all.append({QStringLiteral("social/") + link.image, link.name, QSize(692, 400)});
    for (const Story &story : builtInStories())
        all.append({QStringLiteral("images/") + story.imageAsset, story.title, QSize(1280, 720)});
    return all;
}

// The same picture for the same name on every build.
QImage draw(const Picture &picture, const QString &fontFamily)
{
    QImage image(picture.size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(picture.size));

    QLinearGradient ground(area.topLeft(), area.bottomRight());
    ground.setColorAt(0, raised);
    ground.setColorAt(1, page);
    painter.fillRect(area, ground);

    QRandomGenerator shapes(qHash(picture.label));
    const qreal unit = area.height();
    for (int i = 0; i < 7; ++i) {
        QColor colour = (i % 2 == 0) ? primary : secondary;
        colour.setAlphaF(0.10 + 0.05 * (i % 3));
        const qreal radius = unit * (0.18 + shapes.bounded(40) / 100.0);
        const QPointF centre(area.width() * (0.35 + shapes.bounded(65) / 100.0), unit * shapes.bounded(100) / 100.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setPen(QPen(outline, unit * 0.01));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(area.width() * 0.82, unit * 0.3), unit * 0.16, unit * 0.16);

    // The name at the lower left, shrunk until it fits two lines at most.
    QFont font(fontFamily);
    font.setWeight(QFont::ExtraBold);
    const QRectF textArea = area.adjusted(unit * 0.09, unit * 0.09, -unit * 0.09, -unit * 0.09);
    int pixelSize = int(unit * 0.16);
    QRectF needed;
    do {
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        needed = painter.boundingRect(textArea, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, picture.label);
        pixelSize -= 2;
    } while ((needed.width() > textArea.width() || needed.height() > textArea.height() * 0.6) && pixelSize > 10);
    painter.setPen(text);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, picture.label);

    painter.setPen(Qt::NoPen);
    painter.setBrush(primary);
    painter.drawRoundedRect(QRectF(textArea.left(), textArea.bottom() - needed.height() - unit * 0.05, unit * 0.12,
                                   unit * 0.018),
                            unit * 0.009, unit * 0.009);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs a GUI application but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: quillfen_placeholder_pictures <assets folder> <brand font file>\n");
        return 2;
    }
    const QDir assets(arguments.at(1));
    const int fontId = QFontDatabase::addApplicationFont(arguments.at(2));
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (families.isEmpty()) {
        std::fprintf(stderr, "quillfen_placeholder_pictures: cannot load the font %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    for (const Picture &picture : pictures()) {
        const QString path = assets.filePath(picture.file);
        if (!QDir().mkpath(QFileInfo(path).path())) {
            std::fprintf(stderr, "quillfen_placeholder_pictures: cannot make the folder for %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray format = QFileInfo(path).suffix().toLatin1();
        QImageWriter writer(path, format);
        // For PNG the same setting is the compression, where 0 packs tightest.
        writer.setQuality(format == "png" ? 0 : 90);
        if (!writer.write(draw(picture, families.first()))) {
            std::fprintf(stderr, "quillfen_placeholder_pictures: %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
