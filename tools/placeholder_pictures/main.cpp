// Draws the app's placeholder pictures (section tiles, social tiles, the built-in books'
// pictures) in the brand colours, until the label supplies its own artwork. They carry no
// text: the tile's heading or the card's title names them, and a word on a picture would be
// cut where a card crops it. Each shows a symbol of what it stands for in its middle, within
// the centred 16:9 part and the centred 2.65:1 band, so that it stays whole whichever way a
// view crops it around its centre. Run by the build:
//   quillfen_placeholder_pictures <assets folder>
// writes menu/, social/ and images/ below the assets folder; the format follows each file
// name's extension (WebP or PNG).

#include "external_links.h"
#include "library_sections.h"
#include "story.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

namespace {

const QColor page(0x11, 0x15, 0x1C);
const QColor surface(0x1B, 0x23, 0x30);
const QColor raised(0x22, 0x2C, 0x3A);
const QColor outline(0x36, 0x42, 0x53);
const QColor primary(0x83, 0xBB, 0xED);
const QColor secondary(0xD7, 0x86, 0x78);
const QColor text(0xE5, 0xEA, 0xF0);

enum class Symbol { notes, headphones, book, star, play, camera };

struct Picture
{
    QString file; // relative to the assets folder
    QString seed; // varies the shapes behind the symbol
    Symbol symbol;
    QSize size;
};

Symbol sectionSymbol(CatalogSection section)
{
    switch (section) {
    case CatalogSection::music:
        return Symbol::notes;
    case CatalogSection::audio:
        return Symbol::headphones;
    case CatalogSection::literature:
        return Symbol::book;
    case CatalogSection::youth:
        return Symbol::star;
    }
    Q_UNREACHABLE();
}

QList<Picture> pictures()
{
    QList<Picture> all;
    // Bands of 2.65 for the section tiles, 1.73 for the social tiles, 16:9 for the books.
    for (const LibrarySection &section : librarySections())
        all.append({QStringLiteral("menu/") + section.image, section.name, sectionSymbol(section.section),
                    QSize(1060, 400)});
    for (const SocialLink &link : socialLinks()) {
        const Symbol symbol = link.image.startsWith(QLatin1String("youtube")) ? Symbol::play : Symbol::camera;
        all.append({QStringLiteral("social/") + link.image, link.name, symbol, QSize(692, 400)});
    }
    for (const Story &story : builtInStories())
        all.append({QStringLiteral("images/") + story.imageAsset, story.title, Symbol::book, QSize(1280, 720)});
    return all;
}

QPainterPath starPath(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = (i % 2 == 0) ? outer : inner;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

// The symbol in a square of side `s` around `c`, in outline strokes of the brand's text colour.
void drawSymbol(QPainter &painter, Symbol symbol, QPointF c, qreal s)
{
    QPen pen(text, s * 0.055, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::notes: {
        // Two beamed eighth notes.
        const qreal head = s * 0.13;
        const QPointF left(c.x() - s * 0.24, c.y() + s * 0.28);
        const QPointF right(c.x() + s * 0.22, c.y() + s * 0.2);
        painter.setBrush(text);
        for (const QPointF &at : {left, right}) {
            painter.save();
            painter.translate(at);
            painter.rotate(-20);
            painter.drawEllipse(QPointF(0, 0), head * 1.25, head * 0.9);
            painter.restore();
        }
        const qreal stemX = head * 1.1;
        painter.drawLine(QPointF(left.x() + stemX, left.y() - head * 0.3), QPointF(left.x() + stemX, c.y() - s * 0.32));
        painter.drawLine(QPointF(right.x() + stemX, right.y() - head * 0.3),
                         QPointF(right.x() + stemX, c.y() - s * 0.4));
        QPainterPath beam;
        beam.moveTo(left.x() + stemX, c.y() - s * 0.32);
        beam.lineTo(right.x() + stemX, c.y() - s * 0.4);
        beam.lineTo(right.x() + stemX, c.y() - s * 0.28);
        beam.lineTo(left.x() + stemX, c.y() - s * 0.2);
        beam.closeSubpath();
        painter.drawPath(beam);
        break;
    }
    case Symbol::headphones: {
        const QRectF band(c.x() - s * 0.36, c.y() - s * 0.38, s * 0.72, s * 0.72);
        painter.drawArc(band, 0, 180 * 16);
        painter.drawLine(QPointF(band.left(), band.center().y()), QPointF(band.left(), c.y() + s * 0.12));
        painter.drawLine(QPointF(band.right(), band.center().y()), QPointF(band.right(), c.y() + s * 0.12));
        painter.setBrush(text);
        painter.drawRoundedRect(QRectF(c.x() - s * 0.42, c.y() + s * 0.02, s * 0.17, s * 0.34), s * 0.05, s * 0.05);
        painter.drawRoundedRect(QRectF(c.x() + s * 0.25, c.y() + s * 0.02, s * 0.17, s * 0.34), s * 0.05, s * 0.05);
        break;
    }
    case Symbol::book: {
        // An open book seen from the front: two pages meeting at the spine.
        for (const int side : {-1, 1}) {
            QPainterPath page;
            page.moveTo(c.x(), c.y() - s * 0.24);
            page.cubicTo(QPointF(c.x() + side * s * 0.14, c.y() - s * 0.33),
                         QPointF(c.x() + side * s * 0.3, c.y() - s * 0.33), QPointF(c.x() + side * s * 0.44, c.y() - s * 0.27));
            page.lineTo(c.x() + side * s * 0.44, c.y() + s * 0.27);
            page.cubicTo(QPointF(c.x() + side * s * 0.3, c.y() + s * 0.21),
                         QPointF(c.x() + side * s * 0.14, c.y() + s * 0.21), QPointF(c.x(), c.y() + s * 0.3));
            page.closeSubpath();
            painter.drawPath(page);
            QPen lines(text, s * 0.03, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(lines);
            for (int row = 0; row < 3; ++row) {
                const qreal y = c.y() - s * 0.12 + row * s * 0.11;
                painter.drawLine(QPointF(c.x() + side * s * 0.1, y), QPointF(c.x() + side * s * 0.33, y - s * 0.02));
            }
            painter.setPen(pen);
        }
        break;
    }
    case Symbol::star: {
        painter.drawPath(starPath(QPointF(c.x() - s * 0.05, c.y() + s * 0.03), s * 0.38, s * 0.16));
        painter.setBrush(text);
        painter.setPen(Qt::NoPen);
        painter.drawPath(starPath(QPointF(c.x() + s * 0.38, c.y() - s * 0.32), s * 0.1, s * 0.04));
        painter.drawPath(starPath(QPointF(c.x() + s * 0.36, c.y() + s * 0.3), s * 0.06, s * 0.025));
        break;
    }
    case Symbol::play: {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.45, c.y() - s * 0.3, s * 0.9, s * 0.6), s * 0.16, s * 0.16);
        QPainterPath triangle;
        triangle.moveTo(c.x() - s * 0.1, c.y() - s * 0.15);
        triangle.lineTo(c.x() + s * 0.17, c.y());
        triangle.lineTo(c.x() - s * 0.1, c.y() + s * 0.15);
        triangle.closeSubpath();
        painter.setBrush(text);
        painter.drawPath(triangle);
        break;
    }
    case Symbol::camera: {
        painter.drawRoundedRect(QRectF(c.x() - s * 0.36, c.y() - s * 0.36, s * 0.72, s * 0.72), s * 0.2, s * 0.2);
        painter.drawEllipse(c, s * 0.17, s * 0.17);
        painter.setBrush(text);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(c.x() + s * 0.2, c.y() - s * 0.2), s * 0.045, s * 0.045);
        break;
    }
    }
}

