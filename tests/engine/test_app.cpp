// An app library that tells the host, over a channel, which entry point ran with which
// arguments.

#include "app_entry.h"
#include "method_channel.h"

namespace {

QCoro::Task<> report(QString method, std::vector<std::string> arguments)
{
    codec::EncodableList list(arguments.begin(), arguments.end());
    try {
        co_await MethodChannel(QStringLiteral("test/entry")).invokeMethod(method, std::move(list));
    } catch (const ChannelError &) {
        // Tests that do not listen are not interested.
    }
}

} // namespace

QUILLFEN_APP_ENTRY_POINT(quillfen_main)
{
    report(QStringLiteral("started"), { arguments, arguments + argumentCount });
}

QUILLFEN_APP_ENTRY_POINT(other_entry)
{
    report(QStringLiteral("other"), { arguments, arguments + argumentCount });
}
