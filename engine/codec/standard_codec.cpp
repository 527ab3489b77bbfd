/*
 * Turns typed values into bytes and back, for plain messages, method calls and reply envelopes.
 * Writer appends a tag byte and then the payload, calling itself for lists and maps; Reader
 * mirrors each step, padding included, so the two must change together. Both carry the nesting
 * depth and throw CodecError past maxNestingDepth. While reading, a ComparisonBudget limits the
 * work of ordering map keys; the same comparison without a budget serves EncodableValueLess. The
 * decoding functions at the end refuse bytes left over after the last value.
 */
#include "standard_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace codec {

namespace {

// True when a NaN sits anywhere inside the value: the key order cannot place it.
bool holdsNaN(const EncodableValue &value)
{
    // Goes into lists and into both the keys and the values of maps, so [1, [NaN]] is found too.
    // Reader calls it on keys it has just built, whose depth is already limited.
    return std::visit(
        [](const auto &alternative) {
            using T = std::decay_t<decltype(alternative)>;
            if constexpr (std::is_same_v<T, double>) {
                return std::isnan(alternative);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                return std::any_of(alternative.begin(), alternative.end(), [](double d) { return std::isnan(d); });
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                return std::any_of(alternative.begin(), alternative.end(), holdsNaN);
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                return std::any_of(alternative.begin(), alternative.end(),
                    [](const auto &entry) { return holdsNaN(entry.first) || holdsNaN(entry.second); });
            } else {
                return false;
            }
        },
        value.variant());
}

// What comparing map keys may cost while one message is decoded, in steps: one for every
// value visited and one for every 64 bytes of a string or array compared. Keys that are lists
// or maps of nearly equal keys, nested, make each comparison long and each map sort compare
// them again, so a few kilobytes could otherwise keep the decoder busy for minutes.
class ComparisonBudget
{
public:
    // The allowance grows in step with the message size, so the total comparison work stays
    // proportional to the input, plus a fixed base that lets small messages through.
    explicit ComparisonBudget(std::size_t messageSize)
        : m_remaining(maxKeyComparisonStepsBase + maxKeyComparisonStepsPerByte * messageSize)
    { }

    void spend(std::size_t steps)
    {
        // Tested before subtracting: the unsigned remainder would otherwise wrap round to a huge
        // allowance.
        if (steps > m_remaining)
            throw CodecError("map keys too costly to compare");
        m_remaining -= steps;
    }

private:
    std::size_t m_remaining;
};

// Uses only <. A NaN is neither below nor above any number, so it would come out equal to all of
// them and spoil the order; Reader refuses keys that hold one.
template <typename T> int compareScalars(const T &left, const T &right)
{
    if (left < right)
        return -1;
    if (right < left)
        return 1;
    return 0;
}

// Orders as EncodableValueLess does, in one pass: each element pair is compared once, so the
// cost is at most the size of the smaller value (two-way comparisons nested in a
// lexicographical compare would visit equal elements twice per level, 2^depth in all).
int compareValues(const EncodableValue &a, const EncodableValue &b, ComparisonBudget *budget)
{
    // A null budget means that nothing is charged or limited.
    if (budget)
        budget->spend(1);
    // Different types are ordered by their place in the variant, without looking at the contents,
    // so an int32 1 and an int64 1 are two distinct keys.
    if (a.index() != b.index())
        return a.index() < b.index() ? -1 : 1;
    return std::visit(
        [&b, budget](const auto &left) -> int {
            using V = std::decay_t<decltype(left)>;
            const V &right = std::get<V>(b.variant());
            if constexpr (std::is_same_v<V, std::monostate>) {
                return 0;
            } else if constexpr (std::is_same_v<V, EncodableList>) {
                // [1, 2] and [1, 2, 3] tie over the two common elements, and the shorter list then
                // comes first.
                const std::size_t common = std::min(left.size(), right.size());
                for (std::size_t i = 0; i < common; ++i) {
                    if (const int order = compareValues(left[i], right[i], budget))
                        return order;
                }
                return compareScalars(left.size(), right.size());
            } else if constexpr (std::is_same_v<V, EncodableMap>) {
                // Both maps iterate in key order, so walking them in step compares matching
                // entries. Within an entry the key decides before the value.
                auto x = left.begin();
                auto y = right.begin();
                for (; x != left.end() && y != right.end(); ++x, ++y) {
                    if (const int order = compareValues(x->first, y->first, budget))
                        return order;
                    if (const int order = compareValues(x->second, y->second, budget))
                        return order;
                }
                return compareScalars(left.size(), right.size());
            } else if constexpr (std::is_same_v<V, std::string>) {
                // Charged before the work is done, and by the shorter text, since the comparison
                // reads no further: 6400 against 10000 bytes costs 100 steps on top of the one for
                // the visit.
                if (budget)
                    budget->spend(std::min(left.size(), right.size()) / 64);
                const int order = left.compare(right);
                return order < 0 ? -1 : (order > 0 ? 1 : 0);
            } else if constexpr (
                std::is_same_v<V,
                    bool> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, std::int64_t> || std::is_same_v<V, double>) {
                return compareScalars(left, right);
            } else {
                // The element arrays.
                if (budget)
                    budget->spend(std::min(left.size(), right.size()) * sizeof(typename V::value_type) / 64);
                const std::size_t common = std::min(left.size(), right.size());
                for (std::size_t i = 0; i < common; ++i) {
                    if (const int order = compareScalars(left[i], right[i]))
                        return order;
                }
                return compareScalars(left.size(), right.size());
            }
        },
        a.variant());
}

// These numbers are the wire format: changing one breaks the exchange with whatever else speaks
// it. 5 has no meaning here and is refused as an unknown tag when read.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagTrue = 1,
    tagFalse = 2,
    tagInt32 = 3,
    tagInt64 = 4,
    tagFloat64 = 6,
    tagString = 7,
    tagUint8List = 8,
    tagInt32List = 9,
    tagInt64List = 10,
    tagFloat64List = 11,
    tagList = 12,
    tagMap = 13,
};

