/*
 * Runs both test classes under one application object, the second even when the first fails.
 */
#include <QGuiApplication>
#include <QTest>

int runNowPlayingBarRules(int argc, char **argv);
int runNowPlayingBarView(int argc, char **argv);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int status = runNowPlayingBarRules(argc, argv);
    status |= runNowPlayingBarView(argc, argv);
    return status;
}
