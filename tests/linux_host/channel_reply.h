/*
 * Decodes the bytes of a method reply and reduces them to one outcome that tests can compare, and
 * encodes method calls to send.
 */
#pragma once

// What an external-links reply says, for the tests of both hosts: the protocol's errors
// carry neither message nor details, and anything else counts as malformed.

#include "standard_codec.h"

enum class Outcome { success, invalidUrl, openFailed, notImplemented, malformed };

// Bytes that cannot be decoded give malformed instead of an exception.
inline Outcome outcomeOf(const std::uint8_t *data, std::size_t size)
{
    codec::MethodReply reply;
    try {
        reply = codec::decodeMethodReply(data, size);
    } catch (const codec::CodecError &) {
        return Outcome::malformed;
    }
    switch (reply.kind) {
    case codec::MethodReply::Kind::success:
        // Success must carry a null result; a reply with a value is malformed.
        return reply.result.isNull() ? Outcome::success : Outcome::malformed;
    case codec::MethodReply::Kind::error:
        // Checked before the code, so even "invalid_url" is malformed if a message comes with it.
        if (!reply.errorMessage.empty() || !reply.errorDetails.isNull())
            return Outcome::malformed;
        if (reply.errorCode == "invalid_url")
            return Outcome::invalidUrl;
        if (reply.errorCode == "open_failed")
            return Outcome::openFailed;
        return Outcome::malformed;
    case codec::MethodReply::Kind::notImplemented:
        return Outcome::notImplemented;
    }
    // Reached only if kind holds a value outside the three cases.
    return Outcome::malformed;
}

inline Outcome outcomeOf(const codec::Bytes &reply)
{
    return outcomeOf(reply.data(), reply.size());
}

inline codec::Bytes methodCall(const std::string &method, const codec::EncodableValue &arguments)
{
    return codec::encodeMethodCall({ method, arguments });
}
