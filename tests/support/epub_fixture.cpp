/*
 * Turns an EpubFixture into the bytes of a ZIP archive, wholly in memory. build generates the
 * container, package, NCX and nav documents from the fixture's fields, takes a replacement where
 * the test set one, adds the items' files and hands the list to writeZip. writeZip lets libzip
 * write into a memory buffer and reads it back after closing the archive. Paths inside the book
 * are relative to the package document's folder, which build puts before each name. Generated
 * values are XML-escaped, while chapter bodies and extra metadata go in raw.
 */
#include "epub_fixture.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QStringList>
#include <QUrl>

#include <zip.h>

#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

// The message is copied into the exception before unwinding runs the guard that finishes the error
// object.
[[noreturn]] void fail(const std::string &what, zip_error_t *error)
{
    throw std::runtime_error("writeZip: " + what + ": " + zip_error_strerror(error));
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QString folderOf(const QString &path)
{
    // "OEBPS/content.opf" gives "OEBPS/", with the slash, and "content.opf" gives an empty text,
    // so a file name can be appended directly in both cases.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

QByteArray writeZip(const QList<ZipEntry> &entries)
{
    // libzip removes an archive that ends up empty instead of writing one; an empty archive
    // is only its end-of-central-directory record.
    if (entries.isEmpty())
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

    zip_error_t error;
    zip_error_init(&error);
    auto finishError = qScopeGuard([&error] { zip_error_fini(&error); });

    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        fail("buffer", &error);
    // The opened archive takes over one reference to the buffer and drops it on closing. This
    // second reference keeps the buffer alive so that the finished bytes can be read afterwards.
    zip_source_keep(target);
    auto freeTarget = qScopeGuard([target] { zip_source_free(target); });

    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        fail("open", &error);
    for (const ZipEntry &entry : entries) {
        // With 0 as the last argument libzip neither copies nor frees the data. It reads the
        // content only in zip_close, so the entries must stay unchanged until then.
        zip_source_t *source
            = zip_source_buffer(archive, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        // A successful add hands the source to the archive. After a failure it still belongs to
        // this function, which is why the branch below frees it; a null source takes the same
        // branch through -1.
        const zip_int64_t index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            // The error text belongs to the archive, so it is copied before the archive is
            // discarded.
            const std::string message = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("writeZip: add " + name.toStdString() + ": " + message);
        }
        zip_set_file_compression(archive, zip_uint64_t(index), entry.compressed ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // Compression and writing happen here. When closing fails the archive stays open and has to be
    // discarded; when it succeeds the handle is gone and must not be used again.
    if (zip_close(archive) != 0) {
        const std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("writeZip: close: " + message);
    }

    if (zip_source_open(target) != 0)
        fail("reopen", zip_source_error(target));
    auto closeTarget = qScopeGuard([target] { zip_source_close(target); });
    // The position at the end is the archive's size; the second seek returns to the start for
    // reading.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    // The array can start uninitialized because a read of fewer than size bytes throws instead of
    // returning it.
    QByteArray bytes(size, Qt::Uninitialized);
    if (zip_source_read(target, bytes.data(), zip_uint64_t(size)) != size)
        fail("read back", zip_source_error(target));
    return bytes;
}

EpubFixture &EpubFixture::chapter(const QString &id, const QString &bodyHtml, const QString &linear)
{
    // The id also names the file: "c1" becomes "Text/c1.xhtml". The spine refers to the item by
    // the same id, so ids should be unique within a fixture.
    items.append(EpubItem(
        id, QStringLiteral("Text/%1.xhtml").arg(id), QStringLiteral("application/xhtml+xml"), xhtmlDocument(bodyHtml)));
    spine.append(EpubSpineRef(id, linear));
    return *this;
}

EpubFixture &EpubFixture::resource(
    const QString &id, const QString &href, const QString &mediaType, const QByteArray &content)
{
    items.append(EpubItem(id, href, mediaType, content));
    return *this;
}

QByteArray EpubFixture::generatedContainerXml() const
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                          "  <rootfiles>\n"
                          "    <rootfile full-path=\"%1\" media-type=\"application/oebps-package+xml\"/>\n"
                          "  </rootfiles>\n"
                          "</container>\n")
        .arg(escaped(packagePath))
        .toUtf8();
}

QByteArray EpubFixture::generatedPackageXml() const
{
    QString metadata;
    // The same identifier stands in the NCX head as dtb:uid; change both together.
    metadata += QStringLiteral(
        "    <dc:identifier id=\"bookid\">urn:uuid:6f1c2a52-0000-4000-8000-000000000001</dc:identifier>\n");
    if (title)
        metadata += QStringLiteral("    <dc:title>%1</dc:title>\n").arg(escaped(*title));
    if (author)
        metadata += QStringLiteral("    <dc:creator>%1</dc:creator>\n").arg(escaped(*author));
    if (language)
        metadata += QStringLiteral("    <dc:language>%1</dc:language>\n").arg(escaped(*language));
    if (isEpub3())
        metadata += QStringLiteral("    <meta property=\"dcterms:modified\">2024-01-01T00:00:00Z</meta>\n");
    metadata += extraMetadata;

    QString manifest;
    const auto addItem
        = [&manifest](const QString &id, const QString &href, const QString &mediaType, const QString &properties) {
              manifest += QStringLiteral("    <item id=\"%1\" href=\"%2\"").arg(escaped(id), escaped(href));
              if (!mediaType.isEmpty())
                  manifest += QStringLiteral(" media-type=\"%1\"").arg(escaped(mediaType));
              if (!properties.isEmpty())
                  manifest += QStringLiteral(" properties=\"%1\"").arg(escaped(properties));
              manifest += QStringLiteral("/>\n");
          };
    // The generated nav document occupies the id "nav" and the file nav.xhtml, so an item using
    // either would clash with it.
    if (isEpub3())
        addItem(QStringLiteral("nav"), QStringLiteral("nav.xhtml"), QStringLiteral("application/xhtml+xml"),
            QStringLiteral("nav"));
    if (!ncxId.isEmpty())
        addItem(ncxId, QStringLiteral("toc.ncx"), QStringLiteral("application/x-dtbncx+xml"), {});
    for (const EpubItem &item : items)
        addItem(item.id, item.href, item.mediaType, item.properties);

    QString spineRefs;
    if (isEpub3() && navInSpine)
        spineRefs += QStringLiteral("    <itemref idref=\"nav\"/>\n");
    for (const EpubSpineRef &ref : spine) {
        spineRefs += QStringLiteral("    <itemref idref=\"%1\"").arg(escaped(ref.idref));
        if (!ref.linear.isEmpty())
            spineRefs += QStringLiteral(" linear=\"%1\"").arg(escaped(ref.linear));
        spineRefs += QStringLiteral("/>\n");
    }
    const QString spineTag = !ncxId.isEmpty() && spineTocAttribute
        ? QStringLiteral("<spine toc=\"%1\">").arg(escaped(ncxId))
        : QStringLiteral("<spine>");

    // The arguments are filled in by one call, which replaces the markers in a single pass.
    // Chained calls would also replace text such as "%2" occurring inside the metadata or the
    // manifest.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"%1\" unique-identifier=\"bookid\">\n"
        "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n%2  </metadata>\n"
        "  <manifest>\n%3  </manifest>\n"
        "  %4\n%5  </spine>\n"
        "</package>\n")
        .arg(escaped(version), metadata, manifest, spineTag, spineRefs)
        .toUtf8();
}

QByteArray EpubFixture::generatedNcxXml() const
{
    QString points;
    int order = 0;
    // The spine sets the reading order and the items supply the href. With the spine c2, c1 the
    // point for c2 gets playOrder 1 and c1 gets 2, whatever the order of the items. A spine entry
    // without a matching item adds no point and uses up no number.
    for (const EpubSpineRef &ref : spine) {
        for (const EpubItem &item : items) {
            if (item.id != ref.idref)
                continue;
            ++order;
            points += QStringLiteral("    <navPoint id=\"np%1\" playOrder=\"%1\">\n"
                                     "      <navLabel><text>%2</text></navLabel>\n"
                                     "      <content src=\"%3\"/>\n"
                                     "    </navPoint>\n")
                          .arg(QString::number(order), escaped(item.id), escaped(item.href));
        }
    }
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
        "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
        "  <head><meta name=\"dtb:uid\" content=\"urn:uuid:6f1c2a52-0000-4000-8000-000000000001\"/></head>\n"
        "  <docTitle><text>%1</text></docTitle>\n"
        "  <navMap>\n%2  </navMap>\n"
        "</ncx>\n")
        .arg(escaped(title.value_or(QString())), points)
        .toUtf8();
}