// The first byte of a method reply, read apart from the type tags, so a 0 in this place means
// success and not null.
enum EnvelopeTag : std::uint8_t { envelopeSuccess = 0, envelopeError = 1 };

// Numbers travel little-endian whatever the machine; element arrays are aligned to their
// element size relative to the start of the buffer, so a reader can map them in place.
class Writer
{
public:
    explicit Writer(Bytes &out)
        : m_out(out)
    { }

    void byte(std::uint8_t value) { m_out.push_back(value); }

    template <typename T> void number(T value)
    {
        // The bits are handled as an unsigned integer of 4 or 8 bytes; other sizes would not fit
        // the two copies below and do not compile.
        static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 4 || sizeof(T) == 8));
        std::uint64_t bits = 0;
        if constexpr (sizeof(T) == 4) {
            std::uint32_t narrow = 0;
            std::memcpy(&narrow, &value, 4);
            bits = narrow;
        } else {
            std::memcpy(&bits, &value, 8);
        }
        // The shifts send the low byte first: 0x01020304 goes out as 04 03 02 01.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }

    void size(std::size_t value)
    {
        // Sizes below 254 are the byte itself; 254 and 255 announce two and four further bytes. So
        // 253 takes one byte, and 300 is written as 254, 44, 1, since 1 * 256 + 44 is 300.
        if (value < 254) {
            byte(static_cast<std::uint8_t>(value));
        } else if (value <= 0xFFFF) {
            byte(254);
            byte(static_cast<std::uint8_t>(value));
            byte(static_cast<std::uint8_t>(value >> 8));
        } else {
            // A size beyond 32 bits would lose its high bits in the cast and describe the wrong
            // length.
            if (value > 0xFFFFFFFFu)
                throw CodecError("value too large to encode");
            byte(255);
            number(static_cast<std::uint32_t>(value));
        }
    }

    void align(std::size_t alignment)
    {
        // At length 13 an alignment of 8 adds three zeros; at length 16 it adds none.
        while (m_out.size() % alignment != 0)
            byte(0);
    }

    void raw(const void *data, std::size_t length)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        m_out.insert(m_out.end(), bytes, bytes + length);
    }

    template <typename T> void array(const std::vector<T> &values)
    {
        size(values.size());
        // The padding stands between the count and the first element, and is written even for an
        // empty array. Reader::array() skips it under the same condition; otherwise all that
        // follows would be read from the wrong place.
        if constexpr (sizeof(T) > 1)
            align(sizeof(T));
        for (const T &value : values) {
            if constexpr (sizeof(T) == 1)
                byte(value);
            else
                number(value);
        }
    }

    void value(const EncodableValue &value, int depth)
    {
        // The outermost value has depth 0, so a value may sit at maxNestingDepth but no deeper.
        // This bounds the recursion and thus the stack.
        if (depth > maxNestingDepth)
            throw CodecError("value nested too deeply to encode");
        std::visit(
            [&](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) {
                    byte(tagNull);
                } else if constexpr (std::is_same_v<V, bool>) {
                    byte(v ? tagTrue : tagFalse);
                } else if constexpr (std::is_same_v<V, std::int32_t>) {
                    byte(tagInt32);
                    number(v);
                } else if constexpr (std::is_same_v<V, std::int64_t>) {
                    byte(tagInt64);
                    number(v);
                } else if constexpr (std::is_same_v<V, double>) {
                    byte(tagFloat64);
                    // A single double is padded, unlike the single integers: with its tag at
                    // offset 0, seven zeros follow and the number starts at offset 8.
                    align(8);
                    number(v);
                } else if constexpr (std::is_same_v<V, std::string>) {
                    byte(tagString);
                    size(v.size());
                    raw(v.data(), v.size());
                } else if constexpr (std::is_same_v<V, std::vector<std::uint8_t>>) {
                    byte(tagUint8List);
                    array(v);
                } else if constexpr (std::is_same_v<V, std::vector<std::int32_t>>) {
                    byte(tagInt32List);
                    array(v);
                } else if constexpr (std::is_same_v<V, std::vector<std::int64_t>>) {
                    byte(tagInt64List);
                    array(v);
                } else if constexpr (std::is_same_v<V, std::vector<double>>) {
                    byte(tagFloat64List);
                    array(v);
                } else if constexpr (std::is_same_v<V, EncodableList>) {
                    byte(tagList);
                    size(v.size());
                    for (const EncodableValue &element : v)
                        this->value(element, depth + 1);
                } else if constexpr (std::is_same_v<V, EncodableMap>) {
                    byte(tagMap);
                    size(v.size());
                    // Key and value simply alternate, without a separator, and Reader takes them
                    // in the same order.
                    for (const auto &[key, element] : v) {
                        this->value(key, depth + 1);
                        this->value(element, depth + 1);
                    }
                }
            },
            value.variant());
    }

