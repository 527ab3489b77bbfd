#pragma once

// The screens' record of one youth book story: what the shelf's cards and the story page show,
// and what the reader needs to open the book. Built from a catalog story, or taken from the
// youth books that come with the app.

#include "catalog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class Story
{
    Q_GADGET
    QML_VALUE_TYPE(story)
    QML_UNCREATABLE("Stories come from the catalog or the built-in books.")
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString imageAsset MEMBER imageAsset CONSTANT)
    Q_PROPERTY(QString imageDescription MEMBER imageDescription CONSTANT)
    Q_PROPERTY(QString summary MEMBER summary CONSTANT)
    Q_PROPERTY(QString slug MEMBER slug CONSTANT)
    Q_PROPERTY(QString epub MEMBER epub CONSTANT)
    Q_PROPERTY(QString startChapter MEMBER startChapter CONSTANT)
    Q_PROPERTY(QUrl imageUrl READ imageUrlOrEmpty CONSTANT)
    Q_PROPERTY(bool hasImageUrl READ hasImageUrl CONSTANT)
    Q_PROPERTY(bool hasAudio READ hasAudio CONSTANT)
    // The audio files (QList<AudioItem>) for the audio player.
    Q_PROPERTY(QVariant audioFiles READ audioFiles CONSTANT)
    Q_PROPERTY(QString fallbackImage READ fallbackImage CONSTANT)
    Q_PROPERTY(QUrl fallbackImageUrl READ fallbackImageUrl CONSTANT)
    Q_PROPERTY(QString coverAsset READ coverAsset CONSTANT)
    Q_PROPERTY(QString callToAction READ callToAction CONSTANT)

public:
    QString title;
    // File name under "assets/images/"; empty when the app brings no picture for the story.
    QString imageAsset;
    QString imageDescription;
    QString summary;
    QString slug;
    QString epub;
    QString startChapter;
    std::optional<QUrl> imageUrl;
    QList<AudioItem> audio;

    bool operator==(const Story &) const = default;

    [[nodiscard]] QUrl imageUrlOrEmpty() const { return imageUrl.value_or(QUrl()); }
    [[nodiscard]] bool hasImageUrl() const { return imageUrl.has_value(); }
    [[nodiscard]] bool hasAudio() const { return !audio.isEmpty(); }
    [[nodiscard]] QVariant audioFiles() const { return QVariant::fromValue(audio); }
    // Asset key of the picture shown when there is no network picture or it fails to load:
    // the story's own picture, else the youth section's menu picture.
    [[nodiscard]] QString fallbackImage() const;
    // The same as an asset picture URL.
    [[nodiscard]] QUrl fallbackImageUrl() const;
    // Asset key of the story's own picture; empty when it has none.
    [[nodiscard]] QString coverAsset() const;
    // The card's call to action.
    [[nodiscard]] QString callToAction() const;
};

// The youth books that come with the app, shown before any catalog has been loaded and
// lending their pictures and start chapters to the catalog's stories of the same slug.
[[nodiscard]] const QList<Story> &builtInStories();
[[nodiscard]] const Story *builtInStory(const QString &slug);

// The card of a catalog story with an EPUB address.
[[nodiscard]] Story storyFromCatalog(const CatalogStory &record);
