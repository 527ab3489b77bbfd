/*
 * Implements the player interface so that tests decide when and how each operation ends. The four
 * operations go through run, which records the call, then either takes the outcome from failNext
 * or waits at a gate until complete or fail opens it. Success may change currentState, but no
 * event is sent for it; a test does that itself through events.
 */
#pragma once

// A stand-in for the audio player: it records every call, and plays no sound.

#include "audio_player.h"

#include <QList>
#include <QObject>
#include <QTest>

#include <qcorosignal.h>

#include <memory>
#include <optional>

namespace testsupport {

// A player whose operations finish at once, or, while `hold` is set, only when the test
// calls `complete` or `fail`. It reports state changes only when the test sends events.
class FakeAudioPlayer final : public QObject, public AudioPlayer
{
    Q_OBJECT
public:
    struct Call
    {
        QString operation;
        QString url;
        // -1 marks an operation without a position, so it differs from a seek to 0.
        qint64 positionUs = -1;

        bool operator==(const Call &) const = default;
    };

    QList<Call> calls;
    AudioPlayerEvents events;
    AudioPlayerState currentState = AudioPlayerState::stopped;
    bool hold = false;
    std::optional<QString> failNext; // the next operation that is not held fails with it

    void setEvents(AudioPlayerEvents newEvents) override { events = std::move(newEvents); }
    QCoro::Task<> play(QString url, std::chrono::microseconds position) override
    {
        return run(playCall(url, position.count()), AudioPlayerState::playing);
    }
    QCoro::Task<> pause() override { return run(pauseCall(), AudioPlayerState::paused); }
    QCoro::Task<> resume() override { return run(resumeCall(), AudioPlayerState::playing); }
    QCoro::Task<> seek(std::chrono::microseconds position) override
    {
        // No state is passed, so a seek leaves a playing or paused player as it was.
        return run(seekCall(position.count()), std::nullopt);
    }

    static Call playCall(const QString &url, qint64 positionUs) { return { QStringLiteral("play"), url, positionUs }; }
    static Call pauseCall() { return { QStringLiteral("pause"), {}, -1 }; }
    static Call resumeCall() { return { QStringLiteral("resume"), {}, -1 }; }
    static Call seekCall(qint64 positionUs) { return { QStringLiteral("seek"), {}, positionUs }; }
    [[nodiscard]] AudioPlayerState state() const override { return currentState; }

    [[nodiscard]] bool waiting() const { return m_gate != nullptr; }
    void complete() { open(std::nullopt); }
    void fail(const QString &message) { open(message); }

Q_SIGNALS:
    void opened();

private:
    struct Gate
    {
        bool open = false;
        std::optional<QString> failure;
    };

    QCoro::Task<> run(Call call, std::optional<AudioPlayerState> stateAfter)
    {
        // QCoro tasks start running when called, so the call is on record even before the caller
        // awaits it.
        calls.append(call);
        std::optional<QString> failure;
        if (hold) {
            // The coroutine shares ownership of the gate because open lets go of m_gate before
            // this side reads the outcome. m_gate remembers just the latest gate, so hold one
            // operation at a time.
            auto gate = std::make_shared<Gate>();
            m_gate = gate;
            // The signal carries no gate, so a waiter woken by it checks its own and waits again
            // if that is still closed.
            while (!gate->open)
                co_await qCoro(this, &FakeAudioPlayer::opened);
            failure = gate->failure;
        } else {
            // Taking the failure also clears it, so the operation after this one succeeds.
            failure = std::exchange(failNext, std::nullopt);
        }
        if (failure)
            throw AudioPlayerError(*failure);
        if (stateAfter)
            currentState = *stateAfter;
    }

    void open(std::optional<QString> failure)
    {
        QVERIFY2(m_gate, "no operation is waiting");
        // m_gate is cleared before the signal, so code resumed by it sees waiting() as false and
        // can start a new held operation.
        const auto gate = std::exchange(m_gate, nullptr);
        gate->open = true;
        gate->failure = std::move(failure);
        Q_EMIT opened();
    }

    std::shared_ptr<Gate> m_gate;
};

} // namespace testsupport
