/*
 * Opens a publication in one pass that runs inside the Book constructor. Decoded archive entries
 * become a map keyed by lower-cased path, container.xml names the package document, and
 * readPackage fills metadata, manifest, spine and guide from it. Only then can readToc run,
 * because the id of the table of contents and the file behind it both come out of readPackage.
 * Structural faults raise Berror and end the construction, while a manifest item whose file is
 * absent is only reported. The accessors at the end derive title, author and language from the
 * collected metadata on each call.
 */
#include "book.h"

#include "berror.h"
#include "epub_diagnostics.h"
#include "epub_paths.h"
#include "epub_xml.h"

#include <QMimeDatabase>

#include <utility>

namespace {

// Elements are recognised by namespace URI and local name, so a package may use whatever prefix it
// likes. The comparison is exact, down to the closing slash of the NCX one.
const QString containerNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container");
const QString opfNamespace = QStringLiteral("http://www.idpf.org/2007/opf");
const QString ncxNamespace = QStringLiteral("http://www.daisy.org/z3986/2005/ncx/");

QString mimeTypeByExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = name.mid(dot + 1).toLower();
    // Without a dot the whole name would pass for an extension, and in "a.b/c" the last dot
    // belongs to a folder, giving "b/c". Neither names a type.
    if (dot < 0 || extension.contains(u'/'))
        return QStringLiteral("application/octet-stream");
    // Only the last suffix decides: "x.tar.gz" is looked up as "file.gz". MatchExtension keeps the
    // lookup from opening a file of that name on disk.
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("application/octet-stream") : type.name();
}

QString metaValue(const QList<Xitem> &meta, const QString &name, const QString &fallback)
{
    // The fallback covers an absent item only; one that is present but empty yields the empty
    // text.
    const auto item = XGetItem::find(meta, name);
    return item ? item->value() : fallback;
}

} // namespace

// The type is worked out from m_file and not from the parameter, which has been moved from by
// then. This relies on m_file being declared before m_mimeType.
Bfile::Bfile(std::shared_ptr<const ArchiveFile> file, std::optional<QString> mimeType)
    : m_file(std::move(file))
    , m_mimeType(mimeType ? std::move(*mimeType) : mimeTypeByExtension(m_file->name))
{ }

BookFiles Bfile::from(const Archive &archive)
{
    BookFiles files;
    for (const auto &entry : archive)
        files.insert(entry->name.toLower(), std::make_shared<const Bfile>(entry));
    return files;
}

QDomDocument Bfile::asXdoc() const
{
    return xdocFromBytes(m_file->content);
}

Version Version::from(const QString &text)
{
    // The dot is part of the test, so "10.0" is not taken for version 1, and a bare "3" is
    // refused.
    if (text.startsWith(u"1."))
        return epub1;
    if (text.startsWith(u"2."))
        return epub2;
    if (text.startsWith(u"3."))
        return epub3;
    throw Berror(QStringLiteral("version ") + text + QStringLiteral(" unimplemented"));
}

QString Version::toString() const
{
    switch (m_value) {
    case epub1:
        return QStringLiteral("Version.epub1");
    case epub2:
        return QStringLiteral("Version.epub2");
    case epub3:
        return QStringLiteral("Version.epub3");
    }
    // The switch covers each enumerator; a new one needs its own case, since reaching this point
    // is undefined behaviour.
    Q_UNREACHABLE();
}

Book Book::from(const QByteArray &bytes, qint64 maxInflatedBytes)
{
    return Book(decodeZip(bytes, maxInflatedBytes));
}

Book::Book(Archive archive)
    : m_origin(QStringLiteral("Book.from"))
    , m_archive(std::move(archive))
{
    if (m_archive.isEmpty())
        throw Berror(QStringLiteral("no files (broken epub+zip)"));
    m_files = Bfile::from(m_archive);
    // An empty result is not rejected here; the lookup below then fails and reports the package as
    // not found.
    m_rootFilename = getRootFile(m_files);
    const auto packageFile = MapLowerCaseExt::get(m_files, m_rootFilename);
    if (!packageFile)
        throw Berror(QStringLiteral("package ") + m_rootFilename + QStringLiteral(" not found"));
    readPackage(**packageFile);
    // value() gives a null pointer for an unknown id, so a book without an NCX opens with an empty
    // table of contents.
    if (const auto tocFile = m_manifest.value(m_tocId))
        readToc(*tocFile);
}

QString Book::getRootFile(const BookFiles &files)
{
    const auto container = MapLowerCaseExt::get(files, QStringLiteral("META-INF/container.xml"));
    if (!container)
        throw Berror(QStringLiteral("no META-INF/container.xml"));
    const QDomElement root = (*container)->asXdoc().documentElement();
    if (root.namespaceURI() != containerNamespace || localNameOf(root) != u"container")
        return {};
    // A missing "rootfiles" gives a null element, which has no children and no attributes, so each
    // later step passes the absence on until it becomes the empty text.
    const QDomElement rootfile
        = childElementNamed(childElementNamed(root, QStringLiteral("rootfiles")), QStringLiteral("rootfile"));
    return attributeNamed(rootfile, QStringLiteral("full-path")).value_or(QString());
}

