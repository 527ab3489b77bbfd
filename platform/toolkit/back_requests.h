#pragma once

// Which input asks the app to go back: Escape, Alt+Left, and the mouse's back button.

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class BackRequests : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `key` and `modifiers` as a key event gives them (Qt::Key, Qt::KeyboardModifiers).
    Q_INVOKABLE static bool isBackKey(int key, int modifiers);
};
