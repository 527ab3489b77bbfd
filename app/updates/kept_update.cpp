/*
 * Stores an update found by a check as a small JSON file and decides at the next start whether it
 * may still be shown. Reading is synchronous: `recall` decodes the file, then tests the result
 * against the installed version and the manifest in use. Writing is asynchronous: `keep`, and
 * `recall` when it drops an outdated result, go through `queue`, which makes each write wait for
 * the one stored in `m_lastWrite`.
 */
#include "kept_update.h"

#include "app_data.h"
#include "diagnostics.h"
#include "errors.h"
#include "text_input.h"
#include "updates_log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <qcorofuture.h>

namespace {

const QString brokenFile = QStringLiteral("Gemerktes Update wird übergangen: ");
const QString failedWrite = QStringLiteral("Gemerktes Update konnte nicht gespeichert werden: ");

// Writes `bytes` to `file`, or removes the file when there are none.
QCoro::Task<> writeAfter(QFuture<void> previous, QString file, std::optional<QByteArray> bytes, QPromise<void> promise)
{
    // Waiting before the file is touched keeps a removal from overtaking an earlier save, which
    // would then bring the dropped result back.
    co_await settled(previous);
    try {
        if (bytes) {
            co_await saveAppFile(file, *bytes);
        } else {
            QFile target(file);
            // A file that is already absent counts as removed; `remove()` alone would report
            // failure for it.
            if (target.exists() && !target.remove())
                throw FileSystemError(QStringLiteral("Datei konnte nicht gelöscht werden"), file, target.errorString());
        }
    } catch (const AppError &error) {
        // Logged here because `recall` discards the future and would otherwise lose the error.
        logDiagnostic(lcUpdates(), failedWrite, error);
        promise.setException(std::current_exception());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    // Finished after a failure too, since the next write in the queue waits on this promise's
    // future.
    promise.finish();
}

std::optional<QString> stringMember(const QJsonObject &object, QLatin1String key)
{
    // A missing key yields an undefined value, so it is refused just like a member of the wrong
    // type.
    const QJsonValue value = object[key];
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QByteArray encodeKeptRelease(const KeptRelease &kept)
{
    const QJsonObject object { { QStringLiteral("manifest"), kept.manifest.toString() },
        { QStringLiteral("version"), kept.update.version },
        { QStringLiteral("download"), kept.update.download.toString() } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeptRelease> decodeKeptRelease(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto manifestText = stringMember(object, QLatin1String("manifest"));
    const auto version = stringMember(object, QLatin1String("version"));
    const auto downloadText = stringMember(object, QLatin1String("download"));
    if (!manifestText || !version || !downloadText)
        return std::nullopt;
    const QUrl manifest(*manifestText, QUrl::StrictMode);
    if (!manifest.isValid() || manifest.scheme() != QLatin1String("https") || manifest.host().isEmpty()
        || !versionParts(*version))
        return std::nullopt;
    // The download must be one that the manifest itself could have announced: a package name
    // for its platform, resolved in the manifest's folder. A file edited by hand sends the
    // browser nowhere else.
    const QUrl download(*downloadText, QUrl::StrictMode);
    const QString name = download.fileName();
    const QRegularExpressionMatch match = releaseFileFor(manifest).match(name);
    // The length test is needed because "$" also matches before a final line break. Resolving the
    // bare name again ties the folder down: for a manifest at /app/windows/latest.json,
    // QUILLFEN-1.5.0.exe must be /app/windows/QUILLFEN-1.5.0.exe, and the same name under /other/
    // gives none.
    if (!match.hasMatch() || match.capturedLength(0) != name.size() || manifest.resolved(QUrl(name)) != download)
        return std::nullopt;
    return KeptRelease { manifest, AppUpdate { download, *version } };
}

std::optional<AppUpdate> keptUpdateFor(const KeptRelease &kept, const QUrl &manifest, const QString &installedVersion)
{
    if (kept.manifest != manifest || isCaughtUp(kept, installedVersion))
        return std::nullopt;
    return kept.update;
}

bool isCaughtUp(const KeptRelease &kept, const QString &installedVersion)
{
    const auto installed = versionParts(installedVersion);
    const auto published = versionParts(kept.update.version);
    // The parts compare as numbers from left to right: a kept 1.10.0 stays newer than an installed
    // 1.9.3, although it sorts lower as text.
    return !installed || !published || *published <= *installed;
}

KeptUpdateStore::KeptUpdateStore(QString file, std::optional<QString> installedVersion, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
    , m_installedVersion(std::move(installedVersion))
    , m_lastWrite(QtFuture::makeReadyFuture())
{ }

std::optional<AppUpdate> KeptUpdateStore::recall(const QUrl &manifest)
{
    // Read at once: the answer belongs in the first frame, and the file is a few hundred bytes.
    if (m_file.isEmpty() || !QFileInfo::exists(m_file))
        return std::nullopt;
    std::optional<KeptRelease> kept;
    try {
        kept = decodeKeptRelease(readWholeFile(m_file, QStringLiteral("Datei konnte nicht gelesen werden")));
        // Thrown so that invalid content takes the same logged path as a failed read; the file
        // itself stays until a later write replaces or removes it.
        if (!kept)
            throw FormatError(QStringLiteral("kein gültiger Inhalt in ") + m_file);
    } catch (const AppError &error) {
        logDiagnostic(lcUpdates(), brokenFile, error);
        return std::nullopt;
    }
    // Tested before the manifest is compared, so an outdated result goes even if another manifest
    // announced it. An unknown installed version becomes an empty text, which counts as caught up.
    if (isCaughtUp(*kept, m_installedVersion.value_or(QString()))) {
        // Installed by now (or no longer comparable): nothing more to announce.
        (void)queue(std::nullopt);
        return std::nullopt;
    }
    return keptUpdateFor(*kept, manifest, m_installedVersion.value_or(QString()));
}

QFuture<void> KeptUpdateStore::keep(const QUrl &manifest, const std::optional<AppUpdate> &update)
{
    if (m_file.isEmpty())
        return QtFuture::makeReadyFuture();
    if (!update)
        return queue(std::nullopt);
    return queue(encodeKeptRelease(KeptRelease { manifest, *update }));
}

QFuture<void> KeptUpdateStore::queue(std::optional<QByteArray> bytes)
{
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    // `m_lastWrite` must still hold the previous write here; replaced any earlier, the new write
    // would wait for itself. The coroutine takes its arguments by value and does not reach back
    // into the store.
    QCoro::connect(writeAfter(m_lastWrite, m_file, std::move(bytes), std::move(promise)), this, [] {});
    m_lastWrite = done;
    return done;
}
