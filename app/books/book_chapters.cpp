#include "book_chapters.h"

#include "book.h"
#include "chapter_prolog.h"
#include "chapter_sanitizer.h"
#include "epub_paths.h"
#include "epub_zip.h"
#include "errors.h"
#include "html_document.h"
#include "worker.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// Only a chapter whose document type declares an internal subset has its text rewritten
// first; the others are parsed from their bytes as they are.
html::Document parseChapter(const QByteArray &content, const html::ParseLimits &limits)
{
    if (content.contains('[')) {
        const QString text = QString::fromUtf8(content);
        const QString withoutSubset = withoutInternalSubset(text);
        if (withoutSubset.size() != text.size())
            return html::parseDocument(withoutSubset, limits);
    }
    return html::parseDocumentUtf8(content, limits);
}

// What parsing one chapter may hold at once. A chapter's tree takes 5 to 10 bytes per byte of
// ordinary markup and some 50 for markup that is nothing but tags, so a book of a few
// kilobytes whose chapter inflates to megabytes of tags or attributes would otherwise take
// hundreds of megabytes: the parse keeps to 24 MiB plus twice the file's size, which with
// the inflated chapters and the text they give keeps a book within four times its size
// plus 64 MB. Real chapters of a few hundred kilobytes need a few megabytes.
html::ParseLimits chapterParseLimits(qsizetype fileSize)
{
    html::ParseLimits limits;
    limits.maxWorkBytes = (qsizetype(24) << 20) + 2 * fileSize;
    return limits;
}

const html::Selector &headingSelector()
{
    static const html::Selector selector(u"h1,h2");
    return selector;
}

const html::Selector &removedSelector()
{
    static const html::Selector selector(u"script,style,link,iframe,object,video,audio,source");
    return selector;
}

const html::Selector &pictureSelector()
{
    static const html::Selector selector(u"img,svg image");
    return selector;
}

const html::Selector &imageSelector()
{
    static const html::Selector selector(u"img");
    return selector;
}

QString pictureReference(const html::Element &picture)
{
    if (auto source = picture.attribute(u"src"))
        return *source;
    if (auto href = picture.attribute(u"href"))
        return *href;
    return picture.attribute(u"href", html::AttributeNamespace::xlink).value_or(QString());
}

// The archive path that a picture reference names from the chapter at `chapterPath`, or none
// when it names nothing inside the archive: web addresses, data URIs, absolute paths and
// paths that climb above the archive root.
std::optional<QString> picturePath(const QString &reference, const QString &chapterPath)
{
    const QUrl url(reference);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() || path.startsWith(u'/'))
        return std::nullopt;

    QStringList segments = chapterPath.toLower().split(u'/');
    segments.removeLast();
    for (const QString &step : path.split(u'/')) {
        if (step == u".")
            continue;
        if (step == u"..") {
            if (segments.isEmpty())
                return std::nullopt;
            segments.removeLast();
        } else {
            segments.append(step);
        }
    }
    // Manifest paths are decoded before they are lower-cased, so a picture's path is too:
    // an escaped capital letter such as %C3%84 must meet the lower-case key of its file.
    return decodeUri(segments.join(u'/').toLower()).toLower();
}

bool isEmbeddableType(const QString &mimeType)
{
    return mimeType == u"image/jpeg" || mimeType == u"image/png" || mimeType == u"image/gif"
        || mimeType == u"image/webp";
}

// What the chapters of one book may hold in all, in characters: the book's text and its
// pictures as data URIs. A book of a few kilobytes could otherwise name one large picture a
// thousand times, or inflate to one enormous chapter; a real book's chapters, pictures
// included, stay well below four times the size of its file.
class OutputBudget
{
public:
    explicit OutputBudget(qsizetype fileSize)
        : m_remaining((qsizetype(8) << 20) + 4 * fileSize)
    { }

    // Takes `characters` from the budget; FormatError naming `chapter` when they do not fit.
    void charge(qsizetype characters, const QString &chapter)
    {
        if (characters > m_remaining)
            throw FormatError(QStringLiteral("EPUB-Kapitel zu groß: ") + chapter);
        m_remaining -= characters;
    }

    [[nodiscard]] qsizetype remaining() const { return m_remaining; }

private:
    qsizetype m_remaining;
};

// Real books shrink in their archive to a half (pictures) or a fifth (text) of their size;
// a small file that inflates to a hundred megabytes is a ZIP bomb, whose bytes alone would
// be more than its chapters may ever hold.
qint64 maxInflatedBytesOf(qsizetype fileSize)
{
    return std::min(defaultMaxInflatedBytes, (qint64(16) << 20) + 16 * qint64(fileSize));
}

// Real chapters hold a few hundred kilobytes of markup; the HTML parser reads about 20 MB a
// second, so a chapter beyond this would hold the book for long.
constexpr qsizetype maxChapterBytes = qsizetype(8) << 20;

// Each picture is encoded once, however often a chapter shows it.
struct PictureContext
{
    const Book &book;
    OutputBudget &budget;
    QHash<QString, QString> dataUris;
    qsizetype chargedInChapter = 0;
};

