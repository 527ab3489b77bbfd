// Writes the fuzzers' first corpora, one folder per target below the given folder, from the
// same fixtures the tests use.

#include "archive_entries.h"
#include "epub_fixture.h"
#include "reading_progress.h"
#include "standard_codec.h"
#include "wordpress_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace {

// Writes the seeds as seed-0, seed-1 and so on in the target's folder, creating it if needed.
// Existing files of those names are overwritten, but higher-numbered ones from an earlier run
// remain. The first failure ends the loop and leaves the files already written in place.
bool writeSeeds(const QDir &root, const QString &target, const QList<QByteArray> &seeds)
{
    if (!root.mkpath(target))
        return false;
    for (qsizetype i = 0; i < seeds.size(); ++i) {
        QFile file(root.filePath(QStringLiteral("%1/seed-%2").arg(target).arg(i)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(seeds[i]) != seeds[i].size())
            return false;
    }
    return true;
}

// The QByteArray copies the bytes, so the result stays valid when the argument is a temporary, as
// it is in main.
QByteArray bytesOf(const codec::Bytes &bytes)
{
    return { reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()) };
}

// Builds real archives first and then converts them to the text form that the epub target splits
// again with entriesFromText. A raw ZIP would not be split into its entries there.
QList<QByteArray> epubSeeds()
{
    using testsupport::EpubFixture;
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    EpubFixture epub3;
    epub3
        .chapter(QStringLiteral("c1"),
            QStringLiteral("<h1>Eins</h1><p>Erster <b>Absatz</b>.</p><img src=\"bild.png\" alt=\"\"/>"))
        .chapter(QStringLiteral("c2"),
            QStringLiteral("<h2>Zwei</h2><ul><li>Liste</li></ul><table><tr><td>x</td></tr></table>"))
        .resource(QStringLiteral("bild"), QStringLiteral("bild.png"), QStringLiteral("image/png"), png);
    // Differs from the book above in its version, and reaches the same picture through an svg
    // image element instead of an img.
    EpubFixture epub2;
    epub2.version = QStringLiteral("2.0");
    epub2
        .chapter(QStringLiteral("k1"),
            QStringLiteral("<p>Kapitel mit <a href=\"#x\">Link</a></p><svg><image href=\"bild.png\"/></svg>"))
        .resource(QStringLiteral("bild"), QStringLiteral("bild.png"), QStringLiteral("image/png"), png);
    QList<QByteArray> seeds;
    for (const QByteArray &book : { testsupport::minimalReadableBook(), epub3.build(), epub2.build() })
        seeds.append(fuzzing::textFromEntries(fuzzing::entriesOfZip(book)));
    return seeds;
}

QList<QByteArray> catalogSeeds()
{
    // The album's markup deliberately varies its values: the audio address carries a query, and
    // the second track's time has spaces around the number, " 60000 ", where the first is a plain
    // "0".
    QJsonObject album = fixture::post(QStringLiteral("album"), { 1, 6 });
    album.insert(QStringLiteral("content"),
        QJsonObject { { QStringLiteral("rendered"),
            QStringLiteral(
                "<div class=\"qf-album-player\" data-qf-cover=\"https://quillfen.example/c.jpg\">"
                "<audio src=\"https://quillfen.example/a.mp3?_=1\" data-qf-duration-ms=\"180000\">"
                "</audio><ol><li data-qf-track-ms=\"0\">Eins</li><li data-qf-track-ms=\" 60000 \">"
                "Zwei</li></ol></div><p>Text <img src=\"https://quillfen.example/b.png\" alt=\"Bild\"></p>") } });
    album.insert(QStringLiteral("excerpt"),
        QJsonObject {
            { QStringLiteral("rendered"), QStringLiteral("<p>Kurz <a class=\"more-link\" href=\"#\">mehr</a></p>") } });
    // The story links an EPUB file and an MP3 file; the latter has a percent-encoded space in its
    // address and a title attribute.
    QJsonObject story = fixture::post(QStringLiteral("geschichte"), { 4, 5 });
    story.insert(QStringLiteral("content"),
        QJsonObject { { QStringLiteral("rendered"),
            QStringLiteral("<p><a href=\"https://downloads.quillfen.example/buch.epub\">E-Book</a>"
                           "<a href=\"https://quillfen.example/teil%201.mp3\" title=\"Teil 1\">Teil 1</a></p>") } });
    const QJsonArray posts { album, story, fixture::post(QStringLiteral("leer"), { 3 }) };
    // Three combinations: all section categories with the posts, the same posts with the "musik"
    // category left out, and categories without any posts.
    return { fixture::cacheContent(fixture::sectionCategories(), posts),
        fixture::cacheContent(fixture::categoriesWithout(QStringLiteral("musik")), posts),
        fixture::cacheContent(fixture::sectionCategories(), {}) };
}

} // namespace

