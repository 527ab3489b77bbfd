#include "album_player_state.h"

#include "audio_values.h"

QString coverDescription(const CatalogStory &story)
{
    if (!story.imageDescription.isEmpty())
        return story.imageDescription;
    return QStringLiteral("Cover von ") + story.title;
}

AlbumPlayerState::AlbumPlayerState(QObject *parent)
    : QObject(parent)
{
}

void AlbumPlayerState::setStory(const QVariant &story)
{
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
