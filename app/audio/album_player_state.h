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

// Where the album page puts its cover and its player in a view of `width` x `height`: side by
// side from 1000 px on (the cover at most 40 % of the content), otherwise one column whose
// cover leaves room for the player in the first screen.
struct AlbumLayout
{
    bool sideBySide = false;
    double contentWidth = 0;
    double coverWidth = 0;
    double coverMaxHeight = 0;

    bool operator==(const AlbumLayout &) const = default;
};
inline constexpr double albumSideBySideWidth = 1000;
[[nodiscard]] AlbumLayout albumLayout(double width, double height);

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

    // albumLayout() for QML, one value at a time.
    Q_INVOKABLE static bool sideBySide(double width) { return albumLayout(width, 0).sideBySide; }
    Q_INVOKABLE static double contentWidth(double width) { return albumLayout(width, 0).contentWidth; }
    Q_INVOKABLE static double coverWidth(double width) { return albumLayout(width, 0).coverWidth; }
    Q_INVOKABLE static double coverMaxHeight(double width, double height)
    {
        return albumLayout(width, height).coverMaxHeight;
    }

Q_SIGNALS:
    void storyChanged();

private:
    QVariant m_storyValue;
    CatalogStoryRef m_story;
};