// The same picture for the same file on every build.
QImage draw(const Picture &picture)
{
    QImage image(picture.size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(picture.size));

    QLinearGradient ground(area.topLeft(), area.bottomRight());
    ground.setColorAt(0, raised);
    ground.setColorAt(1, page);
    painter.fillRect(area, ground);

    // Soft circles over the whole width, so that any crop around the centre looks filled.
    QRandomGenerator shapes(qHash(picture.seed));
    const qreal unit = area.height();
    const QPointF centre = area.center();
    for (int i = 0; i < 7; ++i) {
        QColor colour = (i % 2 == 0) ? primary : secondary;
        colour.setAlphaF(0.08 + 0.04 * (i % 3));
        const qreal radius = unit * (0.18 + shapes.bounded(40) / 100.0);
        const QPointF at(area.width() * (0.05 + shapes.bounded(90) / 100.0), unit * shapes.bounded(100) / 100.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at, radius, radius);
    }

    // A disc behind the symbol, and a thin ring around it.
    QColor disc = surface;
    disc.setAlphaF(0.85);
    painter.setBrush(disc);
    painter.drawEllipse(centre, unit * 0.3, unit * 0.3);
    painter.setPen(QPen(outline, unit * 0.008));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, unit * 0.34, unit * 0.34);
    QPen accent(primary, unit * 0.012, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(accent);
    painter.drawArc(QRectF(centre.x() - unit * 0.34, centre.y() - unit * 0.34, unit * 0.68, unit * 0.68), 30 * 16,
                    70 * 16);

    drawSymbol(painter, picture.symbol, centre, unit * 0.36);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The image plugins (WebP) load with a GUI application, which needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: quillfen_placeholder_pictures <assets folder>\n");
        return 2;
    }
    const QDir assets(arguments.at(1));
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
        if (!writer.write(draw(picture))) {
            std::fprintf(stderr, "quillfen_placeholder_pictures: %s: %s\n", qPrintable(path),
                         qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
