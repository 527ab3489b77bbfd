/*
 * Checks the binary message codec in three ways: values survive encoding and decoding, known
 * values give exact bytes, and malformed input ends in CodecError. Most tests are tables: a slot
 * ending in _data() fills the rows, and the slot of the same name runs once for each row. Many
 * inputs for the decoder are built with the encoder, so wireFormat() compares with bytes written
 * out by hand; a mistake shared by both directions would pass a plain round trip. Method calls and
 * replies are tested as sequences of such encoded values.
 */
#include "standard_codec.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace codec;

// QTest::addColumn() and QFETCH() keep cells as QVariant, which needs these types known to the
// meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(codec::EncodableValue)
Q_DECLARE_METATYPE(codec::Bytes)

namespace {

// The depth counts the lists around the number: nested(0) is 7 and nested(2) is [[7]]. The tests
// at and just beyond maxNestingDepth rely on this count.
EncodableValue nested(int depth)
{
    EncodableValue value = std::int32_t(7);
    for (int i = 0; i < depth; ++i)
        value = EncodableList { value };
    return value;
}

// Keeps the low eight bits of each number, so callers stay within 0 to 255.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int value : values)
        out.push_back(std::uint8_t(value));
    return out;
}

// Takes the head by value and appends to that copy, so calls can be nested and the caller's own
// bytes stay as they were.
Bytes concat(Bytes head, const Bytes &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A map of `count` keys, each a list of `sharedNulls` nulls and then its number: every two
// keys agree up to their last element, so ordering them compares the whole prefix each time.
EncodableValue mapOfListKeysWithSharedPrefix(int count, int sharedNulls)
{
    EncodableMap map;
    for (int i = 0; i < count; ++i) {
        EncodableList key(static_cast<std::size_t>(sharedNulls));
        key.emplace_back(std::int32_t(i));
        map.emplace(std::move(key), true);
    }
    return map;
}

// A map of two keys, {shared: 1} and {shared: 2}, where `shared` is a map nested `depth`
// levels deep: the shape of the fuzzer's message that kept the decoder busy for 86 s. Two-way
// comparisons inside a lexicographical compare visit each equal level four times, 4^depth in
// all (16 levels, 124 bytes: two and a half minutes); the key order must take one pass.
Bytes keysSharingADeepMap(int depth)
{
    EncodableValue shared = std::int32_t(0);
    // Each level makes the previous value the key of a new map, not its value, so that ordering
    // has to descend: depth 2 gives {{0: true}: true}.
    for (int level = 0; level < depth; ++level)
        shared = EncodableMap { { shared, true } };
    // Written by hand, so that building the message orders nothing.
    Bytes message = bytes({ 13, 2 });
    // The outer map starts with tag 13 and size 2. Each round adds one key, itself an encoded map,
    // and a 0 byte as its null value. The order 1, 2 matters: keysSharingDeepParts() expects
    // re-encoding to give exactly these bytes, so the keys must already stand in the encoder's
    // order.
    for (std::int32_t value : { 1, 2 }) {
        message = concat(message, encodeMessage(EncodableMap { { shared, value } }));
        message.push_back(0);
    }
    return message;
}

} // namespace

namespace QTest {
// QCOMPARE() uses this to print both values when they differ, here as the hex of their encoding.
// The specialization has to come before the first comparison of EncodableValue in this file. The
// returned string is allocated for the caller, who frees it.
template <> char *toString(const EncodableValue &value)
{
    const Bytes encoded = encodeMessage(value);
    return toHexRepresentation(reinterpret_cast<const char *>(encoded.data()), qsizetype(encoded.size()));
}
} // namespace QTest

// Qt Test finds the private slots through the meta-object, so a new test must be declared there to
// run. As the class is defined in a .cpp file, its generated code is included at the end.
class TestCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void keysSharingDeepParts_data();
    void keysSharingDeepParts();
    void valueTooDeepToEncode();
    void wireFormat_data();
    void wireFormat();
    void everyPrefixIsRefused();
    void hostileBytes_data();
    void hostileBytes();
    void methodCall();
    void replies_data();
    void replies();
    void malformedReplies_data();
    void malformedReplies();
};

