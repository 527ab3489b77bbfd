/*
 * Decodes one call, checks the method before the argument, and passes the address to the caller's
 * opener, so platform code sees only texts that begin with the scheme.
 */
#include "external_links_channel.h"

#include <string_view>

codec::Bytes handleExternalLinkCall(const std::uint8_t *message, std::size_t size, const AddressOpener &open)
{
    codec::MethodCall call;
    try {
        call = codec::decodeMethodCall(message, size);
    } catch (const codec::CodecError &) {
        return codec::notImplementedReply();
    }
    if (call.method != "openUrl")
        return codec::notImplementedReply();
    static constexpr std::string_view scheme = "https://";
    const std::string *address = call.arguments.getIf<std::string>();
    if (!address || !address->starts_with(scheme))
        return codec::encodeErrorEnvelope("invalid_url");
    return open(*address) ? codec::encodeSuccessEnvelope() : codec::encodeErrorEnvelope("open_failed");
}
