// A start-up with a root given on the command line, for the test of failed starts: the
// engine and its view as the host makes them, the assets in the folder given, then the app's
// own launch. Arguments: assets folder, root component URL.

#include "app_start.h"
#include "engine.h"
#include "qml_modules.h"
#include "refusing_port.h"
#include "wordpress_catalog.h"

#include <QFileInfo>
#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 3)
        return 2;
    Engine engine(QString::fromLocal8Bit(argv[1]));
    engine.createView(QSize(800, 600));
    registerQmlModules();
    // No network: the catalog's site is a loopback port that refuses connections while the
    // program runs.
    const testsupport::RefusingPort refusing;
    if (!refusing.isBound())
        return 3;
    const QUrl site(QStringLiteral("http://127.0.0.1:%1/wp-json/wp/v2/").arg(refusing.port()));
    // The root is a file the test wrote: its folder holds QML code as the resources do.
    const QUrl root(QString::fromLocal8Bit(argv[2]));
    launchApp({ root, [site] { return WordPressCatalog(site, WordPressCatalog::quillfen().cacheFile()); },
        { QFileInfo(root.toLocalFile()).absolutePath() } });
    // A start that succeeds runs until the test ends it; one that fails ends the process.
    return application.exec();
}
