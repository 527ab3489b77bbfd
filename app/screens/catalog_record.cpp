/*
 * Answers a card's questions from the shared story it holds. A record without a story gives empty
 * texts, empty addresses and false, so callers need no null check of their own.
 */
#include "catalog_record.h"

QString CatalogRecord::title() const
{
    return m_story ? m_story->title : QString();
}

QString CatalogRecord::summary() const
{
    return m_story ? m_story->summary : QString();
}

QString CatalogRecord::slug() const
{
    return m_story ? m_story->slug : QString();
}

QUrl CatalogRecord::article() const
{
    return m_story ? m_story->article : QUrl();
}

bool CatalogRecord::hasImage() const
{
    return m_story && m_story->image.has_value();
}

QUrl CatalogRecord::image() const
{
    // hasImage() covers both a missing story and a missing picture, so both dereferences hold.
    return hasImage() ? *m_story->image : QUrl();
}

QString CatalogRecord::imageDescription() const
{
    return m_story ? m_story->imageDescription : QString();
}

QString CatalogRecord::coverDescription() const
{
    if (!m_story)
        return {};
    return m_story->imageDescription.isEmpty() ? m_story->title : m_story->imageDescription;
}

bool CatalogRecord::hasAudio() const
{
    return m_story && !m_story->audio.isEmpty();
}

bool CatalogRecord::hasReadingSample() const
{
    return m_story && m_story->epub.has_value();
}

Story CatalogRecord::readingSample() const
{
    return hasReadingSample() ? storyFromCatalog(*m_story) : Story();
}

bool CatalogRecord::operator==(const CatalogRecord &other) const
{
    // Settles two empty records and two that share one story. Past this point, two separately
    // built stories still match when their contents are equal.
    if (m_story == other.m_story)
        return true;
    return m_story && other.m_story && *m_story == *other.m_story;
}
