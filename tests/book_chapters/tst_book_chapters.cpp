/*
 * Builds small EPUB archives in memory, hands them to parseEpub and compares the resulting
 * chapters' ids, titles and paragraph markup, or the error raised, with fixed expectations. Slots
 * ending in _data fill a table of named rows, and Qt Test runs the slot of the same name once per
 * row, fetching the columns by name. The helpers in the unnamed namespace produce both the input
 * archives and the expected markup, so the two sides stay in step. Several tests also run
 * parseEpubOnWorker through runTask to check that the worker gives the same chapters or errors and
 * leaves the calling thread's event loop running.
 */
#include "berror.h"
#include "book_chapters.h"
#include "epub_fixture.h"
#include "errors.h"
#include "hostile_books.h"
#include "paragraph_pieces.h"
#include "readable_text.h"
#include "task_runner.h"
#include "text_compare.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <typeinfo>

using testsupport::EpubFixture;
using testsupport::EpubItem;
using testsupport::EpubSpineRef;
using testsupport::runTask;

namespace {

// One picture to be declared in the test book's manifest. The rows fill it with braces in member
// order, and three members share a type, so reordering them would swap values without a compile
// error.
struct Picture
{
    QString id;
    QString href; // relative to the package folder OEBPS
    // The declared type decides whether a picture is shown: the same JPEG bytes declared as
    // application/octet-stream are expected to be removed.
    QString mediaType;
    QByteArray bytes;
};

// These constants go into the archive and into the expected data URI alike, so the comparison
// covers each byte; the pictures need not be decodable.
const QByteArray jpegBytes("\xff\xd8\xff\xe0 a small JPEG", 18);
const QByteArray pngBytes("\x89PNG\r\n\x1a\n a small PNG", 20);

// Base64 output is plain ASCII, so the conversion through Latin-1 loses nothing.
QString dataUri(const QString &mediaType, const QByteArray &bytes)
{
    return QStringLiteral("data:") + mediaType + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

// The exact markup expected for a shown picture: src first, then alt, nothing else. The default
// alt is the text expected when the book gives none. The alt is inserted unescaped, so callers
// pass it without markup characters.
QString embedded(
    const QString &mediaType, const QByteArray &bytes, const QString &alt = QStringLiteral("Buchillustration"))
{
    // The two-argument arg() replaces both places in one pass, so a "%1" inside a value would not
    // be filled in again.
    return QStringLiteral("<img src=\"%1\" alt=\"%2\">").arg(dataUri(mediaType, bytes), alt);
}

// Makes a book whose one chapter has the id c1. Picture paths are relative to OEBPS while the
// bodies refer to them with "../", because the chapter file lies one folder deeper.
QByteArray bookWithChapter(const QString &body, const QList<Picture> &pictures = {})
{
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), body);
    for (const Picture &picture : pictures)
        fixture.resource(picture.id, picture.href, picture.mediaType, picture.bytes);
    return fixture.build();
}

// Keeps the chapters' order, so comparing the list checks the reading order too.
QStringList titlesOf(const QList<Chapter> &chapters)
{
    QStringList titles;
    for (const Chapter &chapter : chapters)
        titles.append(chapter.title);
    return titles;
}

QStringList idsOf(const QList<Chapter> &chapters)
{
    QStringList ids;
    for (const Chapter &chapter : chapters)
        ids.append(chapter.id);
    return ids;
}

// The error that parseEpub raised, as its dynamic type's name and its text.
template <typename Parse> std::optional<std::pair<QString, QString>> failureOf(Parse parse)
{
    // Exceptions of other types pass through and are not turned into a result.
    try {
        parse();
    } catch (const EpubError &error) {
        // typeid().name() is spelled differently by each compiler, so the rows compare it with
        // typeid(X).name() from the same build instead of a literal.
        return std::pair(QString::fromLatin1(typeid(error).name()), error.text());
    } catch (const AppError &error) {
        return std::pair(QString::fromLatin1(typeid(error).name()), error.text());
    }
    // An empty result means that nothing was thrown. It never equals an expected pair, so a parse
    // that wrongly succeeds fails the comparison.
    return std::nullopt;
}

