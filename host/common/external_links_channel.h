#pragma once

// The host side of the external-links channel, the same on every platform: the app asks the
// host to open an https address in the user's browser; how it is opened is the platform's.

#include "standard_codec.h"

#include <functional>
#include <string>

inline constexpr char externalLinksChannel[] = "quillfen/external_links";

// Opens the address; false when that failed.
using AddressOpener = std::function<bool(const std::string &address)>;

// Answers one encoded method call: "openUrl" with an https address goes to `open`; any
// other argument is refused with "invalid_url", a failed opening gives "open_failed", and any
// other method, or bytes that are no method call, get the "not implemented" reply.
[[nodiscard]] codec::Bytes handleExternalLinkCall(
    const std::uint8_t *message, std::size_t size, const AddressOpener &open);
