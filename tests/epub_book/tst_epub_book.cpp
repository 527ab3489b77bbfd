/*
 * Builds small EPUB archives in memory and checks what Book::from() makes of them: the opened
 * book, the diagnostic lines or the text of the error. An EpubFixture describes the container,
 * package, spine, resources and NCX; a test changes the part it is about and then calls build(),
 * so changes have to come before that call. Tests of failures pass the bytes through failureOf(),
 * and tests of missing files keep a ReaderLines alive while the book opens. The smaller helpers
 * for paths, versions, lookups and ZIP decoding are also called directly.
 */
#include "berror.h"
#include "book.h"
#include "epub_diagnostics.h"
#include "epub_fixture.h"
#include "epub_paths.h"
#include "epub_xml.h"
#include "hostile_books.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using testsupport::EpubFixture;
using testsupport::EpubItem;
using testsupport::EpubSpineRef;
using testsupport::ZipEntry;

namespace {

// Collects the reader's own diagnostic lines while it lives.
class ReaderLines
{
public:
    // Installs its own sink and keeps the one that was there. The lambda holds this object's
    // address, which is why copying is disabled below.
    ReaderLines()
        : m_previous(setEpubDiagnosticSink([this](const QString &line) { m_lines.append(line); }))
    { }
    // Puts the previous sink back, so nested captures have to end in reverse order, as local
    // variables do.
    ~ReaderLines() { setEpubDiagnosticSink(std::move(m_previous)); }
    ReaderLines(const ReaderLines &) = delete;
    ReaderLines &operator=(const ReaderLines &) = delete;

    [[nodiscard]] const QStringList &lines() const { return m_lines; }

private:
    // Comes before m_previous, so the list is already constructed when that member's initializer
    // installs the sink.
    QStringList m_lines;
    EpubDiagnosticSink m_previous;
};

// The text form of the error that opening the book raised (what logs print), or none.
std::optional<QString> failureOf(const QByteArray &epub, qint64 maxInflatedBytes = defaultMaxInflatedBytes)
{
    // Errors of the EpubError family alone become text; an exception of another type passes
    // through to the test.
    try {
        (void)Book::from(epub, maxInflatedBytes);
    } catch (const EpubError &error) {
        return QString::fromUtf8(error.what());
    }
    // An empty result means that the book opened, so comparing it with an expected message fails.
    return std::nullopt;
}

// The text goes into the markup unescaped. The result has to equal what the fixture stores for a
// chapter with the same paragraph, because opensPublication() compares the two.
QByteArray chapterBytes(const QString &text)
{
    return testsupport::xhtmlDocument(QStringLiteral("<p>%1</p>").arg(text));
}

EpubItem notInArchive(EpubItem item)
{
    // The item stays declared in the manifest, but its file is left out. Taking it by value leaves
    // the caller's item unchanged.
    item.inArchive = false;
    return item;
}

EpubFixture oneChapterBook()
{
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>Eins</p>"));
    return fixture;
}

// Both parts are inserted as raw XML. Passing them in one arg() call fills both places in one
// pass, so a percent sign with a digit in the attributes is not taken for a place marker.
QByteArray packageWith(const QString &packageAttributes, const QString &body)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" %1>%2</package>")
        .arg(packageAttributes, body)
        .toUtf8();
}

// Complete metadata, manifest and spine, so that in the version rows the version attribute is the
// sole reason to refuse the package.
const QString fullPackageBody = QStringLiteral(
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></metadata>"
    "<manifest><item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
    "<spine><itemref idref=\"c1\"/></spine>");

// An archive whose one entry claims to hold 1,000 bytes and inflates to 4 MB of zeros.
QByteArray archiveThatLiesAboutItsSize()
{
    // The declared 1,000 bytes fit the limit of 1,048,576 that badArchives_data() sets, so the
    // excess shows up only when the inflated bytes themselves are counted.
    return testsupport::withDeclaredSize(
        testsupport::writeZip({ ZipEntry(QStringLiteral("zeros.bin"), QByteArray(4 << 20, '\0')) }), "zeros.bin", 1000);
}

// Each of the 100,000 references stands for 4,000 characters. Expanded, that is 400 million
// characters from a document of about 300 kilobytes.
QByteArray billionReferencesPackage()
{
    QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE package [<!ENTITY e \"";
    document += QByteArray(4000, 'x');
    document += "\">]>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata><title>";
    for (int index = 0; index < 100000; ++index)
        document += "&e;";
    document += "</title></metadata><manifest/><spine/></package>";
    return document;
}

} // namespace