// Returns an empty array when the file cannot be opened, which bookMadeByAnotherTool takes as the
// sign to skip.
QByteArray quickStartGuide()
{
    QFile file(QStringLiteral("/usr/share/calibre/quick_start/eng.epub"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBookChapters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix how a body is cut into paragraphs: its top-level elements each give one, and a
    // lone section or article is first replaced by its children. The title is the first h1 or h2,
    // or "Abschnitt" with the chapter's number.
    void blocksAndTitle_data()
    {
        // The column names and types must match the QFETCH lines. Plain literals streamed into a
        // row are stored as QString, which is why the string columns accept them directly.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<QString>("title");

        QTest::addRow("section with a heading and three paragraphs")
            << "<section><h2>Der Anfang</h2><p>Eins</p><p>Zwei</p><p>Drei</p></section>"
            << QStringList { "<h2>Der Anfang</h2>", "<p>Eins</p>", "<p>Zwei</p>", "<p>Drei</p>" } << "Der Anfang";
        // With two sections neither is unwrapped, so the result is two paragraphs, not three. The
        // title is still found inside the first section.
        QTest::addRow("two sibling sections stay whole")
            << "<section><h1>A</h1><p>a</p></section><section><p>b</p></section>"
            << QStringList { "<section><h1>A</h1><p>a</p></section>", "<section><p>b</p></section>" } << "A";
        // A div is not unwrapped, even when it holds the whole body.
        QTest::addRow("one div holding everything")
            << "<div><h1>Titel</h1><p>a</p><p>b</p></div>"
            << QStringList { "<div><h1>Titel</h1><p>a</p><p>b</p></div>" } << "Titel";
        QTest::addRow("article unwrapped")
            << "<article><p>a</p><p>b</p></article>" << QStringList { "<p>a</p>", "<p>b</p>" } << "Abschnitt 1";
        // The outer section goes and the inner one becomes the single paragraph; unwrapping is not
        // repeated on the result.
        QTest::addRow("only one level unwrapped") << "<section><section><p>a</p></section></section>"
                                                  << QStringList { "<section><p>a</p></section>" } << "Abschnitt 1";
        // Text next to the section does not stop the unwrapping, and it is lost like other text
        // lying directly in the body.
        QTest::addRow("loose text beside the one section")
            << "Vorwort <section><p>a</p></section> Nachwort" << QStringList { "<p>a</p>" } << "Abschnitt 1";
        QTest::addRow("loose text dropped")
            << "Vorwort<p>a</p>Zwischentext<p>b</p>Nachwort" << QStringList { "<p>a</p>", "<p>b</p>" } << "Abschnitt 1";
        QTest::addRow("attributes and inline markup kept")
            << "<p class=\"erster\" id=\"p1\">Ein <em>kleiner</em> &amp; feiner Satz</p>"
            << QStringList { "<p class=\"erster\" id=\"p1\">Ein <em>kleiner</em> &amp; feiner Satz</p>" }
            << "Abschnitt 1";
        // A heading that exists but holds no text gives an empty title; the numbered title is
        // reserved for chapters without a heading.
        QTest::addRow("heading of white space only")
            << "<h1>  \n </h1><p>a</p>" << QStringList { "<h1>  \n </h1>", "<p>a</p>" } << "";
        // The title joins the text across the em element and loses its outer white space, while
        // the paragraph keeps the heading's markup and spacing unchanged.
        QTest::addRow("heading text joined and trimmed")
            << "<h1>\n  Kapitel <em>eins</em>  </h1>" << QStringList { "<h1>\n  Kapitel <em>eins</em>  </h1>" }
            << "Kapitel eins";
        // Document order decides, not rank or depth: the h2 inside the div comes before the h1, so
        // the title is "Zwei".
        QTest::addRow("first of h1 and h2 in the document")
            << "<div><h2>Zwei</h2></div><h1>Eins</h1>" << QStringList { "<div><h2>Zwei</h2></div>", "<h1>Eins</h1>" }
            << "Zwei";
        QTest::addRow("h3 is no heading")
            << "<h3>Klein</h3><p>a</p>" << QStringList { "<h3>Klein</h3>", "<p>a</p>" } << "Abschnitt 1";
        // Removal takes the content along, including the fallback paragraph inside the object.
        // Top-level elements that are removed, such as the style and the video, leave no empty
        // paragraph behind, so three remain.
        QTest::addRow("active and media content removed")
            << "<p>a<script>alert(1)</script></p><style>p { color: red }</style>"
               "<div><iframe src=\"x.html\"></iframe><object data=\"o.swf\"><p>alt</p></object>b</div>"
               "<video src=\"v.mp4\"><source src=\"v.webm\"/></video><audio controls=\"\"><source "
               "src=\"a.mp3\"/></audio>"
               "<link rel=\"stylesheet\" href=\"s.css\"/><p>c</p>"
            << QStringList { "<p>a</p>", "<div>b</div>", "<p>c</p>" } << "Abschnitt 1";
        // Pins the order of the two steps: the title is read while the script's text "x" is still
        // in the heading, giving "Vorxher", and the paragraph is written after the script is gone.
        QTest::addRow("heading taken before removals")
            << "<h1>Vor<script>x</script>her</h1>" << QStringList { "<h1>Vorher</h1>" } << "Vorxher";
    }

    void blocksAndTitle()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, paragraphs);
        QFETCH(QString, title);
        const QList<Chapter> chapters = parseEpub(bookWithChapter(body));
        // A failed QCOMPARE returns from the slot, so the index accesses below are not reached
        // with an empty list.
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].id, QStringLiteral("c1"));
        QCOMPARE(chapters[0].paragraphs, paragraphs);
        QCOMPARE(chapters[0].title, title);
    }

    // Covers which spine entries become chapters. The navigation entry and the one marked "no" are
    // skipped, and "empty" and "loose" give no chapter because they hold no element to become a
    // paragraph.
    void spineEntriesAndNumbering()
    {
        EpubFixture fixture;
        fixture.navInSpine = true;
        fixture.chapter(QStringLiteral("hidden"), QStringLiteral("<h1>Anhang</h1>"), QStringLiteral("no"))
            .chapter(QStringLiteral("c1"), QStringLiteral("<h1>Erstes</h1><p>a</p>"))
            .chapter(QStringLiteral("empty"), QString())
            .chapter(QStringLiteral("loose"), QStringLiteral("nur loser Text"))
            .chapter(QStringLiteral("c2"), QStringLiteral("<p>ohne Überschrift</p>"), QStringLiteral("yes"))
            .chapter(QStringLiteral("c3"), QStringLiteral("<h2>Drittes</h2>"))
            .chapter(QStringLiteral("c4"), QStringLiteral("<p>wieder ohne</p>"));
        const QList<Chapter> chapters = parseEpub(fixture.build());
        // The extra parentheses are needed because the preprocessor would split the braced list at
        // its commas into further macro arguments.
        QCOMPARE(idsOf(chapters), (QStringList { "c1", "c2", "c3", "c4" }));
        // The number is the position among the chapters kept: "c2" is the second of them and "c4"
        // the fourth. Skipped entries do not count, but chapters with their own heading do, so the
        // second untitled one is not "Abschnitt 2" again.
        QCOMPARE(titlesOf(chapters), (QStringList { "Erstes", "Abschnitt 2", "Drittes", "Abschnitt 4" }));
    }

    // DocBook tool chains declare one item per section, each pointing into the file of its part.
    void sectionsOfOneFileGiveOneChapter()
    {
        EpubFixture fixture;
        const QString type = QStringLiteral("application/xhtml+xml");
        // Adds a manifest item and its spine entry together. Without a body the item carries no
        // bytes, as for s1 and s2, whose text is already in the file that part2 brings.
        const auto item = [&](const char *id, const char *href, const QString &body = {}) {
            fixture.items.append(EpubItem(QString::fromLatin1(id), QString::fromLatin1(href), type,
                body.isEmpty() ? QByteArray() : testsupport::xhtmlDocument(body)));
            fixture.spine.append(EpubSpineRef(QString::fromLatin1(id)));
        };
        item("pre", "pre.xhtml", QStringLiteral("<h1>Vorwort</h1>"));
        // The fragment does not narrow the chapter to one element; the whole file is expected,
        // heading and both divs.
        item("part2", "part2.xhtml#part2",
            QStringLiteral("<h1>Teil 2</h1><div id=\"s1\"><p>Eins</p></div><div id=\"s2\"><p>Zwei</p></div>"));
        item("s1", "part2.xhtml#s1");
        item("s2", "part2.xhtml#s2");
        item("post", "post.xhtml", QStringLiteral("<h1>Nachwort</h1>"));

        const QList<Chapter> chapters = parseEpub(fixture.build());
        // s1 and s2 point into a file already read, so they add nothing; the chapter keeps the id
        // of the first item that named the file.
        QCOMPARE(idsOf(chapters), (QStringList { "pre", "part2", "post" }));
        QCOMPARE(titlesOf(chapters), (QStringList { "Vorwort", "Teil 2", "Nachwort" }));
        QCOMPARE(chapters[1].paragraphs,
            (QStringList {
                "<h1>Teil 2</h1>", "<div id=\"s1\"><p>Eins</p></div>", "<div id=\"s2\"><p>Zwei</p></div>" }));
    }

    // The rows vary just what stands before the html element. The expected paragraph and title are
    // the same for each, and so stand in the test itself.
    void documentTypeWithInternalSubset_data()
    {
        QTest::addColumn<QString>("doctype");
        QTest::addRow("entity declaration") << "<!DOCTYPE html [ <!ENTITY t \"x\"> ]>";
        // The "]>" inside the comment and inside the quoted value must not end the subset.
        // Stopping at the first one would spill the rest of the declarations into the chapter's
        // text.
        QTest::addRow("public identifier, comment and quotes holding > and ]")
            << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\" "
               "[\n"
               "  <!-- a > b ]> c -->\n  <!ENTITY t 'x ]> y'>\n  <!ENTITY u \"<p>z</p>\">\n]>";
        QTest::addRow("lower-case keyword, no space before the subset") << "<!doctype html[<!ENTITY t \"x\">]>";
        // The brackets belong to a comment and the document type has no subset, so nothing may be
        // cut out from the first "[" on.
        QTest::addRow("no subset") << "<!-- [a] --><!DOCTYPE html>";
        QTest::addRow("no document type") << "";
    }

    // The head stays the head, and what the subset declares is never expanded.
    void documentTypeWithInternalSubset()
    {
        QFETCH(QString, doctype);
        // The document is written out in full because the text before the html element is what is
        // being tested.
        const QString chapter = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + doctype
            + QStringLiteral("\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
                             "<head><title>&t;</title></head>\n<body><p>Text &t;</p></body>\n</html>\n");
        EpubFixture fixture;
        fixture.items.append(EpubItem(QStringLiteral("c1"), QStringLiteral("c1.xhtml"),
            QStringLiteral("application/xhtml+xml"), chapter.toUtf8()));
        fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        const QList<Chapter> chapters = parseEpub(fixture.build());
        QCOMPARE(chapters.size(), 1);
        // The reference stays as the literal characters "&t;", and its ampersand is escaped when
        // the paragraph is written out. This holds for rows that declare t and for those that do
        // not.
        QCOMPARE(chapters[0].paragraphs, QStringList { "<p>Text &amp;t;</p>" });
        // The head's title element does not name the chapter. The body has no h1 or h2, so the
        // numbered title applies.
        QCOMPARE(chapters[0].title, QStringLiteral("Abschnitt 1"));
    }

    // Both tests for skipping respect letter case: a chapter with the id "Nav" is an ordinary one,
    // and "No" does not hide a chapter the way "no" does.
    void navigationEntryOnlyByItsId()
    {
        EpubFixture fixture;
        fixture.chapter(QStringLiteral("Nav"), QStringLiteral("<p>Großes N</p>"))
            .chapter(QStringLiteral("c1"), QStringLiteral("<p>a</p>"), QStringLiteral("No"));
        QCOMPARE(idsOf(parseEpub(fixture.build())), (QStringList { "Nav", "c1" }));
    }

    // The rows fix which picture references are resolved and what replaces them. Here a chapter
    // without a heading is titled "Cover" when a picture remains, and "Abschnitt 1" when none
    // does, so the title also shows whether the picture was accepted.
    void pictures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<Picture>>("pictures");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::addColumn<QString>("title");

        const Picture jpeg { "a", "Images/a.jpg", "image/jpeg", jpegBytes };
        const Picture png { "b", "Images/b.png", "image/png", pngBytes };
        const QString jpegImg = embedded("image/jpeg", jpegBytes);
        const QString svgOpen = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 600 800\">");

        // The img is written anew, not edited: class, width and style are gone, and the default
        // alt text is added.
        QTest::addRow("img of a declared JPEG loses its other attributes")
            << "<p>Bild: <img src=\"../Images/a.jpg\" class=\"bild\" width=\"300\" style=\"float:left\"/></p>"
            << QList<Picture> { jpeg } << QStringList { "<p>Bild: " + jpegImg + "</p>" } << "Cover";
        QTest::addRow("own alt text kept")
            << "<p><img src=\"../Images/b.png\" alt=\"Der Drache\"/></p>" << QList<Picture> { png }
            << QStringList { "<p>" + embedded("image/png", pngBytes, "Der Drache") + "</p>" } << "Cover";
        // An empty alt is a statement of its own and differs from an absent one, so the default
        // text must not replace it.
        QTest::addRow("empty alt text kept")
            << "<p><img src=\"../Images/a.jpg\" alt=\"\"/></p>" << QList<Picture> { jpeg }
            << QStringList { "<p>" + embedded("image/jpeg", jpegBytes, "") + "</p>" } << "Cover";
        // The six bytes are no complete picture; the declared type is enough for embedding.
        QTest::addRow("gif") << "<p><img src=\"../Images/c.gif\"/></p>"
                             << QList<Picture> { { "c", "Images/c.gif", "image/gif", "GIF89a" } }
                             << QStringList { "<p>" + embedded("image/gif", "GIF89a") + "</p>" } << "Cover";
        QTest::addRow("webp") << "<p><img src=\"../Images/d.webp\"/></p>"
                              << QList<Picture> { { "d", "Images/d.webp", "image/webp", "RIFFWEBP" } }
                              << QStringList { "<p>" + embedded("image/webp", "RIFFWEBP") + "</p>" } << "Cover";
        // An img that has href in place of src is resolved the same way and written with src.
        QTest::addRow("img with href") << "<p><img href=\"../Images/a.jpg\"/></p>" << QList<Picture> { jpeg }
                                       << QStringList { "<p>" + jpegImg + "</p>" } << "Cover";
        // The whole svg element is replaced by the img at the same place, and the surrounding div
        // stays as the paragraph.
        QTest::addRow("svg cover wrapped in a div")
            << "<div>" + svgOpen + "<image width=\"600\" height=\"800\" xlink:href=\"../Images/a.jpg\"/></svg></div>"
            << QList<Picture> { jpeg } << QStringList { "<div>" + jpegImg + "</div>" } << "Cover";
        // Without a surrounding element the img itself becomes the paragraph, so the replacement
        // has to happen before the body is cut into paragraphs.
        QTest::addRow("svg cover directly in the body")
            << svgOpen + "<image xlink:href=\"../Images/a.jpg\"/></svg>" << QList<Picture> { jpeg }
            << QStringList { jpegImg } << "Cover";
        // The rest of the drawing goes with the SVG element, which the reader does not render.
        QTest::addRow("svg image in a group replaces the group")
            << "<svg><g><image href=\"../Images/a.jpg\"/></g><rect width=\"1\" height=\"1\"/></svg>"
            << QList<Picture> { jpeg } << QStringList { jpegImg } << "Cover";
        // The images keep their order and become siblings in place of the one svg.
        QTest::addRow("several images in one svg each become an img")
            << "<div><svg><image xlink:href=\"../Images/a.jpg\"/><image xlink:href=\"../Images/b.png\"/></svg></div>"
            << QList<Picture> { jpeg, png }
            << QStringList { "<div>" + jpegImg + embedded("image/png", pngBytes) + "</div>" } << "Cover";
        // An image that cannot be shown is passed over and does not decide for the whole svg.
        QTest::addRow("a later image shows when the first cannot")
            << "<div><svg><image xlink:href=\"https://example.org/x.jpg\"/><image "
               "xlink:href=\"../Images/a.jpg\"/></svg></div>"
            << QList<Picture> { jpeg } << QStringList { "<div>" + jpegImg + "</div>" } << "Cover";
        // Nothing takes the svg's place, the text beside it stays, and the title falls back to the
        // number.
        QTest::addRow("svg without a picture that can be shown goes")
            << "<div>Text<svg><image xlink:href=\"../Images/none.jpg\"/></svg></div><p>a</p>" << QList<Picture> { jpeg }
            << QStringList { "<div>Text</div>", "<p>a</p>" } << "Abschnitt 1";
        QTest::addRow("escaped name") << "<p><img src=\"../Images/Bild%201.jpg\"/></p>"
                                      << QList<Picture> { { "e", "Images/Bild%201.jpg", "image/jpeg", jpegBytes } }
                                      << QStringList { "<p>" + jpegImg + "</p>" } << "Cover";
        // The reference has the umlaut as the escaped UTF-8 bytes C3 84 and the manifest has it as
        // a plain letter, so they match only once the escapes are decoded.
        QTest::addRow("escaped capital umlaut")
            << "<p><img src=\"../Images/%C3%84pfel.jpg\"/></p>"
            << QList<Picture> { { "e", "Images/Äpfel.jpg", "image/jpeg", jpegBytes } }
            << QStringList { "<p>" + jpegImg + "</p>" } << "Cover";
        // The query and the fragment are cut off and letter case is ignored, so this reference
        // still leads to Images/a.jpg.
        QTest::addRow("other letter case, query and fragment")
            << "<p><img src=\"../IMAGES/A.JPG?x=1#oben\"/></p>" << QList<Picture> { jpeg }
            << QStringList { "<p>" + jpegImg + "</p>" } << "Cover";
        // The "." parts are dropped and ".." leaves the chapter's folder, which gives Images/a.jpg
        // again.
        QTest::addRow("dot segments") << "<p><img src=\"./../Images/./a.jpg\"/></p>" << QList<Picture> { jpeg }
                                      << QStringList { "<p>" + jpegImg + "</p>" } << "Cover";

        // Places the picture between "Vor" and "nach", so "Vornach" proves that neither the
        // element nor its alt text is left. The source goes into the attribute as it is and must
        // not hold quotes. The name is passed through "%s" because addRow takes a printf format.
        const auto removed = [&](const char *name, const QString &source, const QList<Picture> &pictures) {
            QTest::addRow("%s is removed", name) << "<p>Vor<img src=\"" + source + "\" alt=\"x\"/>nach</p>" << pictures
                                                 << QStringList { "<p>Vornach</p>" } << "Abschnitt 1";
        };
        // The book does declare Images/a.jpg, so these rows show that a matching end of the
        // address is not enough.
        removed("web address", "https://example.org/Images/a.jpg", { jpeg });
        removed("address without scheme", "//example.org/Images/a.jpg", { jpeg });
        // Data URIs are what the parser writes for its own pictures, but one that comes with the
        // book is not accepted.
        removed("data URI", dataUri("image/jpeg", jpegBytes), { jpeg });
        removed("file missing from the archive", "../Images/none.jpg", { jpeg });
        // The picture is declared and present; its type is what keeps it out.
        removed("declared SVG picture", "../Images/s.svg", { { "s", "Images/s.svg", "image/svg+xml", "<svg/>" } });
        removed("declared with another type", "../Images/a.jpg",
            { { "a", "Images/a.jpg", "application/octet-stream", jpegBytes } });
        // The path would name the right entry if counted from the archive's root, but absolute
        // paths are not resolved.
        removed("absolute path", "/OEBPS/Images/a.jpg", { jpeg });
        // The chapter lies two folders deep, so two ".." reach the archive's root and the third
        // leaves it.
        removed("path climbing above the root", "../../../Images/a.jpg", { jpeg });
        removed("empty reference", "", { jpeg });
        removed("fragment only", "#a", { jpeg });
        QTest::addRow("img without any reference is removed")
            << "<p>a<img/></p>" << QList<Picture> {} << QStringList { "<p>a</p>" } << "Abschnitt 1";
    }

    void pictures()
    {
        QFETCH(QString, body);
        QFETCH(QList<Picture>, pictures);
        QFETCH(QStringList, paragraphs);
        QFETCH(QString, title);
        const QList<Chapter> chapters = parseEpub(bookWithChapter(body, pictures));
        QCOMPARE(chapters.size(), 1);
        // Whole strings are compared, so even a changed attribute order or quoting style in the
        // written markup fails here.
        QCOMPARE(chapters[0].paragraphs, paragraphs);
        QCOMPARE(chapters[0].title, title);
    }

    // Being in the archive is not enough: extraEntries stores the file without declaring it, and
    // the reference is looked up among the manifest's items.
    void pictureOutsideTheManifestIsRemoved()
    {
        EpubFixture fixture;
        fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>a<img src=\"../Images/a.jpg\"/></p>"));
        fixture.extraEntries.append(testsupport::ZipEntry(QStringLiteral("OEBPS/Images/a.jpg"), jpegBytes));
        QCOMPARE(parseEpub(fixture.build())[0].paragraphs, QStringList { QStringLiteral("<p>a</p>") });
    }

    void chapterTextThatIsNotUtf8()
    {
        EpubFixture fixture;
        // The literal is split after \xdf because a hex escape takes as many hex digits as follow,
        // and the "e" of the word would become part of it.
        fixture.items.append(
            EpubItem(QStringLiteral("c1"), QStringLiteral("Text/c1.xhtml"), QStringLiteral("application/xhtml+xml"),
                "<html><body><h1>Gr\xfc\xdf"
                "e</h1><p>ok \xff</p></body></html>"));
        fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        const QList<Chapter> chapters = parseEpub(fixture.build());
        QCOMPARE(chapters[0].title, QStringLiteral("Gr\ufffd\ufffde"));
        QCOMPARE(chapters[0].paragraphs[1], QStringLiteral("<p>ok \ufffd</p>"));
    }

    // The byte C3 opens a two-byte sequence, but the file ends there. It must show up as one
    // replacement character and not vanish, and the parser closes the elements left open.
    void chapterEndingInACutUtf8SequenceKeepsAReplacementCharacter()
    {
        EpubFixture fixture;
        fixture.items.append(EpubItem(QStringLiteral("c1"), QStringLiteral("c1.html"), QStringLiteral("text/html"),
            QByteArray("<html><body><p>abc\xC3")));
        fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        const QList<Chapter> chapters = parseEpub(fixture.build());
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters.first().paragraphs, QStringList { QStringLiteral("<p>abc\uFFFD</p>") });
    }

    // Each row gives the error's type and its full text, so changing a message means changing it
    // here too.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("epub");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");

        // Builds a row's archive from a function that fills an empty fixture, which keeps each
        // description inside its row.
        const auto book = [](const std::function<void(EpubFixture &)> &describe) {
            EpubFixture fixture;
            describe(fixture);
            return fixture.build();
        };
        QTest::addRow("only skipped entries") << book([](EpubFixture &fixture) {
            fixture.navInSpine = true;
            fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>a</p>"), QStringLiteral("no"));
        }) << typeid(FormatError).name() << "Leeres EPUB";
        // Both files parse, but neither holds an element that could become a paragraph, so no
        // chapter is left and the book counts as empty.
        QTest::addRow("only empty documents") << book([](EpubFixture &fixture) {
            fixture.chapter(QStringLiteral("c1"), QString()).chapter(QStringLiteral("c2"), QStringLiteral("  lose  "));
        }) << typeid(FormatError).name() << "Leeres EPUB";
        QTest::addRow("empty spine") << book([](EpubFixture &) {}) << typeid(FormatError).name() << "Leeres EPUB";
        // A file of zero bytes contributes no chapter; it does not raise the error for a document
        // without a body.
        QTest::addRow("chapter file without bytes") << book([](EpubFixture &fixture) {
            fixture.items.append(EpubItem(QStringLiteral("c1"), QStringLiteral("c1.xhtml"), {}, {}));
            fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        }) << typeid(FormatError).name() << "Leeres EPUB";
        // A frameset takes the place of the body, so there is nothing to cut into paragraphs. The
        // text names the file by its path in the archive, package folder included.
        QTest::addRow("frameset chapter") << book([](EpubFixture &fixture) {
            fixture.items.append(
                EpubItem(QStringLiteral("c1"), QStringLiteral("Text/c1.html"), QStringLiteral("text/html"),
                    "<html><head><title>F</title></head><frameset cols=\"50%,50%\">"
                    "<frame src=\"a.html\"/><frame src=\"b.html\"/></frameset></html>"));
            fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        }) << typeid(FormatError).name() << "EPUB-Kapitel ohne body: OEBPS/Text/c1.html";
        QTest::addRow("chapter the HTML parser gives up on") << book([](EpubFixture &fixture) {
            fixture.items.append(EpubItem(QStringLiteral("c1"), QStringLiteral("Text/c1.html"),
                QStringLiteral("text/html"), "<p>a</p><table><math><td><mi><select></table>"));
            fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
        }) << typeid(FormatError).name() << "EPUB-Kapitel nicht lesbar: OEBPS/Text/c1.html";
        // The column is a QByteArray, so the literal needs the explicit conversion; streamed alone
        // it would be stored as a QString.
        QTest::addRow("not a ZIP") << QByteArray("plain text") << typeid(ZipError).name()
                                   << "ZipError(message: Not a zip archive)";
        // The spine names an id that the manifest lacks. This error arrives with its own type,
        // Berror, and not as a FormatError.
        QTest::addRow("reader error") << book([](EpubFixture &fixture) {
            fixture.spine.append(EpubSpineRef(QStringLiteral("c9")));
        }) << typeid(Berror).name() << "Berror(message: spine error, file not found id:c9)";
    }

    void failures()
    {
        QFETCH(QByteArray, epub);
        QFETCH(QString, type);
        QFETCH(QString, text);
        // Type and text are compared together, so the right message from the wrong class fails as
        // well.
        const auto expected = std::pair(type, text);
        QCOMPARE(failureOf([&epub] { (void)parseEpub(epub); }), expected);
        // The worker hands the same error, of the same type, to the waiting side.
        QCOMPARE(failureOf([&epub] { (void)runTask(parseEpubOnWorker(epub)); }), expected);
    }

    // What the reader's rich text could fetch or run goes; text stays where it is text.
    void activeContentLeavesTheChapter_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("paragraphs");
        // Handlers are removed one by one, while the class attribute beside them stays.
        QTest::addRow("event handlers") << "<p onclick=\"x()\" onmouseover=\"y()\" class=\"c\">a</p>"
                                        << QStringList { "<p class=\"c\">a</p>" };
        // The first address has a leading space and mixed case, the second a tab written as &#9;
        // inside the scheme. Both must be recognised once decoded. Just the href goes; the a
        // element and its text stay.
        QTest::addRow("javascript link keeps its text")
            << "<p><a href=\" JavaScript:alert(1)\">Link</a> <a href=\"java&#9;script:x\">Zwei</a></p>"
            << QStringList { "<p><a>Link</a> <a>Zwei</a></p>" };
        QTest::addRow("web, mail and book links stay")
            << "<p><a href=\"https://example.org/\">w</a><a href=\"mailto:a@b.example\">m</a><a "
               "href=\"c2.xhtml#s\">b</a></p>"
            << QStringList { "<p><a href=\"https://example.org/\">w</a><a href=\"mailto:a@b.example\">m</a>"
                             "<a href=\"c2.xhtml#s\">b</a></p>" };
        QTest::addRow("style with url") << "<p style=\"background:url(https://t.example/p.png)\">a</p>"
                                        << QStringList { "<p>a</p>" };
        // The background attributes go, while border and colspan stay. The tbody is not in the
        // input: the HTML parser inserts it around the rows.
        QTest::addRow("background attribute") << "<table background=\"https://t.example/b.png\" border=\"1\"><tr>"
                                                 "<td background=\"x.png\" colspan=\"2\">z</td></tr></table>"
                                              << QStringList { "<table border=\"1\"><tbody><tr><td colspan=\"2\">z</td>"
                                                               "</tr></tbody></table>" };
        // The drawing and its link disappear, but the words of its text element remain in the div.
        QTest::addRow("svg use, feImage and a with remote references")
            << "<div><svg><use href=\"https://t.example/s.svg#a\"/><filter><feImage href=\"https://t.example/i.png\"/>"
               "</filter><a href=\"https://t.example/\"><text>Bild</text></a></svg></div>"
            << QStringList { "<div>Bild</div>" };
        // The form and the button lose their tags and keep their text, "Name " and "Los"; embed
        // and input have no text to keep.
        QTest::addRow("embed, form, input and button")
            << "<div><embed src=\"https://t.example/e.swf\"/><form action=\"https://t.example/f\">Name "
               "<input src=\"https://t.example/i.png\" type=\"image\"/><button formaction=\"https://t.example/\">"
               "Los</button></form></div>"
            << QStringList { "<div>Name Los</div>" };
        QTest::addRow("meta and base") << "<base href=\"https://t.example/\"/><meta http-equiv=\"refresh\" "
                                          "content=\"0;url=https://t.example/\"/><p>a</p>"
                                       << QStringList { "<p>a</p>" };
        // Elements outside the accepted set are replaced by their content, so three wrapped
        // letters join to "bmf".
        QTest::addRow("unknown elements keep their text")
            << "<p><blink>b</blink><marquee>m</marquee><font color=\"red\">f</font></p>"
            << QStringList { "<p>bmf</p>" };
        // The comment goes as a whole, so the img written in it never becomes an element.
        QTest::addRow("comments go") << "<p>a<!-- <img src=x> -->b</p>" << QStringList { "<p>ab</p>" };
        // Shows attributes that must survive: id, align, start and value, the last two because
        // they set the list's numbering.
        QTest::addRow("text structure stays")
            << "<h2 id=\"k\" align=\"center\">T</h2><ol start=\"3\"><li value=\"4\"><em>e</em><sup>1</sup></li></ol>"
            << QStringList { "<h2 id=\"k\" align=\"center\">T</h2>",
                   "<ol start=\"3\"><li value=\"4\"><em>e</em>"
                   "<sup>1</sup></li></ol>" };
    }

    void activeContentLeavesTheChapter()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, paragraphs);
        const QList<Chapter> chapters = parseEpub(bookWithChapter(body));
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].paragraphs, paragraphs);
    }

    // Inputs of a few kilobytes that would cost seconds or gigabytes are refused, the book
    // with a FormatError; real content of the same shapes on a smaller scale still reads.
    void hostileBooksAreRefused_data()
    {
        QTest::addColumn<QByteArray>("epub");
        QTest::addColumn<QString>("refusal"); // the start of the error's text; empty: the book opens
        // Ends at the opening bracket because the reason that follows is not compared.
        const QString unreadable = QStringLiteral("EPUB-Kapitel nicht lesbar: OEBPS/Text/c1.xhtml (");
        const QString tooLarge = QStringLiteral("EPUB-Kapitel zu groß: OEBPS/Text/c1.xhtml");
        // 600 repetitions are refused and 100 are read, so the pair brackets the limit without
        // naming it. Other rows below are paired in the same way.
        QTest::addRow("formatting re-opened in every paragraph")
            << testsupport::bookWithBody(testsupport::reopenedFormatting(600)) << unreadable;
        QTest::addRow("a few formatting elements re-opened")
            << testsupport::bookWithBody(testsupport::reopenedFormatting(100)) << QString();
        QTest::addRow("divs then stray paragraph ends")
            << testsupport::bookWithBody(testsupport::misnestedBlocks(600)) << unreadable;
        QTest::addRow("nesting beyond the limit")
            << testsupport::bookWithBody(testsupport::nestedBlocks(600)) << unreadable;
        QTest::addRow("nesting within the limit")
            << testsupport::bookWithBody(testsupport::nestedBlocks(400)) << QString();
        // 64 KiB become 87,384 base64 characters, so a thousand places need about 87 million of
        // them while the archive holds the picture once. Ten places stay below a million.
        QTest::addRow("one picture shown a thousand times")
            << testsupport::bookWithRepeatedPicture(64 * 1024, 1000) << tooLarge;
        QTest::addRow("one picture shown a few times")
            << testsupport::bookWithRepeatedPicture(64 * 1024, 10) << QString();
        QTest::addRow("a text node far beyond any chapter")
            << testsupport::bookWithTextNode(16 * 1024 * 1024) << tooLarge;
        QTest::addRow("a long chapter") << testsupport::bookWithTextNode(2 * 1024 * 1024) << QString();
        // This refusal comes from the XML side, with its own message and a limit of 256 attributes
        // on an element; 2000 exceed it and 200 do not.
        QTest::addRow("an element with thousands of attributes") << testsupport::bookWithCrowdedElement(
            2000) << QStringLiteral("XmlError(message: more than 256 attributes");
        QTest::addRow("an element with many attributes") << testsupport::bookWithCrowdedElement(200) << QString();
        // Within every limit of one element, beyond what the whole document may cost.
        QTest::addRow("many attributes on every tag of a long chapter")
            << testsupport::bookWithBody(testsupport::crowdedTags(17000, 127)) << unreadable;
        // Still 127 attributes per tag, but 200 tags make 25,400 where 17,000 make over two
        // million: the sum is refused, not the single tag.
        QTest::addRow("many attributes on the tags of a short chapter")
            << testsupport::bookWithBody(testsupport::crowdedTags(200, 127)) << QString();
        QTest::addRow("a table of a million cells")
            << testsupport::bookWithBody(testsupport::wideTable(1000, 1000)) << unreadable;
        QTest::addRow("a table of ten thousand cells")
            << testsupport::bookWithBody(testsupport::wideTable(100, 100)) << QString();
        QTest::addRow("thousands of manifest items with hundreds of attributes")
            << testsupport::bookWithCrowdedManifest(8000, 253)
            << QStringLiteral("XmlError(message: more than 65536 elements and attributes in one document");
        // 3000 items with 8 attributes each come to 27,000 elements and attributes, well under the
        // 65,536 named in the message above.
        QTest::addRow("a manifest of thousands of items") << testsupport::bookWithCrowdedManifest(3000, 8) << QString();
        // The parse's ceiling stays above ordinary prose up to the chapter limit.
        QTest::addRow("a whole novel of 7 MB in one chapter")
            << testsupport::bookWithBody(testsupport::novelInOneChapter(20000)) << QString();
    }

    void hostileBooksAreRefused()
    {
        QFETCH(QByteArray, epub);
        QFETCH(QString, refusal);
        const auto failure = failureOf([&epub] { (void)parseEpub(epub); });
        if (refusal.isEmpty()) {
            // The message must not read from the optional when it is empty, which is the case when
            // this check passes.
            QVERIFY2(!failure, failure ? qPrintable(failure->second) : "");
            return;
        }
        QVERIFY(failure);
        // Just the start of the text is compared, and not the error's type, since rows expect
        // refusals from different layers.
        QVERIFY2(failure->second.startsWith(refusal), qPrintable(failure->second));
    }

    // The reader lays out long paragraphs in pieces; the conversion says where they are cut
    // and what each piece reads aloud, the same text as the piece's markup gives: together the
    // paragraph's text, each word of it once.
    void longParagraphsAreSplitForTheReader()
    {
        // One div around 500 sentences, so that the text forms a single paragraph long enough to
        // be split.
        QString block = QStringLiteral("<div>");
        for (int i = 0; i < 500; ++i) {
            block += QStringLiteral("<p>Satz %1 &amp; <b>fett</b>, <i>schräg</i> &lt;und&gt; weiter&nbsp;so. </p>")
                         .arg(i);
            // Adds a picture after sentences 0, 100, 200, 300 and 400; the one after 100 is looked
            // for at the end.
            if (i % 100 == 0)
                block += QStringLiteral("<p><img src=\"../Images/a.jpg\" alt=\"Karte &amp; Plan %1\"/></p>").arg(i);
        }
        block += QStringLiteral("</div>");
        // Three paragraphs: a short one that must stay whole, the div, and 40,000 letters without
        // a space or tag at which to cut.
        const QString body = QStringLiteral("<p>Kurz</p>") + block + QStringLiteral("<p>") + QString(40000, u'x')
            + QStringLiteral("</p>");
        const QList<Chapter> chapters
            = parseEpub(bookWithChapter(body, { { "a", "Images/a.jpg", "image/jpeg", jpegBytes } }));
        QCOMPARE(chapters.size(), 1);
        const Chapter &chapter = chapters[0];
        QCOMPARE(chapter.paragraphs.size(), 3);
        QCOMPARE(chapter.splitParagraphs.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const SplitParagraph &split = chapter.splitParagraphs[i];
            // Entries exist just for split paragraphs and name them by index: the short one at 0
            // has none, so the first entry says 1 and the second 2.
            QCOMPARE(split.paragraph, i + 1);
            const QString &paragraph = chapter.paragraphs[split.paragraph];
            // The pieces must fit the paragraph as it is stored, after pictures and clean-up.
            // Computed from an earlier state of the markup, they would cut at the wrong places.
            QCOMPARE(split.pieces, paragraphPieces(paragraph));
            QVERIFY(split.pieces.size() > 1);
            QCOMPARE(split.pieceTexts.size(), split.pieces.size());
            for (qsizetype piece = 0; piece < split.pieces.size(); ++piece)
                QCOMPARE(split.pieceTexts[piece], readableText(pieceHtml(paragraph, split.pieces[piece])));
            // White space is left out because the cuts may change it at the seams; what counts is
            // that no word is lost or doubled.
            QCOMPARE(testsupport::withoutSpace(split.pieceTexts.join(QString())),
                testsupport::withoutSpace(readableText(paragraph)));
        }
        // Entities are decoded and a picture is read by its alt text on a line of its own. Joining
        // the pieces with line breaks lets the match succeed even when a cut falls between two of
        // these lines.
        QVERIFY(chapter.splitParagraphs[0].pieceTexts.join(u'\n').contains(
            QStringLiteral("\nSatz 100 & fett, schräg <und> weiter so.\nKarte & Plan 100\nSatz 101 ")));
    }

    // The picture is encoded once for all its places.
    void aRepeatedPictureIsEmbeddedEverywhere()
    {
        const QList<Chapter> chapters = parseEpub(testsupport::bookWithRepeatedPicture(1024, 20));
        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].paragraphs.size(), 20);
        // The same picture fills each paragraph, so the first and the last must have identical
        // markup.
        QCOMPARE(chapters[0].paragraphs.first(), chapters[0].paragraphs.last());
        QVERIFY(chapters[0].paragraphs.first().startsWith(u"<p><img src=\"data:image/jpeg;base64,"));
    }

    void workerGivesTheSameChapters()
    {
        EpubFixture fixture;
        fixture.chapter(QStringLiteral("c1"), QStringLiteral("<h1>Eins</h1><p>a</p>"))
            .chapter(QStringLiteral("c2"), QStringLiteral("<p>b</p>"));
        const QByteArray epub = fixture.build();
        const QList<Chapter> expected = parseEpub(epub);
        // Makes sure there is something to compare; two empty lists would be equal as well.
        QCOMPARE(expected.size(), 2);
        QCOMPARE(runTask(parseEpubOnWorker(epub)), expected);
    }

    // gumbo needs seconds for markup nested this deep; the UI thread must keep running meanwhile.
    void deepNestingKeepsTheUiThreadRunning()
    {
        // Deep within the parse limits, and often enough to take a while.
        constexpr int depth = 400;
        constexpr int blocks = 300;
        // The outer div keeps the 300 blocks together as one paragraph and adds a single level to
        // their depth of 400.
        QString body = QStringLiteral("<div>");
        for (int block = 0; block < blocks; ++block)
            body += QStringLiteral("<div>").repeated(depth) + QStringLiteral("innen")
                + QStringLiteral("</div>").repeated(depth);
        body += QStringLiteral("</div>");
        const QByteArray epub = bookWithChapter(body);

        // Declared before the timer, whose slot holds a reference to it, so it outlives the timer.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        // Started before the parse, so that ticks are counted from its beginning. They arrive only
        // while the calling thread's event loop runs.
        ticker.start();
        auto parsing = parseEpubOnWorker(epub);
        // Work done on the calling thread would have finished before the task is handed back.
        QVERIFY(!parsing.isReady());
        // The task is handed over with std::move and must not be used afterwards.
        const QList<Chapter> chapters = runTask(std::move(parsing));
        ticker.stop();

        QCOMPARE(chapters.size(), 1);
        QCOMPARE(chapters[0].paragraphs.size(), 1);
        QVERIFY(chapters[0].paragraphs[0].startsWith(u"<div><div><div>"));
        QVERIFY(chapters[0].paragraphs[0].contains(u"innen"));
        QCOMPARE(chapters[0].title, QStringLiteral("Abschnitt 1"));
        // Missed timeouts do not pile up, so a blocked thread would count next to none. Five ticks
        // of 10 ms mean the loop ran for some 50 ms of the parse; on a much faster parse, raise
        // the number of blocks.
        QVERIFY2(ticks >= 5, qPrintable(QStringLiteral("%1 ticks while parsing").arg(ticks)));
    }

    void bookMadeByAnotherTool()
    {
        const QByteArray guide = quickStartGuide();
        // The guide depends on what is installed, so its absence skips the test and does not fail
        // it.
        if (guide.isEmpty())
            QSKIP("calibre's quick-start guide (/usr/share/calibre/quick_start/eng.epub) is not installed");
        const QList<Chapter> chapters = parseEpub(guide);
        // Just a lower bound, as the number of chapters depends on the installed guide.
        QVERIFY(chapters.size() >= 10);

        // The cover page shows its picture through an SVG image.
        QCOMPARE(chapters[0].id, QStringLiteral("titlepage"));
        QCOMPARE(chapters[0].title, QStringLiteral("Cover"));
        QCOMPARE(chapters[0].paragraphs.size(), 1);
        const QString &cover = chapters[0].paragraphs[0];
        QVERIFY(cover.startsWith(u"<div>"));
        // "/9j/" is the base64 form of FF D8 FF, the bytes a JPEG starts with, so the embedded
        // data is the picture itself.
        QVERIFY(cover.contains(u"<img src=\"data:image/jpeg;base64,/9j/"));
        QVERIFY(cover.contains(u"alt=\"Buchillustration\">"));
        QVERIFY(!cover.contains(u"<svg"));

        const auto introduction = std::find_if(
            chapters.cbegin(), chapters.cend(), [](const Chapter &chapter) { return chapter.id == u"introduction"; });
        // Must come before the iterator is used, because the end iterator points to no chapter.
        QVERIFY(introduction != chapters.cend());
        QCOMPARE(introduction->title, QStringLiteral("Introduction"));
        QVERIFY(introduction->paragraphs.size() > 3);
        for (const Chapter &chapter : chapters) {
            for (const QString &paragraph : chapter.paragraphs)
                QVERIFY2(!paragraph.contains(u"<link") && !paragraph.contains(u"<style"), qPrintable(chapter.id));
        }
    }
};

// Runs with a QCoreApplication, so no display is needed, while timers and the event loop that the
// worker tests rely on still work.
QTEST_GUILESS_MAIN(TestBookChapters)
#include "tst_book_chapters.moc"
