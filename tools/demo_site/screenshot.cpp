// Saves what the X display shows as a PNG: the demo's picture of the app when it runs on a
// virtual display that nobody can look at.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: quillfen_demo_screenshot <file.png>\n", stderr);
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(arguments[1], "PNG")) {
        std::fprintf(stderr, "quillfen_demo_screenshot: cannot save %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}
