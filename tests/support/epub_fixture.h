#pragma once

// Builds small EPUB 2 and EPUB 3 files in memory from a description, so that each test shows
// its case with a minimal book. The ZIP writer underneath also serves for archives that are
// deliberately not EPUBs.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace testsupport {

struct ZipEntry
{
    ZipEntry(QString name, QByteArray content, bool compressed = true)
        : name(std::move(name))
        , content(std::move(content))
        , compressed(compressed)
    { }

    QString name;
    QByteArray content;
    bool compressed = true;
};

// The entries, in this order, as a ZIP archive.
[[nodiscard]] QByteArray writeZip(const QList<ZipEntry> &entries);

// One manifest item and the archive file it names.
struct EpubItem
{
    EpubItem(QString id, QString href, QString mediaType, QByteArray content)
        : id(std::move(id))
        , href(std::move(href))
        , mediaType(std::move(mediaType))
        , content(std::move(content))
    { }

    QString id;
    // As the manifest writes it, relative to the package document's folder. For the archive it
    // loses its fragment ("part2.xhtml#s4") and is decoded; items that name one file share the
    // first one's content.
    QString href;
    QString mediaType; // empty: the item has no media-type attribute
    QByteArray content;
    QString properties; // empty: no properties attribute
    bool inArchive = true; // false: declared, but the file is left out of the archive
};

struct EpubSpineRef
{
    EpubSpineRef(QString idref, QString linear = {})
        : idref(std::move(idref))
        , linear(std::move(linear))
    { }

    QString idref;
    QString linear; // empty: no linear attribute
};

struct EpubFixture
{
    QString version = QStringLiteral("3.0"); // the package's version attribute; EPUB 3 gets a nav document
    QString packagePath = QStringLiteral("OEBPS/content.opf");
    std::optional<QString> title = QStringLiteral("Probebuch");
    std::optional<QString> author = QStringLiteral("Erika Beispiel");
    std::optional<QString> language = QStringLiteral("de");
    QString extraMetadata; // raw XML appended inside the metadata element
    QList<EpubItem> items;
    QList<EpubSpineRef> spine;
    QString ncxId = QStringLiteral("ncx"); // empty: no NCX at all
    bool spineTocAttribute = true; // the spine names the NCX with toc="<ncxId>"
    bool navInSpine = false; // EPUB 3: the nav document is the spine's first entry, idref "nav"
    std::optional<QByteArray> containerXml; // replaces the generated META-INF/container.xml
    std::optional<QByteArray> packageXml; // replaces the generated package document
    std::optional<QByteArray> ncxXml; // replaces the generated NCX
    QList<ZipEntry> extraEntries; // further archive files, after the book's own

    // Adds an XHTML chapter whose body holds `bodyHtml`, as a manifest item and a spine entry.
    EpubFixture &chapter(const QString &id, const QString &bodyHtml, const QString &linear = {});
    // Adds a manifest item that is not in the spine (pictures, styles).
    EpubFixture &resource(const QString &id, const QString &href, const QString &mediaType, const QByteArray &content);

    [[nodiscard]] bool isEpub3() const { return version.startsWith(u'3'); }
    [[nodiscard]] QByteArray generatedContainerXml() const;
    [[nodiscard]] QByteArray generatedPackageXml() const;
    [[nodiscard]] QByteArray generatedNcxXml() const;
    [[nodiscard]] QByteArray build() const;
};

// A complete XHTML document whose body holds `bodyHtml`.
[[nodiscard]] QByteArray xhtmlDocument(const QString &bodyHtml, const QString &title = QStringLiteral("Kapitel"));

// A picture's file bytes in `format` ("PNG", "JPEG"): the pictures of test books and of test sites.
[[nodiscard]] QByteArray encodedImage(const QImage &image, const char *format = "PNG");

// The smallest book that opens and yields one chapter ("c1": a heading and a paragraph).
[[nodiscard]] QByteArray minimalReadableBook(const QString &title = QStringLiteral("Probebuch"));

} // namespace testsupport
