/*
 * Hands out memory by moving a pointer through malloc'ed chunks and gives requests of 64 KiB and
 * up a malloc block of their own. Small blocks come from between m_top and m_end of the newest
 * chunk; older chunks stay linked through their headers until the destructor walks the chain.
 * Sizes are rounded up before they are counted, so both byte counters hold rounded sizes.
 */
#include "html_arena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace html::detail {

namespace {

constexpr std::size_t alignment = alignof(std::max_align_t);
constexpr std::size_t largestChunk = std::size_t(1) << 20;
constexpr std::size_t largeBlock = std::size_t(64) << 10;

constexpr std::size_t aligned(std::size_t size)
{
    // Relies on the alignment being a power of two: with 16, a size of 17 becomes 32 and 16 stays
    // 16.
    return (size + alignment - 1) & ~(alignment - 1);
}

} // namespace

Arena::~Arena()
{
    for (const auto &[block, size] : m_large)
        std::free(block);
    while (m_chunk) {
        Chunk *previous = m_chunk->previous;
        std::free(m_chunk);
        m_chunk = previous;
    }
}

void Arena::reserve(std::size_t expectedBytes)
{
    m_nextChunkSize = std::max(m_nextChunkSize, aligned(expectedBytes));
}

void *Arena::allocate(std::size_t size)
{
    size = aligned(std::max<std::size_t>(size, 1));
    m_allocated += size;
    m_live += size;
    if (size >= largeBlock) {
        void *block = std::malloc(size);
        if (block == nullptr)
            throw std::bad_alloc();
        m_large.emplace(block, size);
        return block;
    }
    // Both pointers start as null, so the first small request gets its chunk here too.
    if (static_cast<std::size_t>(m_end - m_top) < size)
        addChunk(size);
    m_last = m_top;
    m_top += size;
    return m_last;
}

void Arena::release(void *block)
{
    if (block == nullptr)
        return;
    if (block == m_last) {
        m_live -= static_cast<std::size_t>(m_top - m_last);
        m_top = m_last;
        // Only one step back is remembered: a release of the block before this one changes
        // nothing.
        m_last = nullptr;
    } else if (const auto large = m_large.find(block); large != m_large.end()) {
        m_live -= large->second;
        m_large.erase(large);
        std::free(block);
    }
}

QByteArrayView Arena::copy(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    void *target = allocate(static_cast<std::size_t>(bytes.size()));
    std::memcpy(target, bytes.data(), static_cast<std::size_t>(bytes.size()));
    return { static_cast<const char *>(target), bytes.size() };
}

void Arena::addChunk(std::size_t minimum)
{
    const std::size_t header = aligned(sizeof(Chunk));
    const std::size_t size = std::max(m_nextChunkSize, minimum + header);
    auto *chunk = static_cast<Chunk *>(std::malloc(size));
    if (chunk == nullptr)
        throw std::bad_alloc();
    chunk->previous = m_chunk;
    m_chunk = chunk;
    m_top = reinterpret_cast<std::byte *>(chunk) + header;
    m_end = reinterpret_cast<std::byte *>(chunk) + size;
    m_last = nullptr;
    // Chunks double up to 1 MiB; a larger reserve() holds for one chunk.
    m_nextChunkSize = std::min(largestChunk, std::max(m_nextChunkSize, size) * 2);
}

} // namespace html::detail
