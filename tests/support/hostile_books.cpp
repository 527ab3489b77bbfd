/*
 * Generates markup and EPUB archives in memory whose parsing cost is set by the arguments. The
 * markup functions return HTML strings; the book functions fill an EpubFixture, in some cases edit
 * its package XML or the finished archive, and return the bytes. Varied text comes from generators
 * with fixed seeds, so equal arguments give equal text and measurements can be compared.
 */
#include "hostile_books.h"

#include "epub_fixture.h"

#include <QtEndian>

#include <stdexcept>

namespace testsupport {

// An unclosed b stays on the HTML parser's list of active formatting elements, so paragraph N
// holds N of them: 3 paragraphs make 6 elements, 1000 make 500500. The ids must differ, because
// the HTML standard keeps at most three identical entries on that list.
QString reopenedFormatting(int count)
{
    QString html;
    for (int index = 1; index <= count; ++index)
        html += QStringLiteral("<p><b id=%1>x</p>").arg(index);
    return html;
}

// No p is open, so for each end tag an HTML parser searches up through all the open divs and then
// inserts an empty p. A count of 1000 means about a million steps.
QString misnestedBlocks(int count)
{
    return QStringLiteral("<div>").repeated(count) + QStringLiteral("</p>").repeated(count);
}

QString nestedBlocks(int depth)
{
    return QStringLiteral("<div>").repeated(depth) + QStringLiteral("innen") + QStringLiteral("</div>").repeated(depth);
}

QByteArray bookWithBody(const QString &bodyHtml)
{
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), bodyHtml);
    return fixture.build();
}

QByteArray bookWithRepeatedPicture(qsizetype pictureBytes, int references)
{
    QByteArray picture("\xff\xd8\xff\xe0", 4);
    // pictureBytes should be at least 4, the length of the prefix: 100 gives 4 bytes plus 96
    // zeros. The picture is added once; only the markup grows with the references.
    picture.append(QByteArray(pictureBytes - picture.size(), '\0'));
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p><img src=\"../Images/a.jpg\"/></p>").repeated(references));
    fixture.resource(QStringLiteral("a"), QStringLiteral("Images/a.jpg"), QStringLiteral("image/jpeg"), picture);
    return fixture.build();
}

QByteArray bookWithTextNode(qsizetype characters, bool varied)
{
    QByteArray chapter = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<head><title>Kapitel</title></head><body><p>";
    QByteArray letters(characters, 'x');
    if (varied) {
        // Unsigned arithmetic wraps at 32 bits by definition. The upper half is used because the
        // low bits of such a generator repeat quickly. The first step gives 3554416254, whose
        // upper half 54236 is divisible by 26, hence 'a'.
        quint32 state = 12345;
        for (char &letter : letters) {
            state = state * 1103515245u + 12345u;
            letter = char('a' + (state >> 16) % 26);
        }
    }
    chapter.append(letters);
    chapter.append("</p></body></html>");
    EpubFixture fixture;
    // The item and the spine entry belong together through the id "c1"; change both or neither.
    fixture.items.append(EpubItem(QStringLiteral("c1"), QStringLiteral("Text/c1.xhtml"),
                                  QStringLiteral("application/xhtml+xml"), std::move(chapter)));
    fixture.spine.append(EpubSpineRef(QStringLiteral("c1")));
    return fixture.build();
}

QByteArray bookWithCrowdedElement(int attributes)
{
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>Text</p>"));
    QString crowded = QStringLiteral("<item id=\"extra\" href=\"Text/c1.xhtml\"");
    // The names a0, a1 and so on are distinct, because XML forbids repeating an attribute within
    // an element.
    for (int index = 0; index < attributes; ++index)
        crowded += QStringLiteral(" a%1=\"v\"").arg(index);
    crowded += QStringLiteral("/>\n");
    // The search text below must match the generated indentation exactly. If it does not,
    // replace() changes nothing and the book silently lacks the extra item.
    QByteArray package = fixture.generatedPackageXml();
    package.replace("  </manifest>", crowded.toUtf8() + "  </manifest>");
    fixture.packageXml = package;
    return fixture.build();
}

