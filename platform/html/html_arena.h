#pragma once

// The memory of one document: gumbo's parse output and our nodes live in it and go away
// together, so freeing a tree needs no walk over it. gumbo frees its own output by
// recursion, which overflows a thread's stack on deeply nested markup.

#include <QByteArrayView>

#include <cstddef>
#include <unordered_map>

namespace html::detail {

class Arena
{
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena();

    // Grows in chunks; `expectedBytes` sizes the first one.
    void reserve(std::size_t expectedBytes);
    [[nodiscard]] void *allocate(std::size_t size);
    // Only the most recent block goes back; any other stays until the arena dies.
    void release(void *block);
    // A copy of `bytes` that lives as long as the arena.
    [[nodiscard]] QByteArrayView copy(QByteArrayView bytes);
    // All bytes handed out so far, released ones included.
    [[nodiscard]] std::size_t allocatedBytes() const { return m_allocated; }
    // The bytes handed out and not released: what the arena holds for its owner.
    [[nodiscard]] std::size_t liveBytes() const { return m_live; }

private:
    struct Chunk
    {
        Chunk *previous;
    };

    void addChunk(std::size_t minimum);

    // Large blocks (a long text's buffer, which the parser grows by doubling) get memory of
    // their own, so that the ones it outgrows go back at once.
    std::unordered_map<void *, std::size_t> m_large;
    std::size_t m_allocated = 0;
    std::size_t m_live = 0;

    Chunk *m_chunk = nullptr;
    std::byte *m_top = nullptr;
    std::byte *m_end = nullptr;
    std::byte *m_last = nullptr;
    std::size_t m_nextChunkSize = 4096;
};

} // namespace html::detail
