#pragma once

// The standard message and method codec of the engine: the one encoding that both ends of a
// method channel speak. Portable C++ without Qt, so that the hosts can link it.

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace codec {

class EncodableValue;

// Orders by type first, then by value: the key order of EncodableMap. (A named comparator,
// because the variant's own three-way comparison cannot see through the recursion.)
struct EncodableValueLess
{
    bool operator()(const EncodableValue &a, const EncodableValue &b) const;
};

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue, EncodableValueLess>;

// One value of the standard encoding. The alternatives are the wire types, in tag order.
// It holds its variant rather than being one: the standard library's comparisons of a
// recursive variant do not compile in C++20.
class EncodableValue
{
public:
    using Variant
        = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, std::vector<std::uint8_t>,
            std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<double>, EncodableList, EncodableMap>;

    EncodableValue() = default;
    template <typename T>
    requires(!std::is_same_v<std::remove_cvref_t<T>,
                 EncodableValue> && !std::is_convertible_v<T, const char *> && std::is_constructible_v<Variant, T>)
        EncodableValue(T &&value)
        : m_value(std::forward<T>(value))
    { }
    // Without this, a string literal would become a bool.
    EncodableValue(const char *text)
        : m_value(std::string(text))
    { }

    [[nodiscard]] const Variant &variant() const { return m_value; }
    [[nodiscard]] std::size_t index() const { return m_value.index(); }
    [[nodiscard]] bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    template <typename T> [[nodiscard]] const T *getIf() const { return std::get_if<T>(&m_value); }
    template <typename T> [[nodiscard]] T *getIf() { return std::get_if<T>(&m_value); }

    friend bool operator==(const EncodableValue &a, const EncodableValue &b);

private:
    Variant m_value;
};

// Bytes that are not a well-formed encoding: truncated, an unknown tag, a length beyond the
// buffer, nesting deeper than the decoder follows, map keys that cost more to order than the
// decoder spends on a message, or bytes left over after the value.
class CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

using Bytes = std::vector<std::uint8_t>;

// Nesting of lists and maps beyond this depth is refused, so that hostile bytes cannot
// exhaust the decoder's stack.
inline constexpr int maxNestingDepth = 64;

// Comparing the keys of the maps in one message may take this many steps (one a value
// compared), on top and per byte of the message; a message over it is refused. Ordinary maps
// with a few thousand keys need a small part of it.
inline constexpr std::size_t maxKeyComparisonStepsBase = std::size_t(1) << 16;
inline constexpr std::size_t maxKeyComparisonStepsPerByte = 8;

[[nodiscard]] Bytes encodeMessage(const EncodableValue &value);
// Decodes exactly one value that fills the buffer; throws CodecError otherwise.
[[nodiscard]] EncodableValue decodeMessage(const std::uint8_t *data, std::size_t size);
[[nodiscard]] inline EncodableValue decodeMessage(const Bytes &bytes)
{
    return decodeMessage(bytes.data(), bytes.size());
}

struct MethodCall
{
    std::string method;
    EncodableValue arguments;
};

// The answer to a method call as it travels back: a result, an error, or the empty reply of
// a receiver that does not implement the method.
struct MethodReply
{
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    EncodableValue result;
    std::string errorCode;
    std::string errorMessage;
    EncodableValue errorDetails;
};

[[nodiscard]] Bytes encodeMethodCall(const MethodCall &call);
[[nodiscard]] MethodCall decodeMethodCall(const std::uint8_t *data, std::size_t size);
[[nodiscard]] inline MethodCall decodeMethodCall(const Bytes &bytes)
{
    return decodeMethodCall(bytes.data(), bytes.size());
}

[[nodiscard]] Bytes encodeSuccessEnvelope(const EncodableValue &result = {});
[[nodiscard]] Bytes encodeErrorEnvelope(
    const std::string &code, const std::string &message = {}, const EncodableValue &details = {});
// The reply of a receiver without the method: no bytes at all.
[[nodiscard]] inline Bytes notImplementedReply()
{
    return {};
}

// Throws CodecError for anything but the empty reply or a well-formed envelope.
[[nodiscard]] MethodReply decodeMethodReply(const std::uint8_t *data, std::size_t size);
[[nodiscard]] inline MethodReply decodeMethodReply(const Bytes &bytes)
{
    return decodeMethodReply(bytes.data(), bytes.size());
}

} // namespace codec
