#include "book_chapters.h"

#include "book.h"
#include "chapter_prolog.h"
#include "epub_paths.h"
#include "errors.h"
#include "html_document.h"

#include <QHash>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <exception>
#include <optional>

namespace {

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

// The img element that shows a picture of the book, or null when the reference names no
// picture that the manifest declares in one of the types the reader shows.
html::Element *embeddedPicture(html::Document &document, const html::Element &picture, const Book &book,
                               const QString &chapterPath)
{
    const auto path = picturePath(pictureReference(picture), chapterPath);
    if (!path)
        return nullptr;
    const auto file = std::dynamic_pointer_cast<const Mfile>(book.files().value(*path));
    if (!file || !isEmbeddableType(file->mimeType()))
        return nullptr;
    const QString source = QStringLiteral("data:") + file->mimeType() + QStringLiteral(";base64,")
                         + QString::fromLatin1(file->file().content.toBase64());
    return document.createElement(u"img", {
        {.ns = html::AttributeNamespace::none, .name = QStringLiteral("src"), .value = source},
        {.ns = html::AttributeNamespace::none,
         .name = QStringLiteral("alt"),
         .value = picture.attribute(u"alt").value_or(QStringLiteral("Buchillustration"))},
    });
}

// An img takes its own place; an SVG image takes the place of the element that wraps it.
// Several images in one wrapper each become an img, in document order, where the wrapper
// was, so that no picture of the book is lost; a wrapper without a picture that can be shown
// goes away.
void embedPictures(html::Document &document, html::Element &body, const Book &book, const QString &chapterPath)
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
        if (html::Element *image = embeddedPicture(document, *picture, book, chapterPath))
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
    const Book book = Book::from(bytes);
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
        html::Document document = html::parseDocument(withoutInternalSubset(QString::fromUtf8(file.content)));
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
        embedPictures(document, *body, book, file.name);

        const html::Element *container = body;
        const QList<html::Element *> children = body->elementChildren();
        if (children.size() == 1 && (children[0]->localName() == u"section" || children[0]->localName() == u"article"))
            container = children[0];
        QStringList paragraphs;
        for (const html::Element *child : container->elementChildren())
            paragraphs.append(child->outerHtml());
        if (paragraphs.isEmpty())
            continue;

        QString title;
        if (heading)
            title = *heading;
        else if (body->first(imageSelector()))
            title = QStringLiteral("Cover");
        else
            title = QStringLiteral("Abschnitt ") + QString::number(chapters.size() + 1);
        chapters.append({.id = entry.idref, .paragraphs = std::move(paragraphs), .title = std::move(title)});
    }
    if (chapters.isEmpty())
        throw FormatError(QStringLiteral("Leeres EPUB"));
    return chapters;
}

namespace {

// QtConcurrent carries only QException across threads; any other error travels here.
struct ParseOutcome
{
    QList<Chapter> chapters;
    std::exception_ptr error;
};

// Kept apart from the coroutine: g++ 12 mishandles a lambda that captures a coroutine's
// parameter, destroying the caller's copy of it.
QFuture<ParseOutcome> startParse(QByteArray bytes)
{
    return QtConcurrent::run([bytes = std::move(bytes)] {
        ParseOutcome outcome;
        try {
            outcome.chapters = parseEpub(bytes);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

} // namespace

QCoro::Task<QList<Chapter>> parseEpubOnWorker(QByteArray bytes)
{
    ParseOutcome outcome = co_await startParse(std::move(bytes));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.chapters);
}
