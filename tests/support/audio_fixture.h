#pragma once

// MP3 files made at test time with sox and lame (installed by scripts/setup), and a silent
// audio output for the real player.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Runs one tool of the fixture chain; returns what went wrong, empty on success.
inline QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + process.errorString() + QLatin1Char(' ')
            + QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

// A mono sine tone of `seconds` as a constant-bit-rate MP3.
inline QString makeMp3(const QString &folder, const QString &name, const QString &seconds, QByteArray *mp3)
{
    const QString wav = folder + QLatin1Char('/') + name + QStringLiteral(".wav");
    const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".mp3");
    QString failure = runTool(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
            QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), wav, QStringLiteral("synth"), seconds,
            QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("gain"), QStringLiteral("-20") });
    if (failure.isEmpty())
        failure = runTool(QStringLiteral("lame"),
            { QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("64"), wav, target });
    QFile file(target);
    if (failure.isEmpty() && !file.open(QIODevice::ReadOnly))
        failure = QStringLiteral("cannot read ") + target;
    if (failure.isEmpty())
        *mp3 = file.readAll();
    return failure;
}

// Sends the player's output to GStreamer's fake audio sink: no sound card, no sound server,
// and silence on machines that have both. With no output device Qt picks `autoaudiosink`,
// which then takes the sink of the highest rank; an unreachable PulseAudio server keeps Qt
// from finding a device of its own.
inline void useNullAudioOutput()
{
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    ranks += QByteArray(ranks.isEmpty() ? "" : ",") + "fakeaudiosink:MAX";
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks);
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillfen-no-sound-server");
}

} // namespace testsupport