QByteArray withDeclaredSize(QByteArray zip, const QByteArray &entryName, quint32 declaredBytes)
{
    // The uncompressed size stands in the entry's local header (offset 22) and in its record
    // in the central directory (offset 24), each before the entry's name.
    int patched = 0;
    // A local header has 30 fixed bytes before the name and a central record 46, so the signature
    // is looked for that far back; other occurrences of the name are passed over. With the name at
    // 1030, the header starts at 1000 and the size goes to 1022.
    for (qsizetype at = 0; (at = zip.indexOf(entryName, at)) >= 0; at += entryName.size()) {
        if (at >= 30 && QByteArrayView(zip.constData() + at - 30, 4) == "PK\x03\x04") {
            qToLittleEndian<quint32>(declaredBytes, zip.data() + at - 30 + 22);
            ++patched;
        } else if (at >= 46 && QByteArrayView(zip.constData() + at - 46, 4) == "PK\x01\x02") {
            qToLittleEndian<quint32>(declaredBytes, zip.data() + at - 46 + 24);
            ++patched;
        }
    }
    // One local header and one central record must match. A missing name throws, and so does one
    // that also begins another entry's name.
    if (patched != 2)
        throw std::runtime_error("withDeclaredSize: entry headers not found");
    return zip;
}

QByteArray bookWithLyingEntry(qsizetype actualBytes, qsizetype declaredBytes)
{
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>Text</p>"));
    const QByteArray name = "OEBPS/zz-filler.bin";
    fixture.extraEntries.append(ZipEntry(QString::fromLatin1(name), QByteArray(actualBytes, '\0')));
    // declaredBytes must fit into 32 bits, as the cast drops anything above.
    return withDeclaredSize(fixture.build(), name, quint32(declaredBytes));
}

namespace {

// "a" .. "z", then "aa", "ab", ...: short distinct names.
QString shortName(int index)
{
    QString name;
    // Counts in base 26 without a zero digit, hence the 1 subtracted before both the remainder and
    // the division. Index 27 becomes 28, gives 'b', then 1, gives 'a': "ab".
    for (++index; index > 0; index = (index - 1) / 26)
        name.prepend(QChar(u'a' + (index - 1) % 26));
    return name;
}

} // namespace

QString crowdedTags(int tags, int attributesPerTag)
{
    QString tag = QStringLiteral("<span");
    for (int index = 0; index < attributesPerTag; ++index)
        tag += u' ' + shortName(index);
    tag += QStringLiteral(">x</span>");
    return tag.repeated(tags);
}

QString wideTable(int rows, int columns)
{
    // Cells and rows are left unclosed, and an HTML parser ends each at the next one. That keeps
    // the input at four characters per cell.
    return QStringLiteral("<table>") + (QStringLiteral("<tr>") + QStringLiteral("<td>").repeated(columns)).repeated(rows)
         + QStringLiteral("</table>");
}

QString novelInOneChapter(int paragraphs)
{
    static const QStringList words = QStringLiteral(
        "der die das und ein eine am Abend kam Wind über die Dünen Leuchtturm Kapitän sah Meer "
        "hinaus leise Stimmen Hafen Boote lagen still Licht drehte sich langsam wieder Nacht")
                                         .split(u' ');
    // The fixed seed makes the prose the same on every call.
    quint32 state = 4711;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    QString text;
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph) {
        text += QStringLiteral("<p>");
        for (int word = 0; word < 60; ++word) {
            const QString &chosen = words[int(next() % quint32(words.size()))];
            // Paragraphs 0, 3, 6 get emphasis and 0, 10, 20 a link. The two sit on different
            // words, so they never nest.
            if (word == 20 && paragraph % 3 == 0)
                text += QStringLiteral("<em>") + chosen + QStringLiteral("</em>");
            else if (word == 40 && paragraph % 10 == 0)
                text += QStringLiteral("<a href=\"#k%1\">").arg(paragraph) + chosen + QStringLiteral("</a>");
            else
                text += chosen;
            // A sentence ends after every 12th word, so the 60 words make five sentences and the
            // last one closes the paragraph.
            text += word % 12 == 11 ? QStringLiteral(". ") : QStringLiteral(" ");
        }
        text += QStringLiteral("</p>\n");
    }
    return text;
}

QByteArray bookWithCrowdedManifest(int items, int attributesPerItem)
{
    EpubFixture fixture;
    fixture.chapter(QStringLiteral("c1"), QStringLiteral("<p>Text</p>"));
    QString attributes;
    // The prefix keeps these names apart from the item's own attributes: shortName(237) is "id",
    // and a second id would make the XML malformed.
    for (int index = 0; index < attributesPerItem; ++index)
        attributes += QStringLiteral(" x%1=\"v\"").arg(shortName(index));
    QString crowded;
    // Ids differ from item to item, while every href names the one existing chapter, so the
    // manifest grows without new archive entries.
    for (int item = 0; item < items; ++item)
        crowded += QStringLiteral("<item id=\"x%1\" href=\"Text/c1.xhtml\"%2/>\n").arg(item).arg(attributes);
    QByteArray package = fixture.generatedPackageXml();
    package.replace("  </manifest>", crowded.toUtf8() + "  </manifest>");
    fixture.packageXml = package;
    return fixture.build();
}

} // namespace testsupport
