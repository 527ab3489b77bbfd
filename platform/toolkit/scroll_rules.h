#pragma once

// Where a scrolling view goes when the keyboard moves it (QML singleton ScrollRules).

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class ScrollRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ScrollRules(QObject *parent = nullptr);

    // The content position `delta` away from `contentY`, kept between the top and the last
    // position at which the content still fills the view (the top when it is shorter).
    Q_INVOKABLE static double movedContentY(double contentY, double delta, double contentHeight, double viewHeight);
};
