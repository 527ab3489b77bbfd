/*
 * Turns a story variant into the texts, picture and audio list an album page shows, and computes
 * that page's layout. setStory resolves the variant once; the getters read the resolved story and
 * give empty values while there is none. albumLayout depends on its arguments alone.
 */
#include "album_player_state.h"

#include "audio_values.h"

#include <algorithm>
#include <cmath>

QString coverDescription(const CatalogStory &story)
{
    if (!story.imageDescription.isEmpty())
        return story.imageDescription;
    return QStringLiteral("Cover von ") + story.title;
}

AlbumLayout albumLayout(double width, double height)
{
    AlbumLayout layout;
    layout.sideBySide = width >= albumSideBySideWidth;
    const double margins = 48;
    // Width 1000 gives min(1160, 952) = 952 of content and a cover of round(380.8) = 381; width
    // 999 gives 700 for both. Below 48 the outer max keeps the result at 0.
    layout.contentWidth = std::max(0.0, std::min(layout.sideBySide ? 1160.0 : 700.0, width - margins));
    layout.coverWidth = layout.sideBySide ? std::round(layout.contentWidth * 0.4) : layout.contentWidth;
    // Side by side the whole cover fits the view; in one column it leaves most of the first
    // screen to the player below it, but never shrinks to a stamp.
    const double top = 24;
    layout.coverMaxHeight
        = layout.sideBySide ? std::max(120.0, height - 2 * top) : std::max(160.0, std::round(height * 0.4));
    return layout;
}

AlbumPlayerState::AlbumPlayerState(QObject *parent)
    : QObject(parent)
{ }

void AlbumPlayerState::setStory(const QVariant &story)
{
    // The variant is kept as well, so that story() returns what was written even when it resolves
    // to no story.
    m_storyValue = story;
    m_story = storyFrom(story);
    Q_EMIT storyChanged();
}

QString AlbumPlayerState::title() const
{
    return m_story ? m_story->title : QString();
}

QUrl AlbumPlayerState::image() const
{
    return m_story ? m_story->image.value_or(QUrl()) : QUrl();
}

QString AlbumPlayerState::coverDescriptionText() const
{
    return m_story ? coverDescription(*m_story) : QString();
}

QString AlbumPlayerState::summary() const
{
    return m_story ? m_story->summary : QString();
}

QVariant AlbumPlayerState::files() const
{
    return QVariant::fromValue(m_story ? m_story->audio : QList<AudioItem>());
}
