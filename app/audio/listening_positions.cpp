/*
 * Stores where each played file stopped and feeds those positions back into playback. The store
 * loads its JSON file once on construction and then works on the list in memory, newest first;
 * record() settles an entry, puts it in front and queues a write of the whole list. The recorder
 * connects a playback to the store: it restores the last item, answers requests for start
 * positions, and calls record() on timer ticks, on pauses and completion, and when a busy phase
 * ends. It holds both by reference, so both must outlive it.
 */
#include "listening_positions.h"

#include "app_data.h"
#include "audio_log.h"
#include "diagnostics.h"
#include "errors.h"
#include "text_input.h"
#include "track_functions.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcorofuture.h>

#include <algorithm>

namespace {

const QString readFailure = QStringLiteral("Hörstand konnte nicht gelesen werden: ");
const QString saveFailure = QStringLiteral("Hörstand konnte nicht gespeichert werden: ");

// Addresses are compared through audioFileKey, the same key the audio block uses to find the
// playing file.
bool sameFile(const QUrl &a, const QUrl &b)
{
    return audioFileKey(a) == audioFileKey(b);
}

// A missing number is written as JSON null, which optionalWholeNumber reads back as none.
QJsonValue optionalNumber(std::optional<qint64> value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

// The tracks array is written even when empty, because audioFrom rejects an object without it. An
// unknown duration or title is left out.
QJsonObject audioObject(const AudioItem &audio)
{
    QJsonArray tracks;
    for (const Track &track : audio.tracks)
        tracks.append(
            QJsonObject { { QStringLiteral("startMs"), track.startMs }, { QStringLiteral("title"), track.title } });
    QJsonObject object { { QStringLiteral("url"), audio.url.toString(QUrl::FullyEncoded) },
        { QStringLiteral("tracks"), tracks } };
    if (audio.durationMs)
        object.insert(QStringLiteral("durationMs"), *audio.durationMs);
    if (audio.title)
        object.insert(QStringLiteral("title"), *audio.title);
    return object;
}

// Being noreturn, it lets the readers below go on after a failed check as if the value were valid.
// The message carries the name of the offending member.
[[noreturn]] void broken(const QString &what)
{
    throw FormatError(QStringLiteral("Hörstand: ") + what);
}

QString requiredText(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        broken(name);
    return value.toString();
}

// A missing member and a null one both mean none; a value of another type breaks the store.
std::optional<QString> optionalText(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        broken(name);
    return value.toString();
}

std::optional<qint64> optionalWholeNumber(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Negative numbers are refused as well, so positions, durations, track starts and times read
    // from the file are 0 or more.
    const std::optional<qint64> number = wholeNumber(value);
    if (!number || *number < 0)
        broken(name);
    return number;
}

QUrl requiredUrl(const QJsonObject &object, const QString &name)
{
    const QUrl url(requiredText(object, name), QUrl::StrictMode);
    // Strict parsing alone would accept a relative address, which could not be resolved here.
    if (!url.isValid() || url.isRelative())
        broken(name);
    return url;
}

QJsonObject requiredObject(const QJsonValue &value, const QString &name)
{
    if (!value.isObject())
        broken(name);
    return value.toObject();
}

AudioItem audioFrom(const QJsonObject &object)
{
    AudioItem audio;
    audio.url = requiredUrl(object, QStringLiteral("url"));
    audio.durationMs = optionalWholeNumber(object, QStringLiteral("durationMs"));
    audio.title = optionalText(object, QStringLiteral("title"));
    const QJsonValue tracks = object.value(QStringLiteral("tracks"));
    if (!tracks.isArray())
        broken(QStringLiteral("tracks"));
    for (const QJsonValue &value : tracks.toArray()) {
        const QJsonObject track = requiredObject(value, QStringLiteral("track"));
        const std::optional<qint64> startMs = optionalWholeNumber(track, QStringLiteral("startMs"));
        // The helper treats a missing start as none, but a track needs one.
        if (!startMs)
            broken(QStringLiteral("startMs"));
        audio.tracks.append(Track { *startMs, requiredText(track, QStringLiteral("title")) });
    }
    return audio;
}

} // namespace

qint64 resumeStartMs(qint64 positionMs, std::optional<qint64> durationMs, qint64 finishedWithinMs)
{
    if (positionMs <= 0)
        return 0;
    // With a duration of 60000 and a margin of 5000, 55000 starts over at 0 while 54999 is kept. A
    // file of 4000 has its limit at -1000, so each positive position in it counts as finished.
    // Without a known duration the position is kept.
    if (durationMs && *durationMs > 0 && positionMs >= *durationMs - finishedWithinMs)
        return 0;
    return positionMs;
}

QString ListeningPositions::userFile()
{
    return appDataDirectory() + QStringLiteral("/Hoerstand.json");
}

// The write chain starts with a finished future, so the first record() has something to follow. A
// missing file is the normal first start and is not logged.
ListeningPositions::ListeningPositions(QString file, qint64 finishedWithinMs, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_finishedWithinMs(finishedWithinMs)
    , m_lastWrite(QtFuture::makeReadyFuture())
{
    if (!QFileInfo::exists(m_file))
        return;
    try {
        const QByteArray bytes = readWholeFile(m_file, QStringLiteral("Datei konnte nicht gelesen werden"));
        (void)requireUtf8(bytes, m_file);
        // decode() returns a complete list or throws, so one broken entry leaves the store empty
        // rather than half filled.
        m_entries = decode(bytes);
    } catch (const std::exception &failure) {
        // The next save replaces the broken file; until then nothing was played.
        logDiagnostic(lcAudio(), readFailure, failure);
    }
}

// The search runs from the front, so the newest entry is found should a loaded file name the same
// audio twice.
std::optional<ListeningEntry> ListeningPositions::entry(const QUrl &url) const
{
    const auto found = std::find_if(
        m_entries.cbegin(), m_entries.cend(), [&](const ListeningEntry &entry) { return sameFile(entry.url(), url); });
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

std::optional<ListeningEntry> ListeningPositions::last() const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    return m_entries.first();
}

std::optional<qint64> ListeningPositions::resumeFrom(const QUrl &url) const
{
    const std::optional<ListeningEntry> found = entry(url);
    // record() stores a finished file at 0, so it looks like one without a position and starts
    // from the beginning.
    if (!found || found->positionMs == 0)
        return std::nullopt;
    return found->positionMs;
}

QFuture<void> ListeningPositions::record(ListeningEntry entry)
{
    // The way back refers to pages of the running app and has no place in a stored entry.
    entry.item.openAlbum = nullptr;
    // The position is settled before the track is looked up, so both agree: 58000 of 60000 becomes
    // 0 with the default margin, and the track is the one for 0. The track the caller passed is
    // overwritten.
    entry.positionMs = resumeStartMs(entry.positionMs, entry.durationMs, m_finishedWithinMs);
    entry.track = trackWindow(entry.item.audio, entry.positionMs, entry.durationMs).index;
    // Dropping the older entry first leaves one entry for this file.
    m_entries.removeIf([&](const ListeningEntry &kept) { return kept.item.audio.isSameFile(entry.item.audio); });
    // Newest first; a clock set back still puts the file just used in front.
    m_entries.prepend(std::move(entry));

    // The failure is logged here and also handed to whoever waits for the completion.
    m_lastWrite = saveAppFileAfter(m_lastWrite, m_file, encode(m_entries),
        [](const std::exception &failure) { logDiagnostic(lcAudio(), saveFailure, failure); });
    // Listeners are told about the list in memory; the queued write may still be running or may
    // fail later.
    Q_EMIT changed();
    return m_lastWrite;
}

// Writes the entries in list order. What it produces must stay readable by decode(), so a change
// to a member's name or type belongs in both.
QByteArray ListeningPositions::encode(const QList<ListeningEntry> &entries)
{
    QJsonArray files;
    for (const ListeningEntry &entry : entries) {
        QJsonArray albumFiles;
        for (const AudioItem &audio : entry.item.files)
            albumFiles.append(audioObject(audio));
        QJsonObject object {
            { QStringLiteral("albumTitle"), entry.item.albumTitle },
            { QStringLiteral("audio"), audioObject(entry.item.audio) },
            { QStringLiteral("files"), albumFiles },
            { QStringLiteral("positionMs"), entry.positionMs },
            { QStringLiteral("track"), entry.track },
            { QStringLiteral("usedAtMs"), entry.usedAtMs },
            { QStringLiteral("durationMs"), optionalNumber(entry.durationMs) },
        };
        if (entry.item.coverAsset)
            object.insert(QStringLiteral("coverAsset"), *entry.item.coverAsset);
        // Left out rather than written as null, because decode() demands a valid address as soon
        // as the member is present.
        if (entry.item.cover)
            object.insert(QStringLiteral("cover"), entry.item.cover->toString(QUrl::FullyEncoded));
        files.append(object);
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("files"), files } }).toJson(QJsonDocument::Compact);
}

