#pragma once

// Small EPUB files and markup built as an attacker would, for the tests and bench_hostile:
// each costs seconds or gigabytes when a parser's work grows faster than its input.

#include <QByteArray>
#include <QString>

namespace testsupport {

// "<p><b id=N>x</p>" for N = 1 .. count: the parser re-opens every earlier b in each paragraph.
[[nodiscard]] QString reopenedFormatting(int count);
// "<div>" count times, then "</p>" count times.
[[nodiscard]] QString misnestedBlocks(int count);
// `depth` nested div elements around one word.
[[nodiscard]] QString nestedBlocks(int depth);

// A book whose one chapter holds `bodyHtml`.
[[nodiscard]] QByteArray bookWithBody(const QString &bodyHtml);
// A book whose one chapter shows one picture of `pictureBytes` bytes `references` times.
[[nodiscard]] QByteArray bookWithRepeatedPicture(qsizetype pictureBytes, int references);
// A book whose one chapter is a paragraph of `characters` letters: all "x", which the archive
// shrinks to almost nothing, or `varied` letters, which it shrinks little.
[[nodiscard]] QByteArray bookWithTextNode(qsizetype characters, bool varied = false);
// A book whose package document has one manifest item with `attributes` attributes.
[[nodiscard]] QByteArray bookWithCrowdedElement(int attributes);
// The ZIP archive with the uncompressed size of its entry `entryName` set to `declaredBytes`
// in the entry's local header and in the central directory, its data unchanged.
[[nodiscard]] QByteArray withDeclaredSize(QByteArray zip, const QByteArray &entryName, quint32 declaredBytes);
// A book with one more entry that inflates to `actualBytes` while the archive declares
// `declaredBytes` for it.
[[nodiscard]] QByteArray bookWithLyingEntry(qsizetype actualBytes, qsizetype declaredBytes);

// Markup and books whose cost grows with the number of elements and attributes: within every
// per-element limit, but beyond what the whole document may cost.

// `tags` span elements around one letter, each with `attributesPerTag` short attributes of
// distinct names and no value.
[[nodiscard]] QString crowdedTags(int tags, int attributesPerTag);
// A table of `rows` rows of `columns` empty cells.
[[nodiscard]] QString wideTable(int rows, int columns);
// A book whose package document has `items` more manifest items with `attributesPerItem`
// attributes each.
[[nodiscard]] QByteArray bookWithCrowdedManifest(int items, int attributesPerItem);
// Beside them, what must still read: `paragraphs` paragraphs of ordinary prose, some with
// emphasis and a link, as a whole novel in one file is (about 400 bytes each).
[[nodiscard]] QString novelInOneChapter(int paragraphs);

} // namespace testsupport
