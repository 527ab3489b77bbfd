#pragma once

// The label's social-media pages for the main menu's tiles (QML singleton SocialLinkTable):
// each row a map with `name`, `imageUrl` (the asset picture) and `url`.

#include <QObject>
#include <QSize>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SocialLinkTable : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    // The size at which the tiles' pictures are decoded.
    Q_PROPERTY(QSize pictureSize READ pictureSize CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static QVariantList rows();
    [[nodiscard]] static QSize pictureSize();
};