void Book::readPackage(const Bfile &packageFile)
{
    const QDomElement package = packageFile.asXdoc().documentElement();
    if (package.namespaceURI() != opfNamespace || localNameOf(package) != u"package")
        throw Berror(QStringLiteral("broken package"));
    // A missing version attribute arrives as the empty text, which Version::from refuses with
    // Berror.
    m_version = Version::from(attributeNamed(package, QStringLiteral("version")).value_or(QString()));

    const QDomElement metadata = childElementNS(package, opfNamespace, QStringLiteral("metadata"));
    if (metadata.isNull())
        throw Berror(QStringLiteral("metadata missing"));
    const QDomElement manifest = childElementNS(package, opfNamespace, QStringLiteral("manifest"));
    if (manifest.isNull())
        throw Berror(QStringLiteral("manifest missing"));
    const QDomElement spine = childElementNS(package, opfNamespace, QStringLiteral("spine"));
    if (spine.isNull())
        throw Berror(QStringLiteral("spine missing"));
    // The guide alone is optional, so its absence is not an error.
    const QDomElement guide = childElementNS(package, opfNamespace, QStringLiteral("guide"));

    m_meta = Xitem::parse(metadata);

    const QString folder = rootFolder();
    for (const Xitem &item : Xitem::parse(manifest)) {
        const QMap<QString, QString> &attr = item.attr();
        // The cover is stored under "cover-image" instead of its id, and only when that is the
        // entire value of properties.
        const QString key = attr.value(QStringLiteral("properties")) == u"cover-image"
            ? QStringLiteral("cover-image")
            : attr.value(QStringLiteral("id"));
        const auto href = attr.constFind(QStringLiteral("href"));
        if (href == attr.constEnd() || key.isEmpty())
            continue;
        // A fragment names a place inside the file (DocBook declares one item per section);
        // only an escaped "%23" belongs to the file's name.
        const QString path = combineHref(decodeUri(href->section(u'#', 0, 0)), folder).toLower();
        // With the package at "OEBPS/content.opf", the href "Text/ch1.xhtml#p2" has become
        // "oebps/text/ch1.xhtml", the form in which Bfile::from stored its keys.
        const auto existing = m_files.constFind(path);
        if (existing == m_files.constEnd()) {
            epubDiagnostic(QStringLiteral("missing ") + m_origin + u'(' + path + u')');
            continue;
        }
        const auto mediaType = attr.constFind(QStringLiteral("media-type"));
        // The new object shares the archive entry, so the content is not duplicated. It replaces
        // the plain Bfile under the same path, so files() reports the declared media type as well.
        auto file = std::make_shared<const Mfile>(
            (*existing)->entry(), mediaType == attr.constEnd() ? std::nullopt : std::optional<QString>(*mediaType));
        m_files.insert(path, file);
        // The move comes last because the insert above still needs the pointer.
        m_manifest.insert(key, std::move(file));
    }

    // Without this attribute m_tocId keeps its initial "toc.ncx", which is then tried as a
    // manifest id.
    if (const auto toc = XAttrFind::find(spine.attributes(), QStringLiteral("toc")))
        m_tocId = *toc;

    for (const Xitem &item : Xitem::parse(spine)) {
        const auto idref = item.attr().constFind(QStringLiteral("idref"));
        if (idref == item.attr().constEnd())
            throw Berror(QStringLiteral("spine error, missing idref"));
        const auto file = m_manifest.constFind(*idref);
        // An item skipped in the manifest loop becomes fatal here if the spine refers to it, so
        // each stored Spine entry has a file.
        if (file == m_manifest.constEnd())
            throw Berror(QStringLiteral("spine error, file not found id:") + *idref);
        m_spine.append({
            .idref = *idref,
            .linear = item.attr().value(QStringLiteral("linear"), QStringLiteral("yes")),
            .file = *file,
        });
    }

    if (!guide.isNull())
        m_guide = Xitem::parse(guide);
}

void Book::readToc(const Mfile &tocFile)
{
    QDomDocument document = tocFile.asXdoc();
    // item(0) of an empty list is a null node, so a document without an ncx element in this
    // namespace leaves the table empty. One that cannot be parsed still raises out of the
    // constructor.
    const QDomElement ncx = document.elementsByTagNameNS(ncxNamespace, QStringLiteral("ncx")).item(0).toElement();
    if (ncx.isNull())
        return;
    const QDomElement navMap = childElementNS(ncx, ncxNamespace, QStringLiteral("navMap"));
    if (navMap.isNull())
        return;
    m_toc = Xnav::from(navMap);
}

QString Book::rootFolder() const
{
    // A package at the top of the archive gives the empty folder.
    return directoryFromFile(m_rootFilename);
}

QString Book::title() const
{
    return metaValue(m_meta, QStringLiteral("title"), QStringLiteral("No name"));
}

QString Book::author() const
{
    return metaValue(m_meta, QStringLiteral("creator"), QStringLiteral("Unknwown"));
}

std::optional<QString> Book::language() const
{
    const auto item = XGetItem::find(m_meta, QStringLiteral("language"));
    if (!item)
        return std::nullopt;
    return item->value();
}

QString Book::toString() const
{
    // Passing all three texts in one arg() call keeps a "%2" inside a title from being replaced in
    // its turn.
    return QStringLiteral("Book(title: \"%1\", author: \"%2\", language: \"%3\")")
        .arg(title(), author(), language().value_or(QString()));
}
