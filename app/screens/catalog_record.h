#pragma once

// One row of a card list: a shared catalog story with the texts and addresses its card shows.

#include "catalog.h"
#include "story.h"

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
    // Whether the post links an EPUB (a literature post's reading sample), which its card
    // offers to read in the app beside opening the article.
    [[nodiscard]] bool hasReadingSample() const;
    // The book to open in the reader, under the post's slug as the youth books are; an empty
    // story without a reading sample.
    [[nodiscard]] Story readingSample() const;

    bool operator==(const CatalogRecord &other) const;

private:
    CatalogStoryRef m_story;
};
