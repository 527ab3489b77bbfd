#pragma once

// One row of a card list: a shared catalog story with the texts and addresses its card shows.

#include "catalog.h"

#include <QString>
#include <QUrl>

class CatalogRecord
{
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
