/*
 * Builds Story records from two sources: a fixed list of built-in books, and catalog records
 * completed from the built-in book with the same slug. In a joined story the title, summary, EPUB
 * address and audio come from the record, while the picture file and start chapter come from the
 * built-in row. The picture keys and the call to action are worked out from these fields on each
 * call.
 */
#include "story.h"

#include "assets.h"
#include "build_settings.h"

namespace {

const QString imagesFolder = QStringLiteral("assets/images/");
const QString youthMenuPicture = QStringLiteral("assets/menu/jugend-geschichten.webp");

QString bookAddress(const QString &slug)
{
    return QStringLiteral("https://%1/e-books/%2.epub").arg(BuildSettings::downloadsHost(), slug);
}

Story builtIn(
    QString title, QString imageAsset, QString imageDescription, QString summary, QString slug, QString startChapter)
{
    Story story;
    story.title = std::move(title);
    story.imageAsset = std::move(imageAsset);
    story.imageDescription = std::move(imageDescription);
    story.summary = std::move(summary);
    // Must run before the next line moves slug away, or the address could be built from an empty
    // name.
    story.epub = bookAddress(slug);
    story.slug = std::move(slug);
    story.startChapter = std::move(startChapter);
    return story;
}

} // namespace

QString Story::fallbackImage() const
{
    // For example, "laterne-im-nebelwald.png" becomes "assets/images/laterne-im-nebelwald.png".
    return imageAsset.isEmpty() ? youthMenuPicture : imagesFolder + imageAsset;
}

QUrl Story::fallbackImageUrl() const
{
    return assetPictureUrl(fallbackImage());
}

QString Story::coverAsset() const
{
    return imageAsset.isEmpty() ? QString() : imagesFolder + imageAsset;
}

QString Story::callToAction() const
{
    return audio.isEmpty() ? QStringLiteral("Buch entdecken →") : QStringLiteral("Lesen und hören →");
}

const QList<Story> &builtInStories()
{
    // Built once, on the first call, and constant from then on, so references and pointers to its
    // elements stay valid while the program runs.
    static const QList<Story> stories {
        builtIn(QStringLiteral("Die Laterne im Nebelwald"), QStringLiteral("laterne-im-nebelwald.png"),
            QStringLiteral("Eine Laterne leuchtet zwischen hohen Bäumen im Nebel."),
            QStringLiteral("Als im Nebelwald die Wege verschwinden, folgt Ida einem Licht, das niemand sonst "
                           "sieht. Sie findet einen Weg zurück und eine Freundin, mit der sie nicht gerechnet "
                           "hat."),
            QStringLiteral("die-laterne-im-nebelwald"), QStringLiteral("ch1")),
        builtIn(QStringLiteral("Das Funkgerät auf dem Dachboden"), QStringLiteral("funkgeraet-auf-dem-dachboden.png"),
            QStringLiteral("Ein altes Funkgerät steht auf einer Holzkiste unter einem Dachfenster."),
            QStringLiteral("Auf dem Dachboden seiner Großmutter findet Jonas ein Funkgerät, das plötzlich "
                           "rauscht. Jemand antwortet, aber die Stimme klingt, als käme sie aus einer anderen "
                           "Zeit."),
            QStringLiteral("das-funkgeraet-auf-dem-dachboden"), QStringLiteral("ch001_xhtml")),
        builtIn(QStringLiteral("Mira und der Sternenkompass"), QStringLiteral("mira-und-der-sternenkompass.webp"),
            QStringLiteral("Ein Kompass aus Messing liegt auf einer Sternenkarte."),
            QStringLiteral("Miras Kompass zeigt nicht nach Norden, sondern zu dem, was man verloren hat. Auf "
                           "einer Reise durch die Sommernacht lernt sie, wonach sie wirklich sucht. Eine "
                           "Geschichte über Mut und Neugier."),
            QStringLiteral("mira-und-der-sternenkompass"), QStringLiteral("ch1")),
    };
    return stories;
}

// The result points into the static list, so the caller must not delete it; an unknown slug gives
// nullptr.
const Story *builtInStory(const QString &slug)
{
    for (const Story &story : builtInStories()) {
        if (story.slug == slug)
            return &story;
    }
    return nullptr;
}

Story storyFromCatalog(const CatalogStory &record)
{
    const Story *row = builtInStory(record.slug);
    Story story;
    story.title = record.title;
    story.imageAsset = row ? row->imageAsset : QString();
    // The description falls back from the record's own text to the built-in book's and then to the
    // title, so it is empty only when the title is too.
    if (!record.imageDescription.isEmpty())
        story.imageDescription = record.imageDescription;
    else if (row && !row->imageDescription.isEmpty())
        story.imageDescription = row->imageDescription;
    else
        story.imageDescription = record.title;
    story.summary = record.summary;
    story.slug = record.slug;
    // Percent-encodes the address, so a space becomes %20; a record without one gives an empty
    // string.
    story.epub = record.epub ? record.epub->toString(QUrl::FullyEncoded) : QString();
    // The slug "das-funkgeraet-auf-dem-dachboden" gets "ch001_xhtml" from its row, while a slug
    // without a row gets "ch1".
    story.startChapter = row ? row->startChapter : QStringLiteral("ch1");
    // A built-in book keeps its bundled picture: imageUrl stays unset for it even when the record
    // has an image.
    if (!row)
        story.imageUrl = record.image;
    story.audio = record.audio;
    return story;
}