// Members that decode() requires, such as the album title, the audio and both lists, make it throw
// when missing. The numbers of an entry are more lenient: a missing position or time of use
// becomes 0.
QList<ListeningEntry> ListeningPositions::decode(const QByteArray &json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(error.errorString());
    if (!document.isObject())
        broken(QStringLiteral("store"));
    const QJsonValue files = document.object().value(QStringLiteral("files"));
    if (!files.isArray())
        broken(QStringLiteral("files"));
    QList<ListeningEntry> entries;
    for (const QJsonValue &value : files.toArray()) {
        const QJsonObject object = requiredObject(value, QStringLiteral("file"));
        ListeningEntry entry;
        entry.item.albumTitle = requiredText(object, QStringLiteral("albumTitle"));
        entry.item.audio = audioFrom(requiredObject(object.value(QStringLiteral("audio")), QStringLiteral("audio")));
        const QJsonValue albumFiles = object.value(QStringLiteral("files"));
        if (!albumFiles.isArray())
            broken(QStringLiteral("files"));
        for (const QJsonValue &audio : albumFiles.toArray())
            entry.item.files.append(audioFrom(requiredObject(audio, QStringLiteral("audio"))));
        entry.item.coverAsset = optionalText(object, QStringLiteral("coverAsset"));
        if (object.contains(QStringLiteral("cover")))
            entry.item.cover = requiredUrl(object, QStringLiteral("cover"));
        entry.positionMs = optionalWholeNumber(object, QStringLiteral("positionMs")).value_or(0);
        entry.durationMs = optionalWholeNumber(object, QStringLiteral("durationMs"));
        entry.usedAtMs = optionalWholeNumber(object, QStringLiteral("usedAtMs")).value_or(0);
        // Worked out anew from the tracks and the position; the stored number is not read, so it
        // cannot contradict them.
        entry.track = trackWindow(entry.item.audio, entry.positionMs, entry.durationMs).index;
        entries.append(std::move(entry));
    }
    // Entries with equal times keep their order in the file. An entry without a time has 0 and
    // goes to the end.
    std::stable_sort(entries.begin(), entries.end(),
        [](const ListeningEntry &a, const ListeningEntry &b) { return a.usedAtMs > b.usedAtMs; });
    return entries;
}