void TestCodec::roundTrip_data()
{
    QTest::addColumn<EncodableValue>("value");
    QTest::addRow("null") << EncodableValue();
    QTest::addRow("true") << EncodableValue(true);
    QTest::addRow("false") << EncodableValue(false);
    QTest::addRow("int32 minimum") << EncodableValue(std::numeric_limits<std::int32_t>::min());
    QTest::addRow("int32 maximum") << EncodableValue(std::numeric_limits<std::int32_t>::max());
    // Lies below the int32 minimum of -2,147,483,648, so it only survives if all eight bytes are
    // kept.
    QTest::addRow("int64 beyond 32 bits") << EncodableValue(std::int64_t(-5'000'000'000));
    QTest::addRow("double") << EncodableValue(-0.125);
    QTest::addRow("double infinity") << EncodableValue(std::numeric_limits<double>::infinity());
    QTest::addRow("empty string") << EncodableValue(std::string());
    QTest::addRow("string with umlauts and emoji") << EncodableValue("Jugend-Geschichten für dich 🎧");
    // The two long strings cover the longer forms of the size field: 300 no longer fits the single
    // byte and takes two extra bytes, 70000 exceeds 65535 and takes four.
    QTest::addRow("string of 300 bytes") << EncodableValue(std::string(300, 'x'));
    QTest::addRow("string of 70000 bytes") << EncodableValue(std::string(70000, 'y'));
    QTest::addRow("byte list") << EncodableValue(std::vector<std::uint8_t> { 0, 1, 254, 255 });
    QTest::addRow("int32 list") << EncodableValue(std::vector<std::int32_t> { -1, 0, 1 << 30 });
    QTest::addRow("int64 list") << EncodableValue(std::vector<std::int64_t> { std::int64_t(1) << 40, -3 });
    QTest::addRow("double list") << EncodableValue(std::vector<double> { 0.5, -2.25, 1e300 });
    QTest::addRow("empty list") << EncodableValue(EncodableList {});
    QTest::addRow("mixed list") << EncodableValue(
        EncodableList { EncodableValue(), true, std::int32_t(3), 2.5, "a", std::vector<double> { 1.5 } });
    // The keys are a string, a number, a null and a list, so the key order must also hold between
    // values of different types.
    QTest::addRow("map with keys of several types") << EncodableValue(
        EncodableMap { { "url", "https://example.org/" }, { std::int32_t(1), EncodableList { "x", std::int64_t(2) } },
            { EncodableValue(), false }, { EncodableList { "k" }, EncodableMap { { "inner", 0.25 } } } });
    // The deepest value that is still allowed; valueTooDeepToEncode() tries one level more.
    QTest::addRow("nesting at the limit") << nested(maxNestingDepth);
    // The budget for ordering keys leaves room for large ordinary maps.
    EncodableMap manyKeys;
    for (int i = 0; i < 50'000; ++i)
        manyKeys.emplace(std::string("key-") + std::to_string(i), std::int32_t(i));
    QTest::addRow("map of 50000 string keys") << EncodableValue(manyKeys);
    EncodableMap numbered;
    // The factor spreads the keys out while keeping them in range: the largest is 49,999 * 7919 =
    // 395,942,081, well inside int32.
    for (int i = 0; i < 50'000; ++i)
        numbered.emplace(std::int32_t(i * 7919), std::int32_t(i));
    QTest::addRow("map of 50000 number keys") << EncodableValue(numbered);
    // The accepted counterpart to the costly map in hostileBytes_data(), which has 4096 keys with
    // 200 shared nulls each.
    QTest::addRow("map of 200 list keys with a shared prefix") << mapOfListKeysWithSharedPrefix(200, 100);
}

void TestCodec::roundTrip()
{
    QFETCH(EncodableValue, value);
    QCOMPARE(decodeMessage(encodeMessage(value)), value);
}

// Keys that share deep parts are ordered in one pass over them: the decoder accepts them at
// once, and the value encodes to the same bytes again.
void TestCodec::keysSharingDeepParts_data()
{
    QTest::addColumn<int>("depth");
    QTest::addRow("16 levels, the fuzzer's finding in small") << 16;
    QTest::addRow("60 levels, near the nesting limit") << 60;
}

void TestCodec::keysSharingDeepParts()
{
    QFETCH(int, depth);
    const Bytes message = keysSharingADeepMap(depth);
    const EncodableValue decoded = decodeMessage(message);
    const auto *map = decoded.getIf<EncodableMap>();
    // Leaves the test if the value is no map, before the pointer is used. The pointer refers into
    // `decoded`, which must outlive it.
    QVERIFY(map);
    // The two keys differ only in the number beside the shared part. Two entries show that the
    // decoder did not take them for duplicates.
    QCOMPARE(map->size(), std::size_t(2));
    QCOMPARE(encodeMessage(decoded), message);
}

// The encoder refuses what the decoder would refuse, instead of writing it.
void TestCodec::valueTooDeepToEncode()
{
    QVERIFY_THROWS_EXCEPTION(CodecError, static_cast<void>(encodeMessage(nested(maxNestingDepth + 1))));
}

void TestCodec::wireFormat_data()
{
    QTest::addColumn<EncodableValue>("value");
    QTest::addColumn<Bytes>("expected");
    QTest::addRow("null") << EncodableValue() << bytes({ 0 });
    QTest::addRow("true") << EncodableValue(true) << bytes({ 1 });
    // After the tag 3 the lowest byte comes first: 0x01020304 is written as 4, 3, 2, 1.
    QTest::addRow("int32 little-endian") << EncodableValue(std::int32_t(0x01020304)) << bytes({ 3, 4, 3, 2, 1 });
    QTest::addRow("int64 little-endian") << EncodableValue(std::int64_t(-2))
                                         << bytes({ 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
    // The tag takes offset 0, so seven zero bytes fill offsets 1 to 7 and the number starts at 8.
    // 1.0 is 0x3FF0000000000000, lowest byte first.
    QTest::addRow("double aligned to 8") << EncodableValue(1.0)
                                         << bytes({ 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F });
    QTest::addRow("string") << EncodableValue("ab") << bytes({ 7, 2, 'a', 'b' });
    // 254 is the first size that needs the longer form: the byte 254 serves as a marker, and the
    // size follows as 254, 0.
    QTest::addRow("size of 254 in two extra bytes")
        << EncodableValue(std::string(254, 'z')) << concat(bytes({ 7, 254, 254, 0 }), Bytes(254, 'z'));
    // One more than two bytes can hold. The marker 255 announces four size bytes, and 65536 =
    // 0x00010000 becomes 0, 0, 1, 0.
    QTest::addRow("size of 65536 in four extra bytes")
        << EncodableValue(std::string(65536, 'q')) << concat(bytes({ 7, 255, 0, 0, 1, 0 }), Bytes(65536, 'q'));
    // Tag and count take offsets 0 and 1, so two zero bytes bring the first element to offset 4.
    QTest::addRow("int32 list aligned to 4")
        << EncodableValue(std::vector<std::int32_t> { 1 }) << bytes({ 9, 1, 0, 0, 1, 0, 0, 0 });
    QTest::addRow("list") << EncodableValue(EncodableList { true, EncodableValue() }) << bytes({ 12, 2, 1, 0 });
    QTest::addRow("map") << EncodableValue(EncodableMap { { "k", false } }) << bytes({ 13, 1, 7, 1, 'k', 2 });
}

void TestCodec::wireFormat()
{
    QFETCH(EncodableValue, value);
    QFETCH(Bytes, expected);
    // Each direction is compared with the handwritten bytes or value on its own, so a failure
    // shows which side departs from the format.
    QCOMPARE(encodeMessage(value), expected);
    QCOMPARE(decodeMessage(expected), value);
}

void TestCodec::everyPrefixIsRefused()
{
    // Mixes nested containers, sizes and padded numbers, so that the cuts below fall inside each
    // of these parts.
    const Bytes whole = encodeMessage(EncodableMap {
        { "list", EncodableList { std::int64_t(9), 3.5, "text", std::vector<double> { 1.0, 2.0 } } },
        { "bytes", std::vector<std::uint8_t> { 1, 2, 3 } }, { std::int32_t(5), std::vector<std::int32_t> { 4, 5 } } });
    // Stops one byte short of the whole message, which would be valid. Length 0 is included, where
    // the prefix has no bytes to read at all.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // An exact-size copy, so that a read past the end touches memory that is not ours.
        const Bytes prefix(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        QVERIFY_THROWS_EXCEPTION(CodecError, static_cast<void>(decodeMessage(prefix.data(), prefix.size())));
    }
}

void TestCodec::hostileBytes_data()
{
    QTest::addColumn<Bytes>("message");
    QTest::addRow("empty") << Bytes();
    QTest::addRow("retired tag of the big integer") << bytes({ 5, 1, '1' });
    QTest::addRow("unknown tag") << bytes({ 200 });
    QTest::addRow("string longer than the message") << bytes({ 7, 10, 'a' });
    QTest::addRow("string of four gigabytes") << bytes({ 7, 255, 0xFF, 0xFF, 0xFF, 0xFF, 'a' });
    QTest::addRow("byte list of four gigabytes") << bytes({ 8, 255, 0xFF, 0xFF, 0xFF, 0xFF });
    // The padding ends at offset 8, leaving three bytes where 200 elements would need 1600.
    QTest::addRow("int64 list longer than the message") << bytes({ 10, 200, 0, 0, 0, 0, 0, 0, 1, 2, 3 });
    // The size bytes 0, 0xCA, 0x9A, 0x3B are 0x3B9ACA00, which is 1,000,000,000, while a single
    // byte follows.
    QTest::addRow("list of a billion elements") << bytes({ 12, 255, 0, 0xCA, 0x9A, 0x3B, 0 });
    QTest::addRow("map of a billion pairs") << bytes({ 13, 255, 0, 0xCA, 0x9A, 0x3B, 0, 0 });
    // The marker 254 calls for two size bytes and only one is there.
    QTest::addRow("size cut off") << bytes({ 7, 254, 1 });
    QTest::addRow("padding cut off") << bytes({ 6, 0, 0 });
    QTest::addRow("byte after the value") << bytes({ 0, 0 });
    // 0xC3 opens a sequence of two bytes, but 0x28 is no continuation byte.
    QTest::addRow("invalid UTF-8") << bytes({ 7, 2, 0xC3, 0x28 });
    // These two bytes would decode to 0x2F, a slash, which UTF-8 permits only in its one-byte
    // form.
    QTest::addRow("overlong UTF-8") << bytes({ 7, 2, 0xC0, 0xAF });
    // Would decode to U+D800, a surrogate, which UTF-8 must not contain.
    QTest::addRow("UTF-8 surrogate") << bytes({ 7, 3, 0xED, 0xA0, 0x80 });
    // The key "k" comes twice with different values, true and false. Keeping either one would
    // silently lose the other.
    QTest::addRow("duplicate map key") << bytes({ 13, 2, 7, 1, 'k', 1, 7, 1, 'k', 2 });
    const Bytes nan = encodeMessage(std::numeric_limits<double>::quiet_NaN());
    QTest::addRow("NaN map key") << concat(concat(bytes({ 13, 1 }), Bytes(nan.begin() + 1, nan.end())), bytes({ 0 }));
    // A key that holds NaN deeper down cannot be ordered either, so decode -> encode would not
    // give the same bytes. A map of one entry can still be encoded, which builds the message.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const auto withKey = [](EncodableValue key) {
        return encodeMessage(EncodableMap { { std::move(key), std::int32_t(1) } });
    };
    QTest::addRow("NaN inside a list key") << withKey(EncodableList { std::int32_t(1), notANumber });
    QTest::addRow("NaN inside a float64 list key") << withKey(std::vector<double> { 0.5, notANumber });
    QTest::addRow("NaN as a value inside a map key") << withKey(EncodableMap { { "k", notANumber } });
    QTest::addRow("NaN as a key inside a nested key")
        << withKey(EncodableList { EncodableMap { { notANumber, true } } });
    // Lists of one element down to depth maxNestingDepth, holding a null one level deeper.
    Bytes deep;
    // Runs maxNestingDepth + 1 times, and each pair 12, 1 opens a list of one element. That is one
    // list more than nested(maxNestingDepth), which roundTrip() accepts.
    for (int depth = 0; depth <= maxNestingDepth; ++depth)
        deep.insert(deep.end(), { 12, 1 });
    deep.push_back(0);
    QTest::addRow("nesting beyond the limit") << deep;
    // Read in pairs, the bytes are tag 12 and size 12, so the first element of each list is again
    // a list. A decoder that recursed without a limit could exhaust the stack.
    QTest::addRow("a million nested lists") << Bytes(1'000'000, 12);
    // Ordering these keys costs more steps than the decoder spends on a message of this size.
    QTest::addRow("map keys too costly to order") << encodeMessage(mapOfListKeysWithSharedPrefix(4096, 200));
}

void TestCodec::hostileBytes()
{
    QFETCH(Bytes, message);
    // Only CodecError passes. Another exception, such as std::bad_alloc after reserving memory for
    // an announced size, fails the row too.
    QVERIFY_THROWS_EXCEPTION(CodecError, static_cast<void>(decodeMessage(message)));
}

void TestCodec::methodCall()
{
    const MethodCall call { "openUrl", "https://example.org/" };
    const Bytes encoded = encodeMethodCall(call);
    // A call is two encoded values back to back, the method's name and then its arguments, with
    // nothing around them.
    QCOMPARE(encoded, concat(encodeMessage("openUrl"), encodeMessage("https://example.org/")));
    const MethodCall decoded = decodeMethodCall(encoded);
    QCOMPARE(decoded.method, call.method);
    QCOMPARE(decoded.arguments, call.arguments);

    // Three broken calls: a name that is a number, a name without arguments, and a valid call
    // followed by one more byte.
    QVERIFY_THROWS_EXCEPTION(
        CodecError, static_cast<void>(decodeMethodCall(concat(encodeMessage(std::int32_t(1)), bytes({ 0 })))));
    QVERIFY_THROWS_EXCEPTION(CodecError, static_cast<void>(decodeMethodCall(encodeMessage("openUrl"))));
    QVERIFY_THROWS_EXCEPTION(CodecError, static_cast<void>(decodeMethodCall(concat(encoded, bytes({ 0 })))));
}

void TestCodec::replies_data()
{
    QTest::addColumn<Bytes>("reply");
    // The kind travels as an int, so the enumeration needs no meta-type declaration of its own.
    QTest::addColumn<int>("kind");
    QTest::addColumn<EncodableValue>("result");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<EncodableValue>("details");
    QTest::addRow("success without a value") << encodeSuccessEnvelope() << int(MethodReply::Kind::success)
                                             << EncodableValue() << QString() << QString() << EncodableValue();
    QTest::addRow("success with a value")
        << encodeSuccessEnvelope(EncodableList { "a" }) << int(MethodReply::Kind::success)
        << EncodableValue(EncodableList { "a" }) << QString() << QString() << EncodableValue();
    QTest::addRow("error with an empty message") << encodeErrorEnvelope("invalid_url") << int(MethodReply::Kind::error)
                                                 << EncodableValue() << "invalid_url" << QString() << EncodableValue();
    QTest::addRow("error with message and details")
        << encodeErrorEnvelope("open_failed", "kein Browser", std::int32_t(3)) << int(MethodReply::Kind::error)
        << EncodableValue() << "open_failed"
        << "kein Browser" << EncodableValue(std::int32_t(3));
    // Envelope byte 1, the code, then a null message and null details. The null message is read as
    // an empty string, the same as in the row with the empty message.
    QTest::addRow("error whose message is null")
        << concat(bytes({ 1 }), concat(encodeMessage("x"), bytes({ 0, 0 }))) << int(MethodReply::Kind::error)
        << EncodableValue() << "x" << QString() << EncodableValue();
    QTest::addRow("not implemented") << notImplementedReply() << int(MethodReply::Kind::notImplemented)
                                     << EncodableValue() << QString() << QString() << EncodableValue();
}

void TestCodec::replies()
{
    QFETCH(Bytes, reply);
    QFETCH(int, kind);
    QFETCH(EncodableValue, result);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(EncodableValue, details);
    const MethodReply decoded = decodeMethodReply(reply);
    QCOMPARE(int(decoded.kind), kind);
    QCOMPARE(decoded.result, result);
    QCOMPARE(QString::fromStdString(decoded.errorCode), code);
    QCOMPARE(QString::fromStdString(decoded.errorMessage), message);
    QCOMPARE(decoded.errorDetails, details);
}

void TestCodec::malformedReplies_data()
{
    QTest::addColumn<Bytes>("reply");
    QTest::addRow("unknown envelope") << bytes({ 2, 0 });
    QTest::addRow("success without its value") << bytes({ 0 });
    // The success envelope already ends with its null value, so the extra 0 is left over and must
    // not be ignored.
    QTest::addRow("success followed by more") << concat(encodeSuccessEnvelope(), bytes({ 0 }));
    // The two null bytes are a valid message and valid details, which leaves the code as the only
    // reason to refuse.
    QTest::addRow("error code that is a number")
        << concat(bytes({ 1 }), concat(encodeMessage(std::int32_t(1)), bytes({ 0, 0 })));
    // 12, 0 is an empty list in the place of the message, and the last 0 is the null for the
    // details.
    QTest::addRow("error message that is a list")
        << concat(bytes({ 1 }), concat(encodeMessage("c"), bytes({ 12, 0, 0 })));
    QTest::addRow("error without details") << concat(bytes({ 1 }), concat(encodeMessage("c"), encodeMessage("m")));
}

void TestCodec::malformedReplies()
{
    QFETCH(Bytes, reply);
    QVERIFY_THROWS_EXCEPTION(CodecError, static_cast<void>(decodeMethodReply(reply)));
}

// Runs the tests without creating an application object; a test that needs an event loop would
// require another main macro.
QTEST_APPLESS_MAIN(TestCodec)
#include "tst_codec.moc"
