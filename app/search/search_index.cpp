/*
 * Builds an inverted index of a catalog's words and answers prefix queries from it.
 * SearchIndexBuilder numbers the stories, their fields and the distinct words, notes which word
 * occurs in which field, and finish() lays this out as sorted arrays that are only read
 * afterwards. find() turns each query word into a bit set of fields, walks the stories of the
 * rarest word, and sorts them into groups by where the words were found. searchLocation() then
 * chooses the folder path to show for a hit's story. Field numbers tie it all together: they
 * ascend story by story, and both the posting order and the walk in find() depend on that.
 */
#include "search_index.h"

#include "worker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// The view borrows the string's buffer, so it holds only while the string lives unchanged.
std::u16string_view viewOf(const QString &text)
{
    return { reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()) };
}

// FNV-1a over the UTF-16 code units.
std::uint64_t hashOf(std::u16string_view word)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char16_t c : word) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Stands for "none yet", both for a word that has no field so far and for the last story in
// find().
constexpr std::uint32_t noField = std::numeric_limits<std::uint32_t>::max();

// A block holds 64 fields: field 70 is bit 6 of block 1.
bool hasBit(const std::vector<std::uint64_t> &bits, std::uint32_t index)
{
    return ((bits[index >> 6] >> (index & 63)) & 1) != 0;
}

} // namespace

// Collects the words of one catalog's fields, then lays them out sorted with their postings.
class SearchIndexBuilder
{
public:
    explicit SearchIndexBuilder(SearchIndex &index)
        : m_index(index)
    { }

    void addCatalog(const Catalog &catalog)
    {
        // Keyed by the story's address, so a story that several sections share is indexed once,
        // and its later appearances only add a section bit.
        std::unordered_map<const CatalogStory *, std::size_t> seen;
        for (const CatalogSection section : allCatalogSections) {
            for (const CatalogStoryRef &story : catalog.stories(section)) {
                if (!story)
                    continue;
                // The size before the insertion is the number addStory() is about to give the
                // story, so the entry is right for a new story as well as for a known one.
                const auto [found, added] = seen.emplace(story.get(), m_index.m_stories.size());
                if (added)
                    addStory(story, section);
                m_index.m_stories[found->second].sections |= std::uint8_t(1u << unsigned(section));
            }
        }
        // Closes the last story's run, since find() reads the end of a run from the next story's
        // entry.
        m_index.m_storyFields.push_back(static_cast<std::uint32_t>(m_index.m_fields.size()));
        finish();
    }

private:
    void addStory(const CatalogStoryRef &story, CatalogSection section)
    {
        // Each story takes one unbroken run of fields. With two audio files, the first of three
        // tracks and the second of none, it has eight: title, folder, summary, file, three tracks,
        // file. find() reaches the first three by fixed offsets, so their order here has to agree
        // with titleField, folderField and summaryField.
        const auto storyIndex = static_cast<std::uint32_t>(m_index.m_stories.size());
        m_index.m_stories.push_back(IndexedStory { story, section });
        m_index.m_storyFields.push_back(static_cast<std::uint32_t>(m_index.m_fields.size()));

        addText(newField(storyIndex), story->title);
        // The names of all paths share one field, so query words found in two different folder
        // paths still make a folder match.
        const std::uint32_t folder = newField(storyIndex);
        for (const QList<CategoryPath> *paths : { &story->musicPaths, &story->youthPaths }) {
            for (const CategoryPath &path : *paths) {
                for (const CategoryRef &category : path)
                    addText(folder, category.name);
            }
        }
        addText(newField(storyIndex), story->summary);

        // The highest 16-bit value means "no audio file", so numbers end at 65534 and any further
        // files stay out of the index. Tracks are capped in the same way.
        const auto audioCount = std::min<qsizetype>(story->audio.size(), SearchIndex::noAudio);
        for (qsizetype audio = 0; audio < audioCount; ++audio) {
            const AudioItem &item = story->audio[audio];
            // The field exists even without a title; it then has no words and cannot match.
            const std::uint32_t file = newField(storyIndex, static_cast<std::uint16_t>(audio));
            if (item.title)
                addText(file, *item.title);
            const auto trackCount = std::min<qsizetype>(item.tracks.size(), SearchIndex::noTrack);
            for (qsizetype track = 0; track < trackCount; ++track) {
                addText(newField(storyIndex, static_cast<std::uint16_t>(audio), static_cast<std::uint16_t>(track)),
                    item.tracks[track].title);
            }
        }
    }

    std::uint32_t newField(
        std::uint32_t story, std::uint16_t audio = SearchIndex::noAudio, std::uint16_t track = SearchIndex::noTrack)
    {
        m_index.m_fields.push_back(SearchIndex::Field { story, audio, track });
        return static_cast<std::uint32_t>(m_index.m_fields.size() - 1);
    }

