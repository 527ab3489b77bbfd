#pragma once

// One catalog story as QML reads it: the card texts and addresses, with the shared record
// itself for the C++ side (the album player takes the whole record).

#include "catalog.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class CatalogRecord
{
    Q_GADGET
    QML_VALUE_TYPE(catalogRecord)
    QML_UNCREATABLE("Records come from the catalog.")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(QString slug READ slug CONSTANT)
    Q_PROPERTY(QUrl article READ article CONSTANT)
    Q_PROPERTY(bool hasImage READ hasImage CONSTANT)
    Q_PROPERTY(QUrl image READ image CONSTANT)
    Q_PROPERTY(QString imageDescription READ imageDescription CONSTANT)
    Q_PROPERTY(QString coverDescription READ coverDescription CONSTANT)
    Q_PROPERTY(bool hasAudio READ hasAudio CONSTANT)

public:
    CatalogRecord() = default;
    explicit CatalogRecord(CatalogStoryRef story)
        : m_story(std::move(story))
    { }

    [[nodiscard]] const CatalogStoryRef &story() const { return m_story; }
    [[nodiscard]] bool isNull() const { return !m_story; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString slug() const;
    [[nodiscard]] QUrl article() const;
    [[nodiscard]] bool hasImage() const;
    [[nodiscard]] QUrl image() const;
    [[nodiscard]] QString imageDescription() const;
    // The description of the card's cover: the picture's own, else the story's title.
    [[nodiscard]] QString coverDescription() const;
    [[nodiscard]] bool hasAudio() const;

    bool operator==(const CatalogRecord &other) const;

private:
    CatalogStoryRef m_story;
};
