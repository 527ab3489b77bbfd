#include "qt_audio_player.h"

#include <qcorosignal.h>

#include <utility>

using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

// QMediaPlayer counts in milliseconds.
qint64 toPlayerMs(microseconds position)
{
    return std::chrono::duration_cast<milliseconds>(position).count();
}

microseconds fromPlayerMs(qint64 ms)
{
    return milliseconds(ms);
}

} // namespace

QtAudioPlayer::QtAudioPlayer(milliseconds startLimit, QSslConfiguration tls)
    : m_relay(std::move(tls))
{
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(startLimit);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        if (m_start)
            settleStart(QStringLiteral("Zeitüberschreitung beim Start der Wiedergabe, uri = %1").arg(m_url));
    });
    m_player.setAudioOutput(&m_output);
    connect(&m_player, &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::updateState);
    connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onMediaStatusChanged);
    connect(&m_player, &QMediaPlayer::positionChanged, this, &QtAudioPlayer::onPositionChanged);
    connect(&m_player, &QMediaPlayer::seekableChanged, this, &QtAudioPlayer::beginLanding);
    connect(&m_player, &QMediaPlayer::durationChanged, this, [this](qint64 durationMs) {
        if (m_events.durationChanged)
            m_events.durationChanged(fromPlayerMs(durationMs));
    });
    connect(&m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString &errorString) { onError(errorString); });
}

void QtAudioPlayer::setEvents(AudioPlayerEvents events)
{
    m_events = std::move(events);
}

QCoro::Task<> QtAudioPlayer::play(QString url, microseconds position)
{
    const QUrl source(url);
    // The framework ignores such a source without a word, and the start would never end.
    if (source.isEmpty() || !source.isValid())
        throw AudioPlayerError(QStringLiteral("Ungültige Adresse, uri = %1").arg(url));
    if (m_start)
        settleStart(QStringLiteral("Start durch einen neuen ersetzt, uri = %1").arg(m_url));
    // QMediaPlayer keeps a source that equals the one it has, even a failed one; clearing it
    // first makes every start load the file anew.
    m_player.stop();
    m_player.setSource(QUrl());
    m_url = url;
    m_sourceFailed = false;
    const QUrl framed = framedSource(source);
    auto start = std::make_shared<Start>();
    start->positionMs = toPlayerMs(position);
    m_start = start;
    m_startTimer.start();
    m_player.setSource(framed);
    m_player.play();
    while (!start->done)
        co_await qCoro(this, &QtAudioPlayer::startSettled);
    if (start->error)
        throw AudioPlayerError(*start->error);
}

QCoro::Task<> QtAudioPlayer::pause()
{
    m_player.pause();
    co_return;
}

QCoro::Task<> QtAudioPlayer::resume()
{
    m_player.play();
    co_return;
}

QCoro::Task<> QtAudioPlayer::seek(microseconds position)
{
    // The framework drops a seek on media that cannot seek (a stream without a length)
    // without a word.
    if (!m_player.isSeekable())
        throw AudioPlayerError(QStringLiteral("Datei erlaubt keinen Sprung, uri = %1").arg(m_url));
    if (const std::optional<QString> failure = pastTheEnd(QStringLiteral("Sprungziel"), toPlayerMs(position)))
        throw AudioPlayerError(*failure);
    // A seek lands later; a failure to land (a server without range requests) arrives as an
    // error event.
    m_player.setPosition(toPlayerMs(position));
    co_return;
}

void QtAudioPlayer::onMediaStatusChanged(QMediaPlayer::MediaStatus status)
{
    updateState();
    if (m_start && status == QMediaPlayer::EndOfMedia)
        settleStart(std::nullopt);
    else
        beginLanding();
}