    // A field's texts have to be added before the next field gets any. The duplicate test in
    // addWord() remembers only a word's latest field, and the tokens must come in ascending field
    // order for the postings to be sorted.
    void addText(std::uint32_t field, const QString &text)
    {
        SearchWordReader reader(text);
        while (reader.next()) {
            // Both forms go in as words of their own, so a query can match either one.
            addWord(field, reader.plain());
            if (!reader.expanded().empty())
                addWord(field, reader.expanded());
        }
    }

    void addWord(std::uint32_t field, std::u16string_view word)
    {
        const std::uint32_t id = idOf(word);
        // A word twice in one field is one posting.
        if (m_lastField[id] == field)
            return;
        m_lastField[id] = field;
        m_tokens.emplace_back(id, field);
    }

    [[nodiscard]] std::u16string_view wordOf(std::uint32_t id) const
    {
        return std::u16string_view(m_arena).substr(m_starts[id], m_starts[id + 1] - m_starts[id]);
    }

    // The id of a distinct word, from an open-addressing table of ids (0: empty slot).
    std::uint32_t idOf(std::u16string_view word)
    {
        // Keeps at least half of the slots empty, so that a probe always reaches an empty one. The
        // first call allocates the table; 1024 slots hold 512 words before it doubles.
        if ((m_hashes.size() + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t hash = hashOf(word);
        const std::size_t mask = m_slots.size() - 1;
        // The table's size is a power of two, so the mask replaces a modulo and also wraps the
        // probe from the last slot to the first.
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t stored = m_slots[slot];
            if (stored == 0) {
                const auto id = static_cast<std::uint32_t>(m_hashes.size());
                // Stored one higher than the id, because 0 marks an empty slot.
                m_slots[slot] = id + 1;
                m_hashes.push_back(hash);
                m_arena += word;
                m_starts.push_back(static_cast<std::uint32_t>(m_arena.size()));
                m_lastField.push_back(noField);
                return id;
            }
            // Equal hashes do not prove equal words, so the text decides; comparing the hashes
            // first spares most text comparisons.
            if (m_hashes[stored - 1] == hash && wordOf(stored - 1) == word)
                return stored - 1;
        }
    }

    void grow()
    {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(1024, m_slots.size() * 2), 0);
        const std::size_t mask = slots.size() - 1;
        // The ids are distinct words already, so the stored hashes are enough to place them again
        // and no text is compared.
        for (std::size_t id = 0; id < m_hashes.size(); ++id) {
            std::size_t slot = m_hashes[id] & mask;
            while (slots[slot] != 0)
                slot = (slot + 1) & mask;
            slots[slot] = static_cast<std::uint32_t>(id + 1);
        }
        m_slots = std::move(slots);
    }

    void finish()
    {
        // These views point into m_arena, so no word may be added from here on: growing the arena
        // could move its buffer.
        std::vector<std::pair<std::u16string_view, std::uint32_t>> sorted;
        sorted.reserve(m_hashes.size());
        for (std::uint32_t id = 0; id < m_hashes.size(); ++id)
            sorted.emplace_back(wordOf(id), id);
        // Compares by UTF-16 code unit, the same order the binary search in addPostings() relies
        // on.
        std::sort(sorted.begin(), sorted.end());

        // Translates a word's id, given by first appearance, into its place in the sorted list,
        // because the tokens still carry ids.
        std::vector<std::uint32_t> rankOf(sorted.size());
        m_index.m_words.reserve(m_arena.size());
        m_index.m_wordStarts.reserve(sorted.size() + 1);
        for (std::size_t rank = 0; rank < sorted.size(); ++rank) {
            rankOf[sorted[rank].second] = static_cast<std::uint32_t>(rank);
            m_index.m_wordStarts.push_back(static_cast<std::uint32_t>(m_index.m_words.size()));
            m_index.m_words += sorted[rank].first;
        }
        m_index.m_wordStarts.push_back(static_cast<std::uint32_t>(m_index.m_words.size()));

        // Counting sort by word keeps each word's fields in ascending order.
        std::vector<std::uint32_t> &starts = m_index.m_postingStarts;
        // Counts are kept one place to the right, so that the running sum turns them into starts:
        // words with 2, 1 and 3 postings give 0, 2, 1, 3 and then 0, 2, 3, 6.
        starts.assign(sorted.size() + 1, 0);
        for (const auto &[id, field] : m_tokens)
            ++starts[rankOf[id] + 1];
        for (std::size_t rank = 0; rank < sorted.size(); ++rank)
            starts[rank + 1] += starts[rank];
        // A copy to advance while the postings are filled in; `starts` itself has to keep the
        // boundaries.
        std::vector<std::uint32_t> cursor(starts.begin(), starts.end() - 1);
        m_index.m_postings.resize(m_tokens.size());
        for (const auto &[id, field] : m_tokens)
            m_index.m_postings[cursor[rankOf[id]]++] = field;
        m_index.m_fields.shrink_to_fit();
        m_index.m_stories.shrink_to_fit();
        m_index.m_storyFields.shrink_to_fit();
    }