// The img element that shows a picture of the book, or null when the reference names no
// picture that the manifest declares in one of the types the reader shows.
html::Element *embeddedPicture(
    html::Document &document, const html::Element &picture, PictureContext &context, const QString &chapterPath)
{
    const auto path = picturePath(pictureReference(picture), chapterPath);
    if (!path)
        return nullptr;
    const auto file = std::dynamic_pointer_cast<const Mfile>(context.book.files().value(*path));
    if (!file || !isEmbeddableType(file->mimeType()))
        return nullptr;
    auto known = context.dataUris.constFind(*path);
    if (known == context.dataUris.cend()) {
        // The encoded size is known before anything is encoded.
        const qsizetype length = 13 + file->mimeType().size() + (file->file().content.size() + 2) / 3 * 4;
        context.budget.charge(length, chapterPath);
        context.chargedInChapter += length;
        known = context.dataUris.insert(*path,
            QStringLiteral("data:") + file->mimeType() + QStringLiteral(";base64,")
                + QString::fromLatin1(file->file().content.toBase64()));
    } else {
        context.budget.charge(known->size(), chapterPath);
        context.chargedInChapter += known->size();
    }
    const QString &source = *known;
    return document.createElement(u"img",
        {
            { .ns = html::AttributeNamespace::none, .name = QStringLiteral("src"), .value = source },
            { .ns = html::AttributeNamespace::none,
                .name = QStringLiteral("alt"),
                .value = picture.attribute(u"alt").value_or(QStringLiteral("Buchillustration")) },
        });
}

// An img takes its own place; an SVG image takes the place of the element that wraps it.
// Several images in one wrapper each become an img, in document order, where the wrapper
// was, so that no picture of the book is lost; a wrapper without a picture that can be shown
// goes away.
void embedPictures(html::Document &document, html::Element &body, PictureContext &context, const QString &chapterPath)
{
    QList<html::Element *> targets;
    QHash<html::Element *, QList<html::Element *>> replacements;
    for (html::Element *picture : body.all(pictureSelector())) {
        html::Element *target = picture->localName() == u"img" ? picture : picture->parentElement();
        if (!target)
            continue;
        if (!replacements.contains(target))
            targets.append(target);
        QList<html::Element *> &images = replacements[target];
        if (html::Element *image = embeddedPicture(document, *picture, context, chapterPath))
            images.append(image);
    }
    for (html::Element *target : std::as_const(targets)) {
        html::Node *parent = target->parentNode();
        if (!parent)
            continue;
        const QList<html::Element *> &images = replacements[target];
        for (html::Element *image : images)
            parent->insertBefore(image, target);
        target->remove();
    }
}

} // namespace

QList<Chapter> parseEpub(const QByteArray &bytes)
{
    const Book book = Book::from(bytes, maxInflatedBytesOf(bytes.size()));
    OutputBudget budget(bytes.size());
    const html::ParseLimits parseLimits = chapterParseLimits(bytes.size());
    PictureContext pictures { book, budget, {} };
    QList<Chapter> chapters;
    // Spine entries for the sections of one file follow each other; the file is one chapter.
    const ArchiveFile *previousFile = nullptr;
    for (const Spine &entry : book.spine()) {
        if (entry.idref == u"nav" || entry.linear == u"no")
            continue;
        const ArchiveFile &file = entry.file->file();
        if (&file == previousFile)
            continue;
        previousFile = &file;
        // Parsing costs a few times the chapter's size, so it must fit before it starts.
        if (file.content.size() > std::min(budget.remaining(), maxChapterBytes))
            throw FormatError(QStringLiteral("EPUB-Kapitel zu groß: ") + file.name);
        html::Document document = parseChapter(file.content, parseLimits);
        if (document.exceedsLimits())
            throw FormatError(QStringLiteral("EPUB-Kapitel nicht lesbar: ") + file.name + QStringLiteral(" (")
                + document.problem() + u')');
        if (!document.isComplete())
            throw FormatError(QStringLiteral("EPUB-Kapitel nicht lesbar: ") + file.name);
        html::Element *body = document.body();
        if (!body)
            throw FormatError(QStringLiteral("EPUB-Kapitel ohne body: ") + file.name);

        std::optional<QString> heading;
        if (const html::Element *element = body->first(headingSelector()))
            heading = element->textContent().trimmed();

        for (html::Element *element : body->all(removedSelector()))
            element->remove();
        // Encoded pictures are kept for one chapter only: the paragraphs hold copies anyway.
        pictures.dataUris.clear();
        pictures.chargedInChapter = 0;
        embedPictures(document, *body, pictures, file.name);
        sanitizeChapter(*body);

        const html::Element *container = body;
        const QList<html::Element *> children = body->elementChildren();
        if (children.size() == 1 && (children[0]->localName() == u"section" || children[0]->localName() == u"article"))
            container = children[0];
        QStringList paragraphs;
        qsizetype characters = 0;
        for (const html::Element *child : container->elementChildren()) {
            paragraphs.append(child->outerHtml());
            characters += paragraphs.last().size();
        }
        // The pictures in them are paid for already.
        budget.charge(std::max<qsizetype>(0, characters - pictures.chargedInChapter), file.name);
        if (paragraphs.isEmpty())
            continue;

        QString title;
        if (heading)
            title = *heading;
        else if (body->first(imageSelector()))
            title = QStringLiteral("Cover");
        else
            title = QStringLiteral("Abschnitt ") + QString::number(chapters.size() + 1);
        chapters.append({ .id = entry.idref, .paragraphs = std::move(paragraphs), .title = std::move(title) });
    }
    if (chapters.isEmpty())
        throw FormatError(QStringLiteral("Leeres EPUB"));
    // Worked out here, off the UI thread, once every chapter document is gone.
    for (Chapter &chapter : chapters)
        chapter.splitParagraphs = splitParagraphs(chapter.paragraphs);
    return chapters;
}

QCoro::Task<QList<Chapter>> parseEpubOnWorker(QByteArray bytes)
{
    return onWorker([bytes = std::move(bytes)] { return parseEpub(bytes); });
}