private:
    // Borrowed from the caller. Its length is the position that align() counts from, so whatever
    // was written before, such as an envelope byte or a method name, changes the padding.
    Bytes &m_out;
};

// Decodes each character instead of only matching byte patterns, so that overlong forms,
// surrogates and values above 0x10FFFF are refused as well. An empty text is valid.
bool isValidUtf8(const std::uint8_t *text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t lead = text[i];
        std::size_t extra = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The high bits of the lead byte tell how many bytes follow. For E2 82 AC the lead is
        // 1110xxxx, so two follow, and their low six bits build 0x2, then 0x82, then 0x20AC.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            // A continuation byte without a lead (0x80 to 0xBF) ends here, as does anything from
            // 0xF8 up.
            return false;
        }
        // The lead byte counts too, so more than `extra` bytes must be left; this keeps the loop
        // below inside the text.
        if (length - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const std::uint8_t next = text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // The smallest code point that needs this many following bytes, indexed by `extra`. C0 80
        // decodes to 0, which is below 0x80, so it is refused as overlong.
        static constexpr std::uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Every read checks the remaining length first; nothing is allocated for a length that the
// buffer cannot hold.
class Reader
{
public:
    // Borrows the bytes, which must stay in place while the reader is in use; strings and arrays
    // are copied out of them.
    Reader(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
        , m_budget(size)
    { }

    // Cannot wrap, because need() checks each advance and the position never passes the size.
    [[nodiscard]] std::size_t remaining() const { return m_size - m_position; }
    [[nodiscard]] bool atEnd() const { return m_position == m_size; }

    std::uint8_t byte()
    {
        need(1);
        return m_data[m_position++];
    }

    template <typename T> T number()
    {
        need(sizeof(T));
        std::uint64_t bits = 0;
        // Built up by shifts, the reverse of Writer::number(), so the machine's own byte order
        // plays no part.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= std::uint64_t(m_data[m_position + i]) << (8 * i);
        m_position += sizeof(T);
        T value;
        if constexpr (sizeof(T) == 4) {
            const auto narrow = static_cast<std::uint32_t>(bits);
            std::memcpy(&value, &narrow, 4);
        } else {
            std::memcpy(&value, &bits, 8);
        }
        return value;
    }

    std::size_t size()
    {
        // Mirrors Writer::size(), but also takes a small size in a longer form: 254, 5, 0 reads as
        // 5. The result is only a claim; callers check it against the bytes that are left.
        const std::uint8_t first = byte();
        if (first < 254)
            return first;
        if (first == 254) {
            const std::uint8_t low = byte();
            const std::uint8_t high = byte();
            return std::size_t(low) | (std::size_t(high) << 8);
        }
        return number<std::uint32_t>();
    }

    void align(std::size_t alignment)
    {
        // The outer remainder turns a full step into none: position 13 needs 3 bytes for an
        // alignment of 8, while position 16 gives 8 % 8 = 0. The skipped bytes may hold any value.
        const std::size_t padding = (alignment - m_position % alignment) % alignment;
        need(padding);
        m_position += padding;
    }

    template <typename T> std::vector<T> array()
    {
        const std::size_t count = size();
        if constexpr (sizeof(T) > 1)
            align(sizeof(T));
        // Dividing the rest, rather than multiplying the count, cannot overflow. With 20 bytes
        // left, at most two doubles pass. The check must stay ahead of reserve().
        if (count > remaining() / sizeof(T))
            throw CodecError("array longer than the message");
        std::vector<T> values;
        values.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            if constexpr (sizeof(T) == 1)
                values.push_back(byte());
            else
                values.push_back(number<T>());
        }
        return values;
    }

    std::string string()
    {
        const std::size_t length = size();
        need(length);
        if (!isValidUtf8(m_data + m_position, length))
            throw CodecError("string is not UTF-8");
        std::string text(reinterpret_cast<const char *>(m_data + m_position), length);
        m_position += length;
        return text;
    }

    EncodableValue value(int depth)
    {
        // The same limit as in Writer::value(), so nothing that was encoded is refused here for
        // its depth.
        if (depth > maxNestingDepth)
            throw CodecError("value nested too deeply");
        switch (byte()) {
        case tagNull:
            return {};
        case tagTrue:
            return true;
        case tagFalse:
            return false;
        case tagInt32:
            return number<std::int32_t>();
        case tagInt64:
            return number<std::int64_t>();
        case tagFloat64:
            align(8);
            return number<double>();
        case tagString:
            return string();
        case tagUint8List:
            return array<std::uint8_t>();
        case tagInt32List:
            return array<std::int32_t>();
        case tagInt64List:
            return array<std::int64_t>();
        case tagFloat64List:
            return array<double>();
        case tagList: {
            const std::size_t count = size();
            // Even the smallest element takes one tag byte, so a count above the bytes left cannot
            // be true. Checked before reserve(), which would otherwise allocate for it.
            if (count > remaining())
                throw CodecError("list longer than the message");
            EncodableList list;
            list.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                list.push_back(value(depth + 1));
            return list;
        }
        case tagMap: {
            const std::size_t count = size();
            // An entry takes at least two bytes, a tag for the key and one for the value: with 9
            // bytes left, 4 entries are the most.
            if (count > remaining() / 2)
                throw CodecError("map longer than the message");
            std::vector<std::pair<EncodableValue, EncodableValue>> entries;
            entries.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                EncodableValue key = value(depth + 1);
                // NaN has no place in the key order, wherever it sits inside the key (a list or
                // map as key compares its elements); a duplicate key would silently drop a value.
                if (holdsNaN(key))
                    throw CodecError("map key holds NaN");
                EncodableValue element = value(depth + 1);
                entries.emplace_back(std::move(key), std::move(element));
            }
            // Sorted here, where each comparison is paid for; the map then takes the entries
            // in order, comparing each key once with the one before it.
            std::sort(entries.begin(), entries.end(),
                [this](const auto &x, const auto &y) { return compareValues(x.first, y.first, &m_budget) < 0; });
            // Equal keys are neighbours after sorting, so comparing each with the one before finds
            // every duplicate. These comparisons are charged to the budget as well.
            for (std::size_t i = 1; i < entries.size(); ++i) {
                if (compareValues(entries[i - 1].first, entries[i].first, &m_budget) == 0)
                    throw CodecError("duplicate map key");
            }
            EncodableMap map;
            for (auto &[key, element] : entries)
                map.emplace_hint(map.end(), std::move(key), std::move(element));
            return map;
        }
        // An unknown tag cannot be skipped, because nothing tells how long its payload is.
        default:
            throw CodecError("unknown type tag");
        }
    }

    void expectEnd() const
    {
        if (!atEnd())
            throw CodecError("bytes left after the value");
    }

private:
    void need(std::size_t count) const
    {
        // Compares with what is left instead of adding to the position, so that a huge count
        // cannot wrap round and pass.
        if (count > remaining())
            throw CodecError("message truncated");
    }

    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
    // One allowance for everything this Reader decodes: all maps of a message draw on it, so many
    // small ones do not each get a fresh share.
    ComparisonBudget m_budget;
};

} // namespace