void QtAudioPlayer::onPositionChanged(qint64 positionMs)
{
    if (m_events.positionChanged)
        m_events.positionChanged(fromPlayerMs(positionMs));
    if (!m_start)
        return;
    switch (m_start->phase) {
    case StartPhase::loading:
        beginLanding();
        // Playing, but never seekable: the start position cannot be reached.
        if (m_start->phase == StartPhase::loading && mediaLoaded())
            settleStart(QStringLiteral("Datei erlaubt keinen Sprung, uri = %1").arg(m_url));
        break;
    case StartPhase::seeking:
        // setPosition reports its target at once; the playback has not moved yet.
        break;
    case StartPhase::landing:
        settleStart(std::nullopt);
        break;
    }
}

void QtAudioPlayer::beginLanding()
{
    if (!m_start || m_start->phase != StartPhase::loading || !mediaLoaded())
        return;
    if (m_start->positionMs > 0) {
        // The framework drops seeks asked for before the media turns seekable.
        if (!m_player.isSeekable())
            return;
        if (const std::optional<QString> failure = pastTheEnd(QStringLiteral("Startposition"), m_start->positionMs)) {
            settleStart(failure);
            return;
        }
        m_start->phase = StartPhase::seeking;
        m_player.setPosition(m_start->positionMs);
    }
    m_start->phase = StartPhase::landing;
}

QUrl QtAudioPlayer::framedSource(const QUrl &source)
{
    if (source.scheme() != u"https" && source.scheme() != u"http")
        return source;
    const QUrl relayed = m_relay.open(source);
    if (relayed.isEmpty())
        throw AudioPlayerError(QStringLiteral("Wiedergabe über das Netz nicht verfügbar, uri = %1").arg(m_url));
    return relayed;
}

bool QtAudioPlayer::mediaLoaded() const
{
    const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::BufferedMedia;
}

std::optional<QString> QtAudioPlayer::pastTheEnd(const QString &what, qint64 positionMs) const
{
    // The framework cannot seek there: it complains, reports the position asked for and plays
    // on from the beginning.
    const qint64 lengthMs = m_player.duration();
    if (lengthMs <= 0 || positionMs < lengthMs)
        return std::nullopt;
    return QStringLiteral("%1 %2 ms liegt nicht vor dem Ende der Datei bei %3 ms, uri = %4")
        .arg(what, QString::number(positionMs), QString::number(lengthMs), m_url);
}

void QtAudioPlayer::onError(const QString &errorString)
{
    if (m_sourceFailed)
        return;
    m_sourceFailed = true;
    updateState();
    // The framework reports a failed fetch only vaguely; the relay knows what went wrong.
    const QString reason = m_relay.failure().value_or(
        errorString.isEmpty() ? QStringLiteral("Unbekannter Wiedergabefehler") : errorString);
    const QString message = QStringLiteral("%1, uri = %2").arg(reason, m_url);
    if (m_start)
        settleStart(message);
    else if (m_events.error)
        m_events.error(message);
}

void QtAudioPlayer::settleStart(std::optional<QString> error)
{
    const std::shared_ptr<Start> start = std::exchange(m_start, nullptr);
    m_startTimer.stop();
    if (error) {
        m_sourceFailed = true;
        m_player.stop();
        updateState();
    }
    start->done = true;
    start->error = std::move(error);
    Q_EMIT startSettled();
}

void QtAudioPlayer::updateState()
{
    const AudioPlayerState state = mappedState();
    if (state == m_state)
        return;
    m_state = state;
    if (m_events.stateChanged)
        m_events.stateChanged(state);
}

AudioPlayerState QtAudioPlayer::mappedState() const
{
    // The framework stays in its playing state after a source failed; nothing plays then.
    if (m_sourceFailed)
        return AudioPlayerState::stopped;
    if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
        return AudioPlayerState::completed;
    switch (m_player.playbackState()) {
    case QMediaPlayer::PlayingState:
        return AudioPlayerState::playing;
    case QMediaPlayer::PausedState:
        return AudioPlayerState::paused;
    case QMediaPlayer::StoppedState:
        return AudioPlayerState::stopped;
    }
    Q_UNREACHABLE();
}