    SearchIndex &m_index;
    // The distinct words in order of first appearance: word i is [m_starts[i], m_starts[i + 1]).
    std::u16string m_arena;
    // Starts with a 0, so there is always one entry more than there are words, and wordOf() can
    // read the end of the last one.
    std::vector<std::uint32_t> m_starts { 0 };
    // By word id, as is m_lastField; kept so that grow() need not hash the words again.
    std::vector<std::uint64_t> m_hashes;
    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_lastField;
    // Pairs of word id and field, in ascending field order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_tokens;
};

// Without a catalog all arrays stay empty, even the closing entries, which is why find() and
// addPostings() test for that first.
SearchIndex::SearchIndex(const CatalogRef &catalog)
    : m_catalog(catalog)
{
    if (catalog)
        SearchIndexBuilder(*this).addCatalog(*catalog);
}

void SearchIndex::addPostings(std::u16string_view prefix, std::vector<std::uint64_t> &bits, std::size_t &count) const
{
    const std::size_t wordCount = m_wordStarts.empty() ? 0 : m_wordStarts.size() - 1;
    const auto word = [this](std::size_t rank) {
        return std::u16string_view(m_words).substr(m_wordStarts[rank], m_wordStarts[rank + 1] - m_wordStarts[rank]);
    };
    // The words that start with the prefix are one run in the sorted list.
    std::size_t low = 0;
    // Finds the first word not below the prefix. Among "haus", "hausboot" and "maus", the prefix
    // "hau" gives 0, and the run ends before "maus".
    std::size_t high = wordCount;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (word(middle) < prefix)
            low = middle + 1;
        else
            high = middle;
    }
    for (std::size_t rank = low; rank < wordCount && word(rank).starts_with(prefix); ++rank) {
        for (std::uint32_t posting = m_postingStarts[rank]; posting < m_postingStarts[rank + 1]; ++posting) {
            const std::uint32_t field = m_postings[posting];
            bits[field >> 6] |= std::uint64_t { 1 } << (field & 63);
        }
        // Adds postings, not distinct fields: a field with both "haus" and "hausboot" counts twice
        // for "hau". That is enough for find(), which needs a rough size and an exact zero.
        count += m_postingStarts[rank + 1] - m_postingStarts[rank];
    }
}

std::vector<std::uint64_t> SearchIndex::fieldsMatching(const SearchWord &word, std::size_t &count) const
{
    // Rounded up to whole blocks: 65 fields take two.
    std::vector<std::uint64_t> bits((m_fields.size() + 63) / 64, 0);
    count = 0;
    addPostings(viewOf(word.plain), bits, count);
    if (!word.expanded.isEmpty())
        addPostings(viewOf(word.expanded), bits, count);
    return bits;
}

