// Decodes the fuzzer's bytes as a reading-position file; a position that decodes must come
// back unchanged through encode and decode.

#include "reading_progress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<ReadingPosition> position
        = ReadingProgress::decode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (position && ReadingProgress::decode(ReadingProgress::encode(*position)) != position)
        std::abort();
    return 0;
}
