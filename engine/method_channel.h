#pragma once

// A named channel on which the app calls methods of the host or of a plugin, encoded with the
// standard method codec.

#include "binary_messenger.h"
#include "engine_export.h"
#include "standard_codec.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <stdexcept>

// Any failed call on a channel.
class QUILLFEN_ENGINE_EXPORT ChannelError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The receiver answered with an error reply.
class QUILLFEN_ENGINE_EXPORT MethodCallError : public ChannelError
{
public:
    MethodCallError(std::string code, std::string message, codec::EncodableValue details);

    [[nodiscard]] const std::string &code() const { return m_code; }
    [[nodiscard]] const std::string &message() const { return m_message; }
    [[nodiscard]] const codec::EncodableValue &details() const { return m_details; }

private:
    std::string m_code;
    std::string m_message;
    codec::EncodableValue m_details;
};

// Nothing answered the call: no handler on the channel, or one without the method.
class QUILLFEN_ENGINE_EXPORT MissingHandlerError : public ChannelError
{
public:
    MissingHandlerError(const QString &channel, const QString &method);
};

class QUILLFEN_ENGINE_EXPORT MethodChannel
{
public:
    // Without a messenger, the channel uses the running engine's.
    explicit MethodChannel(QString name, BinaryMessenger *messenger = nullptr);

    [[nodiscard]] const QString &name() const { return m_name; }

    // Completes with the success reply's value. Throws MethodCallError for an error reply,
    // MissingHandlerError when nothing answers, ChannelError for a reply that does not decode
    // or when there is no messenger.
    QCoro::Task<codec::EncodableValue> invokeMethod(QString method, codec::EncodableValue arguments = {}) const;

private:
    QString m_name;
    QPointer<BinaryMessenger> m_messenger;
};
