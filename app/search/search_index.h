#pragma once

// The catalog's search index: every word of the stories' titles, summaries, folder names,
// audio titles and track titles, in both folded forms, with where it occurs. Built once per
// catalog (on a worker, see buildSearchIndex) and then only read.

#include "catalog.h"
#include "search_text.h"

#include <QList>

#include <qcorotask.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where a result's query words were found; results come in this order.
enum class SearchMatch : std::uint8_t {
    title, // all in the title
    folder, // in the title and the folder names
    track, // in the title, the folder names and one audio file's or track's title
    summary, // anywhere in the story, the summary included
};

// One result: a story, or one of its audio files or tracks.
struct SearchHit
{
    SearchMatch match = SearchMatch::title;
    int story = 0; // index into SearchIndex::stories()
    int audio = -1; // the audio file of a track match
    int track = -1; // its track; -1 when the file's own title matched

    bool operator==(const SearchHit &) const = default;
};

// A story of the catalog, once however many sections hold it.
struct IndexedStory
{
    CatalogStoryRef story;
    // The first of its sections in the catalog's order.
    CatalogSection section = CatalogSection::music;
    // All of its sections, a bit each (1 << index).
    std::uint8_t sections = 0;

    [[nodiscard]] bool isIn(CatalogSection other) const { return (sections & (1u << unsigned(other))) != 0; }
};

// Where a result stands in the library: a section and a folder path in it (empty on the
// section's top level).
struct SearchLocation
{
    CatalogSection section = CatalogSection::music;
    CategoryPath path;

    bool operator==(const SearchLocation &) const = default;
};

// The place to show for a story: of its sections in order, and each section's folder paths
// in order, the first path with a name the query matched; else its first place.
[[nodiscard]] SearchLocation searchLocation(const IndexedStory &story, const QList<SearchWord> &query);

class SearchIndex
{
public:
    // An index of nothing: every query finds nothing.
    SearchIndex() = default;
    explicit SearchIndex(const CatalogRef &catalog);

    // Every word of the query must match the start of a word of the result (prefix per
    // word). Title matches first, then folder, track and summary matches; within each the
    // catalog's order. No words, no results.
    [[nodiscard]] QList<SearchHit> find(const QList<SearchWord> &query) const;

    // In the catalog's order: sections in order, then stories in order.
    [[nodiscard]] const std::vector<IndexedStory> &stories() const { return m_stories; }
    [[nodiscard]] const CatalogRef &catalog() const { return m_catalog; }
    // The bytes the index holds of its own (the catalog it refers to not counted).
    [[nodiscard]] std::size_t memoryBytes() const;

private:
    // The words' postings of one query word: a bit per field.
    [[nodiscard]] std::vector<std::uint64_t> fieldsMatching(const SearchWord &word, std::size_t &count) const;
    void addPostings(std::u16string_view prefix, std::vector<std::uint64_t> &bits, std::size_t &count) const;

    struct Field
    {
        std::uint32_t story = 0;
        // Audio file and track of an audio field, noAudio for the story's title, folder and
        // summary fields, which come first in each story's run of fields in that order.
        std::uint16_t audio = noAudio;
        std::uint16_t track = noTrack;
    };
    static constexpr std::uint16_t noAudio = 0xffff;
    static constexpr std::uint16_t noTrack = 0xffff;
    static constexpr std::uint32_t titleField = 0;
    static constexpr std::uint32_t folderField = 1;
    static constexpr std::uint32_t summaryField = 2;
    static constexpr std::uint32_t storyFields = 3;

    friend class SearchIndexBuilder;

    CatalogRef m_catalog;
    std::vector<IndexedStory> m_stories;
    // Each story's first field; one more entry at the end.
    std::vector<std::uint32_t> m_storyFields;
    std::vector<Field> m_fields;
    // The distinct folded words, sorted by UTF-16 code units, one after another in
    // m_words; word i is [m_wordStarts[i], m_wordStarts[i + 1]).
    std::u16string m_words;
    std::vector<std::uint32_t> m_wordStarts;
    // Word i occurs in the fields m_postings[m_postingStarts[i] .. m_postingStarts[i + 1]),
    // ascending.
    std::vector<std::uint32_t> m_postings;
    std::vector<std::uint32_t> m_postingStarts;
};

using SearchIndexRef = std::shared_ptr<const SearchIndex>;

// Builds the index of a catalog on a worker thread (a null catalog gives an empty index).
[[nodiscard]] QCoro::Task<SearchIndexRef> buildSearchIndex(CatalogRef catalog);