QByteArray EpubFixture::build() const
{
    const QString folder = folderOf(packagePath);
    // EPUB wants the mimetype file first and uncompressed, so that its text sits at a fixed place
    // near the start of the archive. Keep this entry at the front and its last argument false.
    QList<ZipEntry> entries {
        ZipEntry(QStringLiteral("mimetype"), "application/epub+zip", false),
        ZipEntry(QStringLiteral("META-INF/container.xml"), containerXml.value_or(generatedContainerXml())),
        ZipEntry(packagePath, packageXml.value_or(generatedPackageXml())),
    };
    if (!ncxId.isEmpty())
        entries.append(ZipEntry(folder + QStringLiteral("toc.ncx"), ncxXml.value_or(generatedNcxXml())));
    if (isEpub3()) {
        QString links;
        // The nav links the manifest items in their list order, pictures and styles included, not
        // just the spine.
        for (const EpubItem &item : items)
            links += QStringLiteral("<li><a href=\"%1\">%2</a></li>").arg(escaped(item.href), escaped(item.id));
        entries.append(ZipEntry(folder + QStringLiteral("nav.xhtml"),
            xhtmlDocument(QStringLiteral("<nav epub:type=\"toc\" id=\"toc\"><ol>%1</ol></nav>").arg(links),
                QStringLiteral("Inhalt"))));
    }
    QStringList written;
    for (const EpubItem &item : items) {
        // "Text/part%202.xhtml#s4" becomes "OEBPS/Text/part 2.xhtml". The fragment is cut before
        // decoding, so an encoded "%23" in a file name survives as part of the name.
        const QString name = folder + QUrl::fromPercentEncoding(item.href.section(u'#', 0, 0).toUtf8());
        // An item left out of the archive is not noted as written, so a later item with the same
        // name can still supply the file.
        if (item.inArchive && !written.contains(name)) {
            entries.append(ZipEntry(name, item.content));
            written.append(name);
        }
    }
    // These names are not compared with those above. libzip refuses to add a name twice, so a
    // repeated one makes writeZip throw.
    entries.append(extraEntries);
    return writeZip(entries);
}

QByteArray xhtmlDocument(const QString &bodyHtml, const QString &title)
{
    // Only the title is escaped; the body must already be well-formed XHTML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE html>\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
                          "<head><title>%1</title></head>\n"
                          "<body>%2</body>\n"
                          "</html>\n")
        .arg(escaped(title), bodyHtml)
        .toUtf8();
}

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name from which Qt could guess the format, so it must be given.
    image.save(&buffer, format);
    return bytes;
}

QByteArray minimalReadableBook(const QString &title)
{
    // The fixture's defaults make this an EPUB 3 book with both a nav document and an NCX.
    EpubFixture fixture;
    fixture.title = title;
    fixture.chapter(QStringLiteral("c1"), QStringLiteral("<h1>Kapitel 1</h1><p>Es war einmal.</p>"));
    return fixture.build();
}

} // namespace testsupport