// The type counts, so an int32 1 does not equal an int64 1. Doubles follow the usual rules: NaN
// equals nothing, not even itself, and 0.0 equals -0.0.
bool operator==(const EncodableValue &a, const EncodableValue &b)
{
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&b](const auto &left) {
            using V = std::decay_t<decltype(left)>;
            const V &right = std::get<V>(b.variant());
            if constexpr (std::is_same_v<V, EncodableList>) {
                return std::equal(left.begin(), left.end(), right.begin(), right.end());
            } else if constexpr (std::is_same_v<V, EncodableMap>) {
                // Both maps iterate in key order, so comparing them entry by entry is enough;
                // differing lengths make them unequal.
                return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](const auto &x, const auto &y) { return x.first == y.first && x.second == y.second; });
            } else {
                return left == right;
            }
        },
        a.variant());
}

// Shares compareValues() with the sort in Reader, so the two orders cannot drift apart.
bool EncodableValueLess::operator()(const EncodableValue &a, const EncodableValue &b) const
{
    return compareValues(a, b, nullptr) < 0;
}

Bytes encodeMessage(const EncodableValue &value)
{
    Bytes out;
    Writer(out).value(value, 0);
    return out;
}

EncodableValue decodeMessage(const std::uint8_t *data, std::size_t size)
{
    Reader reader(data, size);
    EncodableValue value = reader.value(0);
    reader.expectEnd();
    return value;
}

