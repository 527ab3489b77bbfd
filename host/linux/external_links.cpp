#include "external_links.h"

#include <cerrno>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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

bool openWithXdgOpen(const std::string &address)
{
    const char *const arguments[] = {"xdg-open", address.c_str(), nullptr};
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execvp(arguments[0], const_cast<char *const *>(arguments));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