QList<SearchHit> SearchIndex::find(const QList<SearchWord> &query) const
{
    if (query.isEmpty() || m_stories.empty())
        return {};
    std::vector<std::vector<std::uint64_t>> matches;
    matches.reserve(static_cast<std::size_t>(query.size()));
    std::size_t driver = 0;
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const SearchWord &word : query) {
        std::size_t count = 0;
        matches.push_back(fieldsMatching(word, count));
        // Every query word has to occur in a result, so one word without postings settles the
        // whole query.
        if (count == 0)
            return {};
        // The rarest word leads the search. Each result contains it somewhere, so looking only at
        // its stories loses nothing and tests the fewest candidates.
        if (count < fewest) {
            fewest = count;
            driver = matches.size() - 1;
        }
    }

    // One list per SearchMatch value, indexed by it; the enum's order is therefore the order of
    // the results.
    std::array<QList<SearchHit>, 4> groups;
    const auto group
        = [&groups](SearchMatch match) -> QList<SearchHit> & { return groups[static_cast<std::size_t>(match)]; };
    const auto evaluate = [&](std::uint32_t story) {
        const std::uint32_t first = m_storyFields[story];
        const std::uint32_t end = m_storyFields[story + 1];
        bool inTitle = true;
        bool inTitleOrFolder = true;
        bool anywhere = true;
        for (const std::vector<std::uint64_t> &bits : matches) {
            const bool title = hasBit(bits, first + titleField);
            const bool folder = hasBit(bits, first + folderField);
            inTitle = inTitle && title;
            inTitleOrFolder = inTitleOrFolder && (title || folder);
            bool found = title || folder;
            // Looks through the summary and audio fields only when the title and folder names lack
            // the word, and stops at the first find.
            for (std::uint32_t field = first + summaryField; !found && field < end; ++field)
                found = hasBit(bits, field);
            anywhere = anywhere && found;
            if (!anywhere)
                return;
        }
        const int storyIndex = static_cast<int>(story);
        if (inTitle) {
            group(SearchMatch::title).append(SearchHit { SearchMatch::title, storyIndex });
            return;
        }
        if (inTitleOrFolder) {
            group(SearchMatch::folder).append(SearchHit { SearchMatch::folder, storyIndex });
            return;
        }
        bool anyTrack = false;
        // Each audio field that supplies the words still lacking gives a hit, so one story can
        // appear several times. For "meer wal", a folder "Meer" and a track "Wal" make that track
        // a hit.
        for (std::uint32_t field = first + storyFields; field < end; ++field) {
            const bool covered = std::all_of(matches.begin(), matches.end(), [&](const auto &bits) {
                return hasBit(bits, first + titleField) || hasBit(bits, first + folderField) || hasBit(bits, field);
            });
            if (!covered)
                continue;
            anyTrack = true;
            const Field &where = m_fields[field];
            group(SearchMatch::track)
                .append(SearchHit { SearchMatch::track, storyIndex, where.audio,
                    where.track == noTrack ? -1 : static_cast<int>(where.track) });
        }
        // The words are all in the story, but no single audio field completes them: one may be in
        // the summary, or two may be in different tracks.
        if (!anyTrack)
            group(SearchMatch::summary).append(SearchHit { SearchMatch::summary, storyIndex });
    };

    // The stories of the rarest word's fields, in order, each once.
    std::uint32_t last = noField;
    // Bits are read in ascending field order and a story's fields lie together, so comparing with
    // the last story is enough to evaluate each story once and in the catalog's order.
    const std::vector<std::uint64_t> &candidates = matches[driver];
    for (std::size_t block = 0; block < candidates.size(); ++block) {
        std::uint64_t bits = candidates[block];
        while (bits != 0) {
            // The lowest set bit gives the field: bit 5 of block 1 is field 69. The next statement
            // clears that bit, so the loop runs once per set bit.
            const auto field
                = static_cast<std::uint32_t>(block * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            bits &= bits - 1;
            const std::uint32_t story = m_fields[field].story;
            if (story == last)
                continue;
            last = story;
            evaluate(story);
        }
    }

    QList<SearchHit> hits;
    hits.reserve(groups[0].size() + groups[1].size() + groups[2].size() + groups[3].size());
    for (const QList<SearchHit> &found : groups)
        hits.append(found);
    return hits;
}

std::size_t SearchIndex::memoryBytes() const
{
    // Counts capacity, not size, because reserved room takes memory too.
    const auto bytes = [](const auto &vector) { return vector.capacity() * sizeof(vector[0]); };
    return sizeof(*this) + bytes(m_stories) + bytes(m_storyFields) + bytes(m_fields) + bytes(m_words)
        + bytes(m_wordStarts) + bytes(m_postings) + bytes(m_postingStarts);
}

SearchLocation searchLocation(const IndexedStory &story, const QList<SearchWord> &query)
{
    std::optional<SearchLocation> first;
    for (const CatalogSection section : allCatalogSections) {
        if (!story.isIn(section))
            continue;
        // Only the music and youth sections have folder paths; a story in any other stands on its
        // top level.
        const QList<CategoryPath> *paths = section == CatalogSection::music ? &story.story->musicPaths
            : section == CatalogSection::youth                              ? &story.story->youthPaths
                                                                            : nullptr;
        if (!paths || paths->isEmpty()) {
            if (!first)
                first = SearchLocation { section, {} };
            continue;
        }
        for (const CategoryPath &path : *paths) {
            if (!first)
                first = SearchLocation { section, path };
            // One query word in one folder name is enough, and the first such path ends the
            // search, even if a later path matches more words.
            const bool matched = std::any_of(path.begin(), path.end(),
                [&](const CategoryRef &category) { return !matchedRanges(category.name, query).isEmpty(); });
            if (matched)
                return SearchLocation { section, path };
        }
    }
    return first.value_or(SearchLocation { story.section, {} });
}

QCoro::Task<SearchIndexRef> buildSearchIndex(CatalogRef catalog)
{
    // The task may outlive this call and its parameter, so the lambda captures its own CatalogRef
    // by value.
    return onWorker([catalog] { return std::make_shared<const SearchIndex>(catalog); });
}