// The last item is restored before the signals are connected, so the restore itself does not
// trigger a recording.
ListeningRecorder::ListeningRecorder(Playback &playback, ListeningPositions &store, int intervalMs, QObject *parent)
    : QObject(parent)
    , m_playback(playback)
    , m_store(store)
{
    if (const std::optional<ListeningEntry> last = m_store.last()) {
        PlaybackItem item = last->item;
        m_playback.restore(std::move(item), last->positionMs, last->durationMs);
    }
    // The function holds a bare pointer to the store and is asked for a file's position at the
    // time of the start, so it sees entries recorded since.
    m_playback.setStartPositions([store = &m_store](const QUrl &file) { return store->resumeFrom(file); });
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ListeningRecorder::recordNow);
    connect(&m_playback, &Playback::stateChanged, this, &ListeningRecorder::stateChanged);
    connect(&m_playback, &Playback::busyChanged, this, &ListeningRecorder::busyChanged);
}

// The start function is taken back first, since the playback lives on and would otherwise keep a
// pointer to a store that may go away. The final recording still needs both playback and store.
ListeningRecorder::~ListeningRecorder()
{
    m_playback.setStartPositions({});
    recordNow();
}

void ListeningRecorder::recordNow()
{
    const std::optional<PlaybackItem> &current = m_playback.current();
    if (!current)
        return;
    // A completed file is recorded at 0 outright. resumeStartMs could not recognise the end when
    // the duration is unknown.
    const bool finished = m_playback.state() == AudioPlayerState::completed;
    // The -1 is a placeholder for the track, which record() fills in. The returned future is
    // dropped because record() already logs a failed write.
    ListeningEntry entry { *current, finished ? 0 : m_playback.positionMs(), -1, m_playback.durationMs(),
        QDateTime::currentMSecsSinceEpoch() };
    (void)m_store.record(std::move(entry));
}

// The timer runs while the state is playing. Pause and completion stop it and record at once,
// unless a call is still in progress; the other states stop it without recording.
void ListeningRecorder::stateChanged()
{
    switch (m_playback.state()) {
    case AudioPlayerState::playing:
        m_timer.start();
        break;
    case AudioPlayerState::paused:
    case AudioPlayerState::completed:
        m_timer.stop();
        // A pause inside a play() is recorded when that ends, with the settled position.
        if (!m_playback.busy())
            recordNow();
        break;
    default:
        m_timer.stop();
        break;
    }
}

// Records on the change from busy to idle. m_wasBusy holds the value from the previous signal, so
// a signal that finds the playback idle twice in a row records nothing.
void ListeningRecorder::busyChanged()
{
    // The end of every start, pause, resume and seek.
    if (m_wasBusy && !m_playback.busy())
        recordNow();
    m_wasBusy = m_playback.busy();
}
