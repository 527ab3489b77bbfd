#pragma once

// The album page of a story with audio: its title, cover and summary; the audio block below
// them takes the story's files.

#include "catalog.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// How the cover is described to assistive technology: the story's own description, else
// "Cover von " and the title.
[[nodiscard]] QString coverDescription(const CatalogStory &story);

class AlbumPlayerState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A CatalogStoryRef (or CatalogStory) as a variant made by C++.
    Q_PROPERTY(QVariant story READ story WRITE setStory NOTIFY storyChanged)
    Q_PROPERTY(QString title READ title NOTIFY storyChanged)
    Q_PROPERTY(QUrl image READ image NOTIFY storyChanged)
    Q_PROPERTY(QString coverDescription READ coverDescriptionText NOTIFY storyChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY storyChanged)
    Q_PROPERTY(QVariant files READ files NOTIFY storyChanged)

public:
    explicit AlbumPlayerState(QObject *parent = nullptr);

    [[nodiscard]] QVariant story() const { return m_storyValue; }
    void setStory(const QVariant &story);
    [[nodiscard]] QString title() const;
    // Empty when the story has no picture.
    [[nodiscard]] QUrl image() const;
    [[nodiscard]] QString coverDescriptionText() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QVariant files() const;

Q_SIGNALS:
    void storyChanged();

private:
    QVariant m_storyValue;
    CatalogStoryRef m_story;
};