Bytes encodeMethodCall(const MethodCall &call)
{
    Bytes out;
    Writer writer(out);
    // Name and arguments are two values in a row with no count around them. One Writer takes both,
    // so padding in the arguments counts from the start of the whole call.
    writer.value(call.method, 0);
    writer.value(call.arguments, 0);
    return out;
}

MethodCall decodeMethodCall(const std::uint8_t *data, std::size_t size)
{
    Reader reader(data, size);
    EncodableValue method = reader.value(0);
    auto *name = method.getIf<std::string>();
    // The first value may be of any type on the wire; getIf() gives null unless it is a string.
    if (!name)
        throw CodecError("method name is not a string");
    MethodCall call { std::move(*name), reader.value(0) };
    reader.expectEnd();
    return call;
}

Bytes encodeSuccessEnvelope(const EncodableValue &result)
{
    Bytes out;
    Writer writer(out);
    // The envelope byte moves what follows: a double result has its tag at offset 1, then six
    // zeros, and the number at offset 8. The decoder must therefore read envelope and result with
    // one Reader.
    writer.byte(envelopeSuccess);
    writer.value(result, 0);
    return out;
}

Bytes encodeErrorEnvelope(const std::string &code, const std::string &message, const EncodableValue &details)
{
    Bytes out;
    Writer writer(out);
    // Code, message and details always follow, in this order, so a reader can rely on three values
    // even when the details are null.
    writer.byte(envelopeError);
    writer.value(code, 0);
    writer.value(message, 0);
    writer.value(details, 0);
    return out;
}

MethodReply decodeMethodReply(const std::uint8_t *data, std::size_t size)
{
    MethodReply reply;
    // Empty bytes are how the messenger says that nothing answered. They are no error here: the
    // reply goes back as it was constructed, before a Reader would find the envelope missing.
    if (size == 0)
        return reply;
    Reader reader(data, size);
    switch (reader.byte()) {
    case envelopeSuccess:
        reply.kind = MethodReply::Kind::success;
        reply.result = reader.value(0);
        break;
    case envelopeError: {
        reply.kind = MethodReply::Kind::error;
        EncodableValue code = reader.value(0);
        auto *codeText = code.getIf<std::string>();
        if (!codeText)
            throw CodecError("error code is not a string");
        reply.errorCode = std::move(*codeText);
        EncodableValue message = reader.value(0);
        // Unlike the code, the message may be null, and errorMessage then stays as constructed.
        // Any other type is refused.
        if (auto *messageText = message.getIf<std::string>())
            reply.errorMessage = std::move(*messageText);
        else if (!message.isNull())
            throw CodecError("error message is not a string");
        reply.errorDetails = reader.value(0);
        break;
    }
    default:
        throw CodecError("unknown reply envelope");
    }
    // Both kinds of envelope end here, so extra bytes after the result or the details make the
    // whole reply invalid.
    reader.expectEnd();
    return reply;
}

} // namespace codec
