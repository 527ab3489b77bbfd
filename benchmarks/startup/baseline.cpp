// A window with one rectangle, the size of the app's window.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { color: \"#11151C\" }", QUrl());
    QQuickWindow window;
    window.resize(1280, 720);
    auto *rectangle = qobject_cast<QQuickItem *>(component.create());
    if (!rectangle)
        return 1;
    rectangle->setParentItem(window.contentItem());
    rectangle->setSize(window.size());
    window.show();
    return QGuiApplication::exec();
}