// Each slot ending in _data supplies the rows for the slot it is named after. The tests share no
// members, so each builds its own fixture.
class TestEpubBook : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensPublication_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("packagePath");
        QTest::addColumn<int>("expectedVersion");
        QTest::addRow("epub 2 in OEBPS") << QStringLiteral("2.0") << QStringLiteral("OEBPS/content.opf")
                                         << int(Version::epub2);
        // With the package at the root there is no folder to put before the manifest paths, so the
        // file keys carry no prefix.
        QTest::addRow("epub 3 at the archive root")
            << QStringLiteral("3.0") << QStringLiteral("package.opf") << int(Version::epub3);
    }

    void opensPublication()
    {
        QFETCH(QString, version);
        QFETCH(QString, packagePath);
        QFETCH(int, expectedVersion);

        EpubFixture fixture;
        fixture.version = version;
        fixture.packagePath = packagePath;
        fixture.title = QStringLiteral("Der kleine Drache");
        fixture.author = QStringLiteral("Erika Beispiel");
        fixture.language = QStringLiteral("de");
        fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>Eins</p>"))
            .chapter(QStringLiteral("c2"), QStringLiteral("<p>Zwei</p>"), QStringLiteral("no"))
            .resource(QStringLiteral("pic"), QStringLiteral("Images/Bild.JPG"), {}, "jpeg bytes");
        // Present in the archive but absent from the manifest; the end of this test checks how
        // such a file is listed.
        fixture.extraEntries.append(ZipEntry(QStringLiteral("notes/readme.txt"), "undeclared"));

        const Book book = Book::from(fixture.build());

        // The same text appears in the diagnostic lines that hrefsThatMatchNoEntry() expects.
        QCOMPARE(book.origin(), QStringLiteral("Book.from"));
        QCOMPARE(book.rootFilename(), packagePath);
        QCOMPARE(int(book.version()), expectedVersion);
        QCOMPARE(book.title(), QStringLiteral("Der kleine Drache"));
        QCOMPARE(book.author(), QStringLiteral("Erika Beispiel"));
        QCOMPARE(book.language(), std::optional<QString>(QStringLiteral("de")));
        QCOMPARE(book.toString(),
            QStringLiteral("Book(title: \"Der kleine Drache\", author: \"Erika Beispiel\", language: \"de\")"));
        // Equal because no two entry names here differ in case alone; fileTypesAndNames() shows
        // the other case.
        QCOMPARE(book.archive().size(), book.files().size());

        QCOMPARE(book.spine().size(), 2);
        QCOMPARE(book.spine()[0].idref, QStringLiteral("c1"));
        // The first chapter sets nothing for this, so "yes" is the default; the second one was
        // added with "no".
        QCOMPARE(book.spine()[0].linear, QStringLiteral("yes"));
        QCOMPARE(book.spine()[1].linear, QStringLiteral("no"));
        QCOMPARE(book.spine()[1].file->file().content, chapterBytes(QStringLiteral("Zwei")));

        const QString folder = directoryFromFile(packagePath);
        // Keys of files() are whole archive paths in lower case: OEBPS/content.opf leads to
        // oebps/images/bild.jpg, and package.opf to images/bild.jpg.
        const QString prefix = folder.isEmpty() ? QString() : folder.toLower() + u'/';
        const auto picture = book.files().value(prefix + QStringLiteral("images/bild.jpg"));
        QVERIFY(picture);
        // Mfile is the type of files that the manifest declares. The undeclared text file below
        // has to be of the plain type.
        QVERIFY(std::dynamic_pointer_cast<const Mfile>(picture));
        // The fixture was given an empty type for this resource, so the expected type follows from
        // the extension, here in upper case.
        QCOMPARE(picture->mimeType(), QStringLiteral("image/jpeg"));
        // The manifest, keyed by id, and the file map, keyed by path, have to lead to the same
        // object.
        QCOMPARE(book.manifest().value(QStringLiteral("pic")), picture);
        QCOMPARE(book.manifest().value(QStringLiteral("c1"))->mimeType(), QStringLiteral("application/xhtml+xml"));

        const auto undeclared = book.files().value(QStringLiteral("notes/readme.txt"));
        QVERIFY(undeclared);
        QVERIFY(!std::dynamic_pointer_cast<const Mfile>(undeclared));
        QCOMPARE(undeclared->mimeType(), QStringLiteral("text/plain"));

        QCOMPARE(book.tocId(), QStringLiteral("ncx"));
        QCOMPARE(book.toc().size(), 2);
        QCOMPARE(book.toc()[1].label, std::optional<QString>(QStringLiteral("c2")));
        // Table of contents links are in lower case but stay relative; unlike the keys of files(),
        // they get no folder in front.
        QCOMPARE(book.toc()[1].href, QStringLiteral("text/c2.xhtml"));
    }

    void archivePathsInAnyCase()
    {
        EpubFixture fixture = oneChapterBook();
        // Generated while the fixture still has its default package path, since the replacement
        // searches for exactly that text. The statement after it changes the path.
        fixture.containerXml
            = EpubFixture(fixture).generatedContainerXml().replace("OEBPS/content.opf", "oebps/CONTENT.opf");
        fixture.packagePath = QStringLiteral("OEBPS/Content.OPF");
        // The name put in below has the same number of bytes as the old one, so the lengths and
        // offsets stored in the archive still fit.
        QByteArray zip = fixture.build();
        // The container's name as stored in the archive, in other letters than usual.
        zip.replace("META-INF/container.xml", "meta-inf/CONTAINER.XML");

        const Book book = Book::from(zip);
        // The path is reported as the container spells it, not as the archive stores it.
        QCOMPARE(book.rootFilename(), QStringLiteral("oebps/CONTENT.opf"));
        QCOMPARE(book.rootFolder(), QStringLiteral("oebps"));
        QCOMPARE(book.spine().size(), 1);
        QVERIFY(book.files().contains(QStringLiteral("meta-inf/container.xml")));
    }

    // For each row the file is stored under storedAs and has to be found under expectedKey, the
    // same path in lower case.
    void manifestPaths_data()
    {
        QTest::addColumn<QString>("packagePath");
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("storedAs");
        QTest::addColumn<QString>("expectedKey");

        // The href is decoded to Text/Chapter 1.xhtml, joined to OEBPS and put in lower case.
        QTest::addRow("percent-escape decoded") << "OEBPS/content.opf"
                                                << "Text/Chapter%201.xhtml"
                                                << "OEBPS/Text/Chapter 1.xhtml"
                                                << "oebps/text/chapter 1.xhtml";
        // %zz is no valid escape, so the text stays as it is and matches an entry that really has
        // this name.
        QTest::addRow("malformed escape kept") << "OEBPS/content.opf"
                                               << "a%zz.xhtml"
                                               << "OEBPS/a%zz.xhtml"
                                               << "oebps/a%zz.xhtml";
        QTest::addRow("utf-8 escape") << "OEBPS/content.opf"
                                      << "K%C3%A4fer.xhtml"
                                      << "OEBPS/Käfer.xhtml"
                                      << "oebps/käfer.xhtml";
        QTest::addRow("dot at the root") << "content.opf"
                                         << "./c1.xhtml"
                                         << "c1.xhtml"
                                         << "c1.xhtml";
        QTest::addRow("one up from OEBPS") << "OEBPS/content.opf"
                                           << "../c1.xhtml"
                                           << "c1.xhtml"
                                           << "c1.xhtml";
        // Each parent segment removes one folder: A/B, then A, then the root.
        QTest::addRow("two up from A/B") << "A/B/content.opf"
                                         << "../../c1.xhtml"
                                         << "c1.xhtml"
                                         << "c1.xhtml";
        QTest::addRow("one up from A/B") << "A/B/content.opf"
                                         << "../c1.xhtml"
                                         << "A/c1.xhtml"
                                         << "a/c1.xhtml";
        // Dot segments are resolved at the start of an href only. Those further inside stay, and
        // the entry matches because it is stored under the same unresolved path.
        QTest::addRow("dot segments inside stay") << "OEBPS/content.opf"
                                                  << "Text/../c1.xhtml"
                                                  << "OEBPS/Text/../c1.xhtml"
                                                  << "oebps/text/../c1.xhtml";
        // The part from the number sign on is cut off before the lookup.
        QTest::addRow("fragment names a place in the file") << "OEBPS/content.opf"
                                                            << "Text/part2.xhtml#s4"
                                                            << "OEBPS/Text/part2.xhtml"
                                                            << "oebps/text/part2.xhtml";
        // The fragment has to be cut before decoding. In the other order, a%23b.xhtml would become
        // a#b.xhtml and lose everything after the a.
        QTest::addRow("escaped number sign is part of the name") << "OEBPS/content.opf"
                                                                 << "Text/a%23b.xhtml"
                                                                 << "OEBPS/Text/a#b.xhtml"
                                                                 << "oebps/text/a#b.xhtml";
    }

    void manifestPaths()
    {
        QFETCH(QString, packagePath);
        QFETCH(QString, href);
        QFETCH(QString, storedAs);
        QFETCH(QString, expectedKey);

        EpubFixture fixture;
        fixture.packagePath = packagePath;
        // An empty id leaves the NCX out of the book.
        fixture.ncxId.clear();
        // The fixture only declares the item. The file is added separately below, so that the row
        // and not the fixture decides its stored name.
        fixture.items.append(notInArchive(EpubItem(QStringLiteral("c1"), href, QStringLiteral("application/xhtml+xml"),
            chapterBytes(QStringLiteral("Eins")))));
        fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        fixture.extraEntries.append(ZipEntry(storedAs, chapterBytes(QStringLiteral("Eins"))));

        // Has to exist before the book is opened, because lines are collected only while this
        // object lives.
        const ReaderLines lines;
        const Book book = Book::from(fixture.build());
        QCOMPARE(lines.lines(), QStringList());
        const auto file = book.files().value(expectedKey);
        // On failure this prints the keys that were found, which shows how the path was resolved
        // instead.
        QVERIFY2(file, qPrintable(book.files().keys().join(u' ')));
        QVERIFY(std::dynamic_pointer_cast<const Mfile>(file));
        QCOMPARE(book.spine()[0].file, book.manifest().value(QStringLiteral("c1")));
        // Comparing entries shows that the spine and the file map refer to the same stored file,
        // not merely to equal content.
        QCOMPARE(book.spine()[0].file->entry(), file->entry());
    }

    // DocBook tool chains declare one item per section, each pointing into the file of its part.
    void sectionsOfOneFile()
    {
        EpubFixture fixture;
        const QString type = QStringLiteral("application/xhtml+xml");
        fixture.items.append(EpubItem(QStringLiteral("s1"), QStringLiteral("part2.xhtml"), type, chapterBytes("Zwei")));
        // Differs from the first item in id and fragment alone, so it has to resolve to the file
        // that s1 names.
        fixture.items.append(EpubItem(QStringLiteral("s2"), QStringLiteral("part2.xhtml#s2"), type, {}));
        fixture.items.append(EpubItem(QStringLiteral("s3"), QStringLiteral("part2.xhtml#s3"), type, {}));
        for (const char *id : { "s1", "s2", "s3" })
            fixture.spine.append(EpubSpineRef(QString::fromLatin1(id)));

        const ReaderLines lines;
        const Book book = Book::from(fixture.build());
        QCOMPARE(lines.lines(), QStringList());
        QCOMPARE(book.spine().size(), 3);
        const auto file = book.files().value(QStringLiteral("oebps/part2.xhtml"));
        QVERIFY(file);
        // All the spine entries lead to the one stored file once the fragments are dropped.
        for (const Spine &entry : book.spine())
            QCOMPARE(entry.file->entry(), file->entry());
        // The idref still tells the sections apart although they share a file.
        QCOMPARE(book.spine()[2].idref, QStringLiteral("s3"));
    }

    void hrefsThatMatchNoEntry_data()
    {
        QTest::addColumn<QString>("href");
        // The line names the book's origin and the path that was looked up, already joined and in
        // lower case.
        QTest::addColumn<QString>("missingLine");
        // A leading slash has no special meaning: the href is appended to the folder like any
        // other, which gives the double slash.
        QTest::addRow("absolute path") << "/OEBPS/pic.jpg"
                                       << "missing Book.from(oebps//oebps/pic.jpg)";
        // Treated as a relative path too, so it is looked up in the archive and not found.
        QTest::addRow("web address") << "https://example.org/pic.jpg"
                                     << "missing Book.from(oebps/https://example.org/pic.jpg)";
        // The first parent segment uses up OEBPS; the second has no folder left to remove and
        // stays in the path.
        QTest::addRow("climbing above the root") << "../../pic.jpg"
                                                 << "missing Book.from(../pic.jpg)";
        QTest::addRow("file not in the archive") << "Images/none.jpg"
                                                 << "missing Book.from(oebps/images/none.jpg)";
    }

    void hrefsThatMatchNoEntry()
    {
        QFETCH(QString, href);
        QFETCH(QString, missingLine);

        EpubFixture fixture = oneChapterBook();
        fixture.items.append(notInArchive(EpubItem(QStringLiteral("pic"), href, QStringLiteral("image/jpeg"), "jpeg")));
        // A file of this name does lie in the package's folder, so a lookup that guessed at the
        // meaning of the href would find it.
        fixture.extraEntries.append(ZipEntry(QStringLiteral("OEBPS/pic.jpg"), "jpeg"));

        const ReaderLines lines;
        const Book book = Book::from(fixture.build());
        // Exactly one line, and the book still opens: a declared file that is missing is reported,
        // not refused.
        QCOMPARE(lines.lines(), QStringList { missingLine });
        QVERIFY(!book.manifest().contains(QStringLiteral("pic")));
        // The picture is still listed as an archive file, but not as one the manifest declares.
        QVERIFY(!std::dynamic_pointer_cast<const Mfile>(book.files().value(QStringLiteral("oebps/pic.jpg"))));

        // A spine reference turns the missing file into an error, since the reading order cannot
        // do without it.
        fixture.spine.append(EpubSpineRef(QStringLiteral("pic")));
        QCOMPARE(failureOf(fixture.build()), QStringLiteral("Berror(message: spine error, file not found id:pic)"));
    }

    // expectedKey is the key under which the manifest holds the picture: its id, or cover-image
    // when it is taken as the cover.
    void coverImage_data()
    {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("expectedKey");
        QTest::addRow("cover-image") << "cover-image"
                                     << "cover-image";
        // The property is compared as a whole, so a list of words that includes cover-image does
        // not count.
        QTest::addRow("cover-image among other words") << "cover-image svg"
                                                       << "img";
        QTest::addRow("other properties") << "svg"
                                          << "img";
    }

    void coverImage()
    {
        QFETCH(QString, properties);
        QFETCH(QString, expectedKey);

        EpubFixture fixture = oneChapterBook();
        EpubItem image(QStringLiteral("img"), QStringLiteral("cover.jpg"), QStringLiteral("image/jpeg"), "jpeg");
        image.properties = properties;
        fixture.items.append(image);
        const Book book = Book::from(fixture.build());
        QVERIFY(book.manifest().contains(expectedKey));
        // The cover is filed under the special key instead of its id, not in addition to it.
        QCOMPARE(book.manifest().contains(QStringLiteral("img")), expectedKey == u"img");
        QCOMPARE(book.manifest().value(expectedKey), book.files().value(QStringLiteral("oebps/cover.jpg")));

        fixture.spine.append(EpubSpineRef(QStringLiteral("img")));
        // The spine looks items up by id. A picture filed as the cover can therefore not be found
        // as img, while in the other rows it becomes a second spine entry.
        if (expectedKey == u"img")
            QCOMPARE(Book::from(fixture.build()).spine().size(), 2);
        else
            QCOMPARE(failureOf(fixture.build()), QStringLiteral("Berror(message: spine error, file not found id:img)"));
    }

    // The message column leaves out the Berror(message: ...) wrapper, which readerErrors() adds.
    void readerErrors_data()
    {
        QTest::addColumn<QByteArray>("epub");
        QTest::addColumn<QString>("message");

        // Replaces the generated package with the given one and leaves the rest of the book
        // readable, so the error comes from the package alone.
        const auto withPackage = [](const QByteArray &package) {
            EpubFixture fixture = oneChapterBook();
            fixture.packageXml = package;
            return fixture.build();
        };
        const auto withContainer = [](const QByteArray &container) {
            EpubFixture fixture = oneChapterBook();
            fixture.containerXml = container;
            return fixture.build();
        };
        // Smallest elements that pass the check for presence; the rows below leave out one part
        // after another.
        const QString metadata = QStringLiteral("<metadata/>");
        const QString manifest = QStringLiteral("<manifest><item id=\"c1\" href=\"Text/c1.xhtml\"/></manifest>");

        QTest::addRow("archive without entries") << testsupport::writeZip({}) << "no files (broken epub+zip)";
        // No bytes at all give the same message as a valid archive without entries, not a ZIP
        // error.
        QTest::addRow("no bytes at all") << QByteArray() << "no files (broken epub+zip)";
        QTest::addRow("no container") << testsupport::writeZip(
            { ZipEntry(QStringLiteral("mimetype"), "application/epub+zip") })
                                      << "no META-INF/container.xml";
        QTest::addRow("package not in the archive")
            << withContainer("<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                             "<rootfile full-path=\"OPS/book.opf\"/></rootfiles></container>")
            << "package OPS/book.opf not found";
        // A rootfile outside the container namespace is not seen, so the path in the message is
        // empty and two blanks meet.
        QTest::addRow("container outside its namespace") << withContainer(
            "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>")
                                                         << "package  not found";
        QTest::addRow("container without rootfile") << withContainer(
            "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles/></container>")
                                                    << "package  not found";
        // The prefix is bound to the right namespace, but the elements are matched by their plain
        // names, so the rootfile is not found.
        QTest::addRow("prefixed rootfiles do not count")
            << withContainer("<c:container xmlns:c=\"urn:oasis:names:tc:opendocument:xmlns:container\"><c:rootfiles>"
                             "<c:rootfile full-path=\"OEBPS/content.opf\"/></c:rootfiles></c:container>")
            << "package  not found";
        QTest::addRow("package root in no namespace")
            << withPackage("<package version=\"3.0\"><metadata/><manifest/><spine/></package>") << "broken package";
        QTest::addRow("root is not a package")
            << withPackage("<book xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"/>") << "broken package";
        // The minor number is required: "3" is refused while versions_data() accepts "3.0" and
        // "3.3".
        QTest::addRow("version 3 alone") << withPackage(packageWith("version=\"3\"", fullPackageBody))
                                         << "version 3 unimplemented";
        QTest::addRow("version 4.0") << withPackage(packageWith("version=\"4.0\"", fullPackageBody))
                                     << "version 4.0 unimplemented";
        // A missing attribute reads as an empty version, hence the two blanks.
        QTest::addRow("no version") << withPackage(packageWith({}, fullPackageBody)) << "version  unimplemented";
        QTest::addRow("prefixed version does not count") << withPackage(
            packageWith("xmlns:opf=\"http://www.idpf.org/2007/opf\" opf:version=\"3.0\"", fullPackageBody))
                                                         << "version  unimplemented";
        // Two parts are missing here, and the message names the first in the order metadata,
        // manifest, spine.
        QTest::addRow("no metadata, no manifest")
            << withPackage(packageWith("version=\"3.0\"", "<spine/>")) << "metadata missing";
        QTest::addRow("no manifest") << withPackage(packageWith("version=\"3.0\"", metadata + "<spine/>"))
                                     << "manifest missing";
        QTest::addRow("no spine") << withPackage(packageWith("version=\"3.0\"", metadata + manifest))
                                  << "spine missing";
        // An element with the right name in another namespace counts as missing.
        QTest::addRow("metadata in another namespace")
            << withPackage(packageWith("version=\"3.0\"", "<metadata xmlns=\"urn:other\"/>" + manifest + "<spine/>"))
            << "metadata missing";
        // The first itemref is fine, so the message shows that each one is checked and not just
        // the first.
        QTest::addRow("itemref without idref") << withPackage(
            packageWith("version=\"3.0\"", metadata + manifest + "<spine><itemref idref=\"c1\"/><itemref/></spine>"))
                                               << "spine error, missing idref";
        QTest::addRow("itemref for an unknown id") << withPackage(
            packageWith("version=\"3.0\"", metadata + manifest + "<spine><itemref idref=\"c9\"/></spine>"))
                                                   << "spine error, file not found id:c9";
    }

    void readerErrors()
    {
        QFETCH(QByteArray, epub);
        QFETCH(QString, message);
        QCOMPARE(failureOf(epub), QStringLiteral("Berror(message: ") + message + u')');
    }

    void versions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("textForm");
        // The number before the first dot picks the value; 2.0.1 and 3.3 show that what follows it
        // does not change the choice.
        QTest::addRow("1.0") << "1.0" << int(Version::epub1) << "Version.epub1";
        QTest::addRow("2.0.1") << "2.0.1" << int(Version::epub2) << "Version.epub2";
        QTest::addRow("3.0") << "3.0" << int(Version::epub3) << "Version.epub3";
        QTest::addRow("3.3") << "3.3" << int(Version::epub3) << "Version.epub3";
    }

    void versions()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QFETCH(QString, textForm);
        const Version version = Version::from(text);
        QCOMPARE(int(version), expected);
        QCOMPARE(version.toString(), textForm);
    }

    void metadataItems()
    {
        EpubFixture fixture = oneChapterBook();
        // Removes the generated title, author and language, so the fallbacks of the reader show
        // below.
        fixture.title.reset();
        fixture.author.reset();
        fixture.language.reset();
        // Each element covers one rule: trimming and prefixed attributes, name with content,
        // property with other attributes, several colons, a meta with neither name nor property,
        // and markup inside the text.
        fixture.extraMetadata = QStringLiteral(
            "<dc:subject opf:Authority=\" BISAC \" xmlns:opf=\"http://www.idpf.org/2007/opf\">  Fantasy  </dc:subject>"
            "<meta name=\"Cover\" content=\" img1 \"/>"
            "<meta refines=\"#a\" property=\" role \" scheme=\"marc\">aut</meta>"
            "<meta property=\"a:b:c\">x</meta>"
            "<meta charset=\"utf-8\"/>"
            "<dc:description>Ein <b>fettes</b> Buch</dc:description>");

        const ReaderLines lines;
        const Book book = Book::from(fixture.build());

        // Title and author fall back to fixed texts, compared here letter for letter; a missing
        // language stays empty instead.
        QCOMPARE(book.title(), QStringLiteral("No name"));
        QCOMPARE(book.author(), QStringLiteral("Unknwown"));
        QCOMPARE(book.language(), std::nullopt);
        // The meta element with only a charset is the one reported, written out again with its
        // namespace.
        QCOMPARE(lines.lines(),
            QStringList { QStringLiteral(
                "unimplemented meta: <meta xmlns=\"http://www.idpf.org/2007/opf\" charset=\"utf-8\"/>") });

        const QList<Xitem> &meta = book.meta();
        QStringList names;
        for (const Xitem &item : meta)
            names.append(item.name());
        // Names keep the order of the document. The property a:b:c gives "b", the part after the
        // first colon, and the reported element is still listed under its tag name, meta. The
        // first two come from the fixture itself.
        QCOMPARE(
            names, (QStringList { "identifier", "modified", "subject", "cover", "role", "b", "meta", "description" }));

        const Xitem subject = *XGetItem::find(meta, QStringLiteral("subject"));
        QCOMPARE(subject.value(), QStringLiteral("Fantasy"));
        // The attribute name loses its prefix and is put in lower case, and its value is trimmed.
        QCOMPARE(subject.attr(), (QMap<QString, QString> { { "authority", "BISAC" } }));

        const Xitem cover = *XGetItem::find(meta, QStringLiteral("cover"));
        QCOMPARE(cover.value(), QStringLiteral("img1"));
        // The item's name is in lower case, but the attribute it came from keeps its spelling. The
        // content attribute is left out here because it became the value.
        QCOMPARE(cover.attr(), (QMap<QString, QString> { { "name", "Cover" } }));

        const Xitem role = *XGetItem::find(meta, QStringLiteral("role"));
        QCOMPARE(role.value(), QStringLiteral("aut"));
        // The property became the name and is left out; the remaining attributes stay.
        QCOMPARE(role.attr(), (QMap<QString, QString> { { "refines", "#a" }, { "scheme", "marc" } }));
        QCOMPARE(role.toString(), QStringLiteral("Xitem(name: role, value: aut attr: {refines: #a, scheme: marc})"));

        // The text inside the nested element is joined with the text around it.
        QCOMPARE(XGetItem::find(meta, QStringLiteral("description"))->value(), QStringLiteral("Ein fettes Buch"));
        // The search does not adjust case, so callers have to ask in lower case, the form in which
        // names are stored.
        QCOMPARE(XGetItem::find(meta, QStringLiteral("Cover")), std::nullopt);
    }

    void guide()
    {
        EpubFixture fixture = oneChapterBook();
        // The generated package is taken as text and extended before it goes back in, so
        // everything except the guide stays as usual.
        QByteArray package = fixture.generatedPackageXml();
        package.replace("</package>",
            "<guide><reference type=\"cover\" title=\"Titel\" href=\"Text/c1.xhtml\"/></guide></package>");
        fixture.packageXml = package;
        const Book withGuide = Book::from(fixture.build());
        QCOMPARE(withGuide.guide().size(), 1);
        // Guide items are named after their element; the kind of reference is found among the
        // attributes.
        QCOMPARE(withGuide.guide()[0].name(), QStringLiteral("reference"));
        QCOMPARE(withGuide.guide()[0].attr().value(QStringLiteral("type")), QStringLiteral("cover"));
        // A book without a guide gives an empty list and no error.
        QVERIFY(Book::from(oneChapterBook().build()).guide().isEmpty());
    }

    void fileTypesAndNames()
    {
        EpubFixture fixture = oneChapterBook();
        // A declared type that disagrees with the extension, and below it a resource with an empty
        // type.
        fixture.resource(QStringLiteral("odd"), QStringLiteral("odd.jpg"), QStringLiteral("image/x-odd"), "odd")
            .resource(QStringLiteral("plain"), QStringLiteral("Plain.PNG"), {}, "png");
        fixture.extraEntries = {
            ZipEntry(QStringLiteral("Extra/Readme"), "no extension"),
            ZipEntry(QStringLiteral("Extra/data.unknownextension"), "unknown"),
            ZipEntry(QStringLiteral("Extra.d/Notes"), "a dot in the folder only"),
            ZipEntry(QStringLiteral("Extra/Same.css"), "first"),
            ZipEntry(QStringLiteral("extra/same.CSS"), "second"),
        };
        const Book book = Book::from(fixture.build());
        // Dereferences what it finds, so the path has to be an existing key, in lower case.
        const auto typeOf
            = [&book](const char *path) { return book.files().value(QString::fromUtf8(path))->mimeType(); };
        // The type from the manifest wins over the one the extension .jpg suggests.
        QCOMPARE(typeOf("oebps/odd.jpg"), QStringLiteral("image/x-odd"));
        QCOMPARE(typeOf("oebps/plain.png"), QStringLiteral("image/png"));
        // A name without an extension gets the general binary type, and so does an extension that
        // is not known.
        QCOMPARE(typeOf("extra/readme"), QStringLiteral("application/octet-stream"));
        QCOMPARE(typeOf("extra/data.unknownextension"), QStringLiteral("application/octet-stream"));
        // The dot belongs to the folder Extra.d, so it may not be read as the start of an
        // extension.
        QCOMPARE(typeOf("extra.d/notes"), QStringLiteral("application/octet-stream"));
        QCOMPARE(typeOf("extra/same.css"), QStringLiteral("text/css"));
        // Both stylesheets have the same key in lower case; the later entry replaces the earlier
        // one.
        QCOMPARE(book.files().value(QStringLiteral("extra/same.css"))->file().content, QByteArray("second"));
        // Only the key is in lower case. The entry keeps its name as stored.
        QCOMPARE(book.files().value(QStringLiteral("extra/same.css"))->file().name, QStringLiteral("extra/same.CSS"));
        // The archive still holds both stylesheets while the map holds one, hence the difference
        // of one.
        QCOMPARE(book.archive().size(), book.files().size() + 1);
    }

    void tableOfContentsIsFound_data()
    {
        QTest::addColumn<QString>("ncxId");
        QTest::addColumn<bool>("spineTocAttribute");
        QTest::addColumn<QString>("expectedTocId");
        QTest::addColumn<int>("entries");
        QTest::addRow("named by the spine") << "ncx" << true << "ncx" << 1;
        // Without a toc attribute on the spine the id toc.ncx is assumed, and here an item of that
        // id exists.
        QTest::addRow("no toc attribute, id toc.ncx") << "toc.ncx" << false << "toc.ncx" << 1;
        // The NCX is in the book, but under an id that nothing points to. It is not searched for
        // in other ways, so the table stays empty.
        QTest::addRow("no toc attribute, other id") << "ncx" << false << "toc.ncx" << 0;
        QTest::addRow("no NCX at all") << "" << false << "toc.ncx" << 0;
    }

    void tableOfContentsIsFound()
    {
        QFETCH(QString, ncxId);
        QFETCH(bool, spineTocAttribute);
        QFETCH(QString, expectedTocId);
        QFETCH(int, entries);
        EpubFixture fixture = oneChapterBook();
        fixture.ncxId = ncxId;
        fixture.spineTocAttribute = spineTocAttribute;
        const Book book = Book::from(fixture.build());
        QCOMPARE(book.tocId(), expectedTocId);
        // A table of contents that cannot be found gives no entries; the book opens all the same.
        QCOMPARE(book.toc().size(), entries);
    }

    void ncxEntries()
    {
        EpubFixture fixture = oneChapterBook();
        // Covers a split label, a nested entry, an entry without a target and one without a label,
        // beside a navInfo element that is no entry.
        fixture.ncxXml = QByteArray(
            "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
            "<navMap><navInfo><text>Info</text></navInfo>"
            "<navPoint id=\"a\"><navLabel><text>Teil </text><text>Eins</text></navLabel>"
            "<content id=\"t1\" src=\"Text/Chapter%201.xhtml#Sec2\"/>"
            "<navPoint><navLabel><text>Unterkapitel</text></navLabel><content src=\"Text/c2.xhtml\"/></navPoint>"
            "</navPoint>"
            "<navPoint><navLabel><text>Ohne Ziel</text></navLabel></navPoint>"
            "<navPoint><content src=\"x.xhtml\"/></navPoint>"
            "</navMap></ncx>");
        const Book book = Book::from(fixture.build());
        const QList<Xnav> &toc = book.toc();
        // The navInfo element is skipped and the nested point is counted below its parent, which
        // leaves three at the top.
        QCOMPARE(toc.size(), 3);

        QCOMPARE(toc[0].label, std::optional<QString>(QStringLiteral("Teil Eins")));
        // Taken from the id of the content element, not from the id "a" of the navPoint.
        QCOMPARE(toc[0].targetId, std::optional<QString>(QStringLiteral("t1")));
        // Decoded and put in lower case as a whole, fragment included: Sec2 becomes sec2.
        QCOMPARE(toc[0].href, QStringLiteral("text/chapter 1.xhtml#sec2"));
        QCOMPARE(toc[0].children.size(), 1);
        QCOMPARE(toc[0].children[0].label, std::optional<QString>(QStringLiteral("Unterkapitel")));
        QCOMPARE(toc[0].children[0].targetId, std::nullopt);
        QCOMPARE(toc[0].children[0].href, QStringLiteral("text/c2.xhtml"));

        // An entry without a content element is kept, with an empty link.
        QCOMPARE(toc[1].href, QString());
        QCOMPARE(toc[1].targetId, std::nullopt);
        QVERIFY(toc[1].children.isEmpty());
        // A missing label is an absent value, which callers can tell from an empty text.
        QCOMPARE(toc[2].label, std::nullopt);
        QCOMPARE(toc[2].href, QStringLiteral("x.xhtml"));
    }

    void ncxVariants_data()
    {
        QTest::addColumn<QByteArray>("ncx");
        // One link per top-level entry. An empty list means that no entry was found, while a list
        // with one empty text means an entry without a link.
        QTest::addColumn<QStringList>("hrefs");
        QTest::addRow("root in no namespace")
            << QByteArray("<ncx><navMap><navPoint><content src=\"a.xhtml\"/></navPoint></navMap></ncx>")
            << QStringList();
        QTest::addRow("root in another namespace") << QByteArray(
            "<ncx xmlns=\"urn:other\"><navMap><navPoint><content src=\"a.xhtml\"/></navPoint></navMap></ncx>")
                                                   << QStringList();
        QTest::addRow("no navMap") << QByteArray(
            "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><docTitle><text>T</text></docTitle></ncx>")
                                   << QStringList();
        // The ncx element does not have to be the root; its namespace is what makes it count.
        QTest::addRow("ncx below another root")
            << QByteArray("<wrapper><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
                          "<navPoint><content src=\"a.xhtml\"/></navPoint></navMap></ncx></wrapper>")
            << QStringList { "a.xhtml" };
        // Entries are found by local name, their content element only by its exact name.
        QTest::addRow("prefixed elements")
            << QByteArray("<n:ncx xmlns:n=\"http://www.daisy.org/z3986/2005/ncx/\"><n:navMap><n:navPoint>"
                          "<n:content src=\"a.xhtml\"/></n:navPoint></n:navMap></n:ncx>")
            << QStringList { "" };
    }

    void ncxVariants()
    {
        QFETCH(QByteArray, ncx);
        QFETCH(QStringList, hrefs);
        EpubFixture fixture = oneChapterBook();
        fixture.ncxXml = ncx;
        // None of these variants is an error: the book has to open even when its table of contents
        // yields nothing.
        const Book book = Book::from(fixture.build());
        QStringList found;
        for (const Xnav &entry : book.toc())
            found.append(entry.href);
        QCOMPARE(found, hrefs);
    }

    void navigationListEntries()
    {
        // Goes to Xnav directly, without a book, because epub3WithNavigationDocumentOnly() shows
        // that Book does not fill its table from a navigation document.
        const QDomDocument document
            = xdocFromBytes("<nav xmlns=\"http://www.w3.org/1999/xhtml\"><ol>"
                            "<li><a href=\"Text/Kapitel%20Eins.xhtml#Anfang\" id=\"k1\">Kapitel <em>eins</em></a></li>"
                            "<li><span>Teil zwei</span><ol><li><a href=\"b.xhtml\">B</a></li><li><a "
                            "href=\"c.xhtml\">C</a></li></ol></li>"
                            "<li>nur Text</li>"
                            "<p>kein Eintrag</p>"
                            "</ol></nav>");
        // Passes the ol element, the first child of nav, whose li children become the entries.
        const QList<Xnav> entries = Xnav::from(document.documentElement().firstChildElement());
        // The three li elements count; the paragraph between them is skipped.
        QCOMPARE(entries.size(), 3);
        // Text inside markup within the link is part of the label.
        QCOMPARE(entries[0].label, std::optional<QString>(QStringLiteral("Kapitel eins")));
        QCOMPARE(entries[0].targetId, std::optional<QString>(QStringLiteral("k1")));
        QCOMPARE(entries[0].href, QStringLiteral("text/kapitel eins.xhtml#anfang"));
        // A heading without a link takes its label from the span, and its link stays empty.
        QCOMPARE(entries[1].label, std::optional<QString>(QStringLiteral("Teil zwei")));
        QCOMPARE(entries[1].href, QString());
        QCOMPARE(entries[1].children.size(), 2);
        QCOMPARE(entries[1].children[1].href, QStringLiteral("c.xhtml"));
        // Bare text inside li is not used as a label, yet the entry is kept.
        QCOMPARE(entries[2].label, std::nullopt);
        QVERIFY(entries[2].children.isEmpty());
    }

    void epub3WithNavigationDocumentOnly()
    {
        EpubFixture fixture = oneChapterBook();
        fixture.ncxId.clear();
        fixture.navInSpine = true;
        const Book book = Book::from(fixture.build());
        // The navigation document is declared and stands in the spine, but without an NCX the
        // table of contents stays empty.
        QVERIFY(book.toc().isEmpty());
        QCOMPARE(book.spine()[0].idref, QStringLiteral("nav"));
        QCOMPARE(book.manifest().value(QStringLiteral("nav"))->mimeType(), QStringLiteral("application/xhtml+xml"));
    }

    void paths_data()
    {
        // Name of the function to call, resolved by the branches in paths(). The folder column
        // matters for combineHref alone.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::addRow("decode space") << "decodeUri"
                                      << "a%20b"
                                      << ""
                                      << "a b";
        QTest::addRow("decode umlaut") << "decodeUri"
                                       << "K%C3%A4fer"
                                       << ""
                                       << "Käfer";
        // A plus sign stays a plus sign; reading it as a blank belongs to form data, not to paths.
        QTest::addRow("decode keeps plus") << "decodeUri"
                                           << "a+b"
                                           << ""
                                           << "a+b";
        // One bad escape leaves the whole text undecoded, so the valid %20 after it stays as well.
        QTest::addRow("malformed escape") << "decodeUri"
                                          << "a%zzb%20"
                                          << ""
                                          << "a%zzb%20";
        QTest::addRow("escape cut short") << "decodeUri"
                                          << "a%2"
                                          << ""
                                          << "a%2";
        // The escape is well formed, but the byte FF does not occur in UTF-8, so the text is kept
        // as written.
        QTest::addRow("escape that is not UTF-8") << "decodeUri"
                                                  << "a%FFb"
                                                  << ""
                                                  << "a%FFb";
        // C3 opens a sequence of two bytes and the second is missing, so this is treated like a
        // malformed escape.
        QTest::addRow("UTF-8 cut short at the end") << "decodeUri"
                                                    << "chapter%C3"
                                                    << ""
                                                    << "chapter%C3";
        QTest::addRow("join plain") << "combineHref"
                                    << "c1.xhtml"
                                    << "OEBPS"
                                    << "OEBPS/c1.xhtml";
        // Taken from the left: the dot changes nothing, the parent segment removes B, the next dot
        // changes nothing, and c1.xhtml is joined to A.
        QTest::addRow("join several dots") << "combineHref"
                                           << "./.././c1.xhtml"
                                           << "A/B"
                                           << "A/c1.xhtml";
        // Without a folder the leading dot segments simply fall away. With a folder, climbing too
        // far leaves a parent segment, as the row "climbing above the root" shows.
        QTest::addRow("join without folder") << "combineHref"
                                             << "../.././c1.xhtml"
                                             << ""
                                             << "c1.xhtml";
        // The slash of the href is kept and another one is put between, so the result matches no
        // ordinary entry name.
        QTest::addRow("join absolute") << "combineHref"
                                       << "/c1.xhtml"
                                       << "OEBPS"
                                       << "OEBPS//c1.xhtml";
        QTest::addRow("folder of nested file") << "directoryFromFile"
                                               << "A/B/c.opf"
                                               << ""
                                               << "A/B";
        // A file at the root gives an empty folder, the value that combineHref() takes as no
        // folder.
        QTest::addRow("folder of root file") << "directoryFromFile"
                                             << "c.opf"
                                             << ""
                                             << "";
    }

    void paths()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // Any name other than the two compared here ends in the last branch, so a misspelt one
        // would test directoryFromFile().
        if (function == u"decodeUri")
            QCOMPARE(decodeUri(input), expected);
        else if (function == u"combineHref")
            QCOMPARE(combineHref(input, folder), expected);
        else
            QCOMPARE(directoryFromFile(input), expected);
    }

    void lookups()
    {
        // The key is already in lower case. get() changes only the text it is asked for, so a key
        // with capitals in the map would not be found.
        const QMap<QString, int> map { { "oebps/a.xhtml", 1 } };
        QCOMPARE(MapLowerCaseExt::get(map, QStringLiteral("OEBPS/A.xhtml")), std::optional<int>(1));
        QCOMPARE(MapLowerCaseExt::get(map, QStringLiteral("oebps/b.xhtml")), std::nullopt);

        // Two attributes share the local name id apart from case, one of them prefixed and written
        // first.
        const QDomDocument document = xdocFromBytes(
            "<r xmlns:x=\"urn:x\" xmlns:y=\"urn:y\"><e y:ID=\"prefixed\" id=\"plain\" x:Href=\"h\"/></r>");
        const QDomNamedNodeMap attributes = document.documentElement().firstChildElement().attributes();
        // An unprefixed attribute is preferred to a prefixed one of the same local name.
        QCOMPARE(XAttrFind::find(attributes, QStringLiteral("id")), std::optional<QString>(QStringLiteral("plain")));
        // Without an unprefixed match the prefixed attribute is used, whatever the case of its
        // name.
        QCOMPARE(XAttrFind::find(attributes, QStringLiteral("href")), std::optional<QString>(QStringLiteral("h")));
        QCOMPARE(XAttrFind::find(attributes, QStringLiteral("src")), std::nullopt);
    }

    void badArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxInflatedBytes");
        QTest::addColumn<QString>("message");

        const QByteArray book = testsupport::minimalReadableBook();
        // The change made next needs to find the content unaltered in the archive, as a run of the
        // letter a.
        QByteArray corrupted
            = testsupport::writeZip({ ZipEntry(QStringLiteral("a.txt"), QByteArray(5000, 'a'), false) });
        // Looks for 100 letters in a row, which the file name a.txt cannot match, and changes one
        // byte 50 places in. The sizes still fit, so only the checksum reveals it.
        corrupted[corrupted.indexOf(QByteArray(100, 'a')) + 50] = 'b';

        QTest::addRow("not a ZIP") << QByteArray("this is plain text, not an archive") << defaultMaxInflatedBytes
                                   << "Not a zip archive";
        QTest::addRow("random bytes") << [] {
            QByteArray bytes(4096, Qt::Uninitialized);
            // The fixed seed gives the same bytes in every run, so a failure can be repeated.
            QRandomGenerator generator(7);
            // Fills whole 32-bit numbers: 4096 bytes are 1024 of them, with nothing left over.
            generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            return bytes;
        }() << defaultMaxInflatedBytes << "Not a zip archive";
        // A ZIP archive keeps its directory at the end, so the first half has none.
        QTest::addRow("truncated to half")
            << book.left(book.size() / 2) << defaultMaxInflatedBytes << "Not a zip archive";
        // With one byte gone the closing record is incomplete, although all the entries are still
        // there.
        QTest::addRow("last byte missing") << book.chopped(1) << defaultMaxInflatedBytes << "Not a zip archive";
        QTest::addRow("entry that fails its checksum") << corrupted << defaultMaxInflatedBytes << "CRC error";
        // Each entry of 600 bytes fits within 1,000, but together they make 1,200: the limit
        // applies to the sum.
        QTest::addRow("entries beyond the bound")
            << testsupport::writeZip({ ZipEntry(QStringLiteral("a"), QByteArray(600, 'a')),
                   ZipEntry(QStringLiteral("b"), QByteArray(600, 'b')) })
            << qint64(1000) << "archive inflates to more than 1000 bytes";
        // The shift gives 1,048,576. The entry's declared 1,000 bytes would pass, its real 4 MB do
        // not.
        QTest::addRow("entry that inflates beyond its declared size")
            << archiveThatLiesAboutItsSize() << qint64(1 << 20) << "archive inflates to more than 1048576 bytes";
    }

    void badArchives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxInflatedBytes);
        QFETCH(QString, message);
        const auto failure = failureOf(bytes, maxInflatedBytes);
        // Has to come before the next check, which dereferences the result.
        QVERIFY(failure);
        QVERIFY2(failure->startsWith(u"ZipError(message: ") && failure->contains(message), qPrintable(*failure));
    }

    void archiveWithinTheBound()
    {
        const QByteArray zip = testsupport::writeZip({ ZipEntry(QStringLiteral("a"), QByteArray(600, 'a')),
            ZipEntry(QStringLiteral("b"), QByteArray(400, 'b')) });
        // 600 and 400 bytes add up to exactly 1,000, so reaching the limit is allowed and only
        // going beyond it fails.
        const Archive archive = decodeZip(zip, 1000);
        QCOMPARE(archive.size(), 2);
        QCOMPARE(archive[1]->content, QByteArray(400, 'b'));
    }

    // The kind column names the error type that opens the message. In the row with 20,000
    // navigation points each point has three elements and one attribute, so the document holds
    // over 80,000, more than the 65,536 allowed.
    void badDocuments_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        // The literal is split after \xdf because the letter e would otherwise be read as another
        // hexadecimal digit of the escape. The bytes are right for the encoding the document
        // names, yet it is refused: only UTF-8 is accepted.
        const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Gr\xfc\xdf"
                                  "e</r>";
        // A harmless entity of one letter, refused as well: declaring entities is enough, whatever
        // they hold.
        const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>";
        // Names an outside file, so the refusal has to come at the declaration, before the
        // reference that follows could be resolved.
        const QByteArray parameterEntity
            = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>";
        const QString refused = QStringLiteral("document type declares entities, which are not accepted");
        // Runs the same cases for the container, the package and the NCX, so that all three are
        // held to the same rules.
        for (const char *document : { "container", "package", "ncx" }) {
            QTest::addRow("%s not UTF-8", document) << document << latin1 << "TextDecodingError"
                                                    << "document is not valid UTF-8";
            QTest::addRow("%s not well-formed", document) << document << QByteArray("<r><unclosed></r>") << "XmlError"
                                                          << "Opening and ending tag mismatch.";
            QTest::addRow("%s empty", document) << document << QByteArray() << "XmlError"
                                                << "Premature end of document.";
            QTest::addRow("%s declaring entities", document) << document << entities << "XmlError" << refused;
            QTest::addRow("%s declaring a parameter entity", document)
                << document << parameterEntity << "XmlError" << refused;
            // The markup is complete and only the last byte is wrong, so a decoder that drops an
            // unfinished end would miss it.
            QTest::addRow("%s ending in a cut UTF-8 sequence", document)
                << document << QByteArray("<r>x</r>\xC3") << "TextDecodingError"
                << "document is not valid UTF-8";
            // One level more than the 256 that are allowed.
            QTest::addRow("%s nested deeper than 256 levels", document)
                << document << QByteArray("<r>").repeated(257) + QByteArray("</r>").repeated(257) << "XmlError"
                << "elements nested deeper than 256 levels";
        }
        // A few kilobytes zipped; built as a tree, its navigation points would recurse 20,000 deep.
        QTest::addRow("ncx with 2,000 nested navigation points")
            << "ncx"
            << "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
                + QByteArray("<navPoint id=\"n\"><navLabel><text>x</text></navLabel>").repeated(2000)
                + QByteArray("</navPoint>").repeated(2000) + "</navMap></ncx>"
            << "XmlError"
            << "elements nested deeper than 256 levels";
        // Each element within every limit, the document beyond what one may hold in all.
        QTest::addRow("ncx with 20,000 navigation points")
            << "ncx"
            << "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
                + QByteArray("<navPoint id=\"n\"><navLabel><text>x</text></navLabel></navPoint>").repeated(20000)
                + "</navMap></ncx>"
            << "XmlError"
            << "more than 65536 elements and attributes in one document";
        // Gives the same message as a single small entity, so the document is refused for its
        // declaration and not for its expanded size.
        QTest::addRow("package referencing an entity 100,000 times")
            << "package" << billionReferencesPackage() << "XmlError" << refused;
        // nbsp is known in HTML, but XML itself does not define it.
        QTest::addRow("undeclared entity")
            << "package" << QByteArray("<package xmlns=\"http://www.idpf.org/2007/opf\">&nbsp;</package>") << "XmlError"
            << "Entity 'nbsp' not declared.";
        // The prefix looks familiar but is not declared in the document, and no meaning is assumed
        // for it.
        QTest::addRow("unbound prefix") << "package" << QByteArray("<opf:package version=\"3.0\"/>") << "XmlError"
                                        << "Namespace prefix 'opf' not declared";
    }

    void badDocuments()
    {
        QFETCH(QString, document);
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(QString, message);

        EpubFixture fixture = oneChapterBook();
        // Replaces one document and leaves the others as generated. Any name other than container
        // and package means the NCX.
        if (document == u"container")
            fixture.containerXml = content;
        else if (document == u"package")
            fixture.packageXml = content;
        else
            fixture.ncxXml = content;
        const auto failure = failureOf(fixture.build());
        QVERIFY(failure);
        // Compares the beginning only, so the message may go on with further details.
        QVERIFY2(failure->startsWith(kind + QStringLiteral("(message: ") + message), qPrintable(*failure));
    }

    void externalDocumentTypeIsNeverRead()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dtdPath = folder.filePath(QStringLiteral("secret.dtd"));
        QFile dtd(dtdPath);
        QVERIFY(dtd.open(QIODevice::WriteOnly));
        // The file really defines the entity, so reading it would put this word into the title.
        dtd.write("<!ENTITY secret \"GEHEIM\">");
        // Closing writes the text out before the book is opened.
        dtd.close();

        EpubFixture fixture = oneChapterBook();
        // The replacements below work on the generated text: the document type goes in front of
        // the package element, and the title gets a reference to the entity.
        QByteArray package = fixture.generatedPackageXml();
        package.replace(
            "<package ", "<!DOCTYPE package SYSTEM \"" + QUrl::fromLocalFile(dtdPath).toEncoded() + "\">\n<package ");
        package.replace("<dc:title>Probebuch</dc:title>", "<dc:title>Vor&secret;Nach</dc:title>");
        fixture.packageXml = package;

        const Book book = Book::from(fixture.build());
        // The reference vanishes and the outer text remains, so the file was not read. Without a
        // document type, an undeclared entity is an error, as badDocuments_data() shows.
        QCOMPARE(book.title(), QStringLiteral("VorNach"));
    }

    // calibre's quick-start guides: EPUB 2 books made by another tool, when calibre is installed.
    void booksMadeByOtherTools_data()
    {
        QTest::addColumn<QString>("path");
        const QDir folder(QStringLiteral("/usr/share/calibre/quick_start"));
        const QStringList books = folder.entryList({ QStringLiteral("*.epub") }, QDir::Files, QDir::Name);
        // A row with an empty path, which the test turns into a visible skip when the folder holds
        // no books.
        if (books.isEmpty())
            QTest::addRow("calibre not installed") << QString();
        // One row per file, sorted by name, so that a failure names the book it belongs to.
        for (const QString &name : books)
            QTest::addRow("%s", qPrintable(name)) << folder.filePath(name);
    }

    void booksMadeByOtherTools()
    {
        QFETCH(QString, path);
        if (path.isEmpty())
            QSKIP("calibre's quick-start guides (/usr/share/calibre/quick_start) are not installed");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));

        const ReaderLines lines;
        const Book book = Book::from(file.readAll());
        // Real books are expected to open without a single diagnostic line.
        QCOMPARE(lines.lines(), QStringList());
        QCOMPARE(book.version(), Version::epub2);
        QCOMPARE(book.author(), QStringLiteral("John Schember"));
        QVERIFY(book.language());
        // A lower bound, because the same checks run for every book found and their lengths may
        // differ.
        QVERIFY(book.spine().size() >= 10);
        QCOMPARE(book.spine()[0].idref, QStringLiteral("titlepage"));
        QVERIFY(book.toc().size() >= 5);
        QVERIFY(!book.toc()[0].href.isEmpty());
        // Looks up the manifest by the id cover; the special key cover-image does not come into
        // it.
        QCOMPARE(book.manifest().value(QStringLiteral("cover"))->mimeType(), QStringLiteral("image/jpeg"));
        QCOMPARE(book.guide().size(), 1);
    }
};

// Needs no window system, since it starts a QCoreApplication only. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestEpubBook)
#include "tst_epub_book.moc"
