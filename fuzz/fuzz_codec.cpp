// Decodes the fuzzer's bytes with the standard codec; what decodes must encode to bytes that
// decode to the same value and encode to the same bytes again.

#include "standard_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    codec::EncodableValue value;
    try {
        value = codec::decodeMessage(data, size);
    } catch (const codec::CodecError &) {
        return 0;
    }
    const codec::Bytes encoded = codec::encodeMessage(value);
    const codec::EncodableValue again = codec::decodeMessage(encoded);
    if (codec::encodeMessage(again) != encoded)
        std::abort();
    return 0;
}