// Returns 2 when the folder argument is missing or extra, 1 when a seed could not be written, and
// 0 on success.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QList<QByteArray> catalog = catalogSeeds();
    // The first and third snippets hold unclosed or wrongly nested tags, so the parser has to
    // repair them. The second is a whole document with svg, math and template content, and the
    // third adds character references.
    const QList<QByteArray> html {
        QByteArrayLiteral("<p>Ein <b>fetter</b> <i>Absatz</p><div><table><tr><td>x</div>"),
        QByteArrayLiteral("<!DOCTYPE html><html><head><title>T</title></head><body><svg><use href=\"#a\"/></svg>"
                          "<math><mi>x</mi></math><template><p>t</p></template></body></html>"),
        QByteArrayLiteral("<a href=\"x\" onclick=\"y\">&amp;&lt;&#x41;&nbsp;</a><select><option>o</select><br/>"),
    };
    // Made with the same encode function that the reading_position target uses for its round trip,
    // so the fuzzer starts from input in the program's own format.
    const QList<QByteArray> positions { ReadingProgress::encode({ QStringLiteral("c1"), 0 }),
        ReadingProgress::encode({ QStringLiteral("ch001_xhtml"), 42 }) };
    // Both versions are higher than the 1.0.3 that the update_manifest target passes as its third
    // argument. The downloads are bare file names without a host, and the second manifest has an
    // extra array.
    const QList<QByteArray> manifests {
        QByteArrayLiteral("{\"version\":\"1.0.4\",\"download\":\"QUILLFEN-1.0.4-win.zip\"}"),
        QByteArrayLiteral("{\"version\":\"2.0.0\",\"download\":\"QUILLFEN-Setup.exe\",\"notes\":[1,2]}"),
    };
    // The explicit integer types choose which kind of value is encoded. 1 << 40 is 1099511627776,
    // too large for 32 bits, so that element needs the 64-bit form. The map mixes a text key with
    // an integer key and nests a list and a byte vector.
    const QList<QByteArray> messages {
        bytesOf(codec::encodeMethodCall({ "openUrl", "https://quillfen.example/" })),
        bytesOf(codec::encodeMessage(codec::EncodableList {
            std::int32_t(1), std::int64_t(1) << 40, 0.5, "text", std::vector<double> { 1.0, 2.0 } })),
        bytesOf(codec::encodeMessage(codec::EncodableMap { { "k", codec::EncodableList { true, false, {} } },
            { std::int32_t(2), std::vector<std::uint8_t> { 1, 2, 3 } } })),
    };
    // The chain stops at the first failure, so later targets get no seeds while folders already
    // written stay. The catalog seeds are written twice because two targets start from them.
    const bool written = writeSeeds(root, QStringLiteral("epub"), epubSeeds())
        && writeSeeds(root, QStringLiteral("catalog"), catalog)
        && writeSeeds(root, QStringLiteral("catalog_cache"), catalog)
        && writeSeeds(root, QStringLiteral("reading_position"), positions)
        && writeSeeds(root, QStringLiteral("update_manifest"), manifests)
        && writeSeeds(root, QStringLiteral("codec"), messages) && writeSeeds(root, QStringLiteral("html"), html);
    if (!written) {
        std::fprintf(stderr, "writing the seeds failed\n");
        return 1;
    }
    return 0;
}
