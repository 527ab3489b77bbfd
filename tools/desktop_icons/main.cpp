// Writes the program icon, as the Windows build draws it, as the PNG files of the desktop's
// icon theme: <folder>/<size>x<size>/apps/<name>.png for each size the icon file holds.
// Usage: quillfen_desktop_icons <icon.ico> <folder> <name>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

// Takes the images of the icon file in order and lets each one's own width choose its folder. A
// bad image or a failed write ends the run with 1 and leaves the files written before it in place.
int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillfen_desktop_icons <icon.ico> <folder> <name>\n");
        return 2;
    }
    // Has to precede the application object, whose constructor loads the platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "ico");
    int written = 0;
    for (int index = 0; index < reader.imageCount(); ++index) {
        if (!reader.jumpToImage(index))
            break;
        const QImage image = reader.read();
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "quillfen_desktop_icons: image %d of %s: %s\n", index, argv[1],
                qPrintable(reader.errorString()));
            return 1;
        }
        // One arg() fills both places, so a width of 48 gives "48x48"; the square check above
        // makes that true of the height too.
        const QString size = QStringLiteral("%1x%1").arg(image.width());
        const QString target
            = folder + QLatin1Char('/') + size + QStringLiteral("/apps/") + name + QStringLiteral(".png");
        // save() creates no folders, so mkpath() goes first; it also succeeds when the folder
        // already exists.
        if (!QDir().mkpath(folder + QLatin1Char('/') + size + QStringLiteral("/apps")) || !image.save(target, "PNG")) {
            std::fprintf(stderr, "quillfen_desktop_icons: cannot write %s\n", qPrintable(target));
            return 1;
        }
        ++written;
    }
    // A file the reader cannot open never enters the loop and is reported here.
    if (written == 0) {
        std::fprintf(stderr, "quillfen_desktop_icons: no image in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
