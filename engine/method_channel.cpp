/*
 * Sends a method call as codec bytes through a messenger and turns the reply into a value or an
 * exception. invokeMethod encodes and sends, suspends until the reply callback has run or been
 * dropped, then decodes. Member fields are read only before the suspension; everything after it
 * works from locals and parameters held by the coroutine.
 */
#include "method_channel.h"

#include "binary_messenger.h"
#include "engine.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>
#include <optional>

// The base is built before the members, so code and message are still whole when the what() text
// is joined, and are moved only afterwards. Code "io" with message "disk full" gives "io: disk
// full"; with an empty message it gives "io".
MethodCallError::MethodCallError(std::string code, std::string message, codec::EncodableValue details)
    : ChannelError(message.empty() ? code : code + ": " + message)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{ }

MissingHandlerError::MissingHandlerError(const QString &channel, const QString &method)
    : ChannelError(QStringLiteral("No handler for %1 on channel %2").arg(method, channel).toStdString())
{ }

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : m_name(std::move(name))
    , m_messenger(messenger ? messenger : (Engine::current() ? Engine::current()->messenger() : nullptr))
{ }

QCoro::Task<codec::EncodableValue> MethodChannel::invokeMethod(QString method, codec::EncodableValue arguments) const
{
    // A QPointer turns null with its object, so this also catches a messenger destroyed since
    // construction.
    if (!m_messenger)
        throw ChannelError(QStringLiteral("No engine for channel %1").arg(m_name).toStdString());

    const codec::Bytes call = codec::encodeMethodCall({ method.toStdString(), std::move(arguments) });
    // The promise lives only in the reply callback: when the messenger drops the callback
    // unanswered, the promise ends with it and the wait below still finishes.
    auto answer = std::make_shared<std::optional<QByteArray>>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> replied = promise->future();
    promise->start();
    m_messenger->send(m_name, QByteArray(reinterpret_cast<const char *>(call.data()), qsizetype(call.size())),
        [promise, answer](const QByteArray &reply) {
            *answer = reply;
            promise->finish();
        });
    // Leaves the callback as the sole owner. A copy kept here would hold the promise open, and a
    // dropped callback would never end the wait.
    promise.reset();
    const QString channel = m_name;
    co_await replied;
    // Tells a dropped callback from a reply of zero bytes: the latter has a value and goes on to
    // the decoder.
    if (!answer->has_value())
        throw ChannelError(QStringLiteral("No reply to %1 on channel %2").arg(method, channel).toStdString());
    const QByteArray &reply = **answer;

    codec::MethodReply decoded;
    try {
        decoded = codec::decodeMethodReply(
            reinterpret_cast<const std::uint8_t *>(reply.constData()), std::size_t(reply.size()));
    } catch (const codec::CodecError &error) {
        throw ChannelError(QStringLiteral("Malformed reply to %1 on channel %2: %3")
                               .arg(method, channel, QString::fromUtf8(error.what()))
                               .toStdString());
    }
    switch (decoded.kind) {
    case codec::MethodReply::Kind::success:
        co_return std::move(decoded.result);
    case codec::MethodReply::Kind::error:
        throw MethodCallError(
            std::move(decoded.errorCode), std::move(decoded.errorMessage), std::move(decoded.errorDetails));
    case codec::MethodReply::Kind::notImplemented:
        break;
    }
    throw MissingHandlerError(channel, method);
}
