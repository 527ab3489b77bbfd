/*
 * Resolves the app data folder from the environment and replaces files whole. A save runs straight
 * through in saveNow(): create the folder, clear the leftovers of dead processes, write and flush
 * a file in a temporary folder, rename it over the target, remove the temporary folder, sync.
 * saveAppFile() wraps this in a coroutine without a suspension point of its own.
 * saveAppFileAfter() chains saves through futures: the future it returns is what the next write of
 * the same file takes as `previous`.
 */
#include "app_data.h"

#include "errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QPromise>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <qcorofuture.h>

#include <filesystem>
#include <optional>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Windows looks environment names up without regard to case; do the same everywhere,
// preferring an exact match where a POSIX environment holds several spellings.
std::optional<QString> environmentValue(const QProcessEnvironment &environment, const QString &name)
{
    if (environment.contains(name))
        return environment.value(name);
    // With HOME asked for and only "Home" set, the loop finds "Home". A variable that is set to
    // nothing still counts as found; nullopt means that no spelling is set.
    const QStringList keys = environment.keys();
    for (const QString &key : keys) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return environment.value(key);
    }
    return std::nullopt;
}

// Windows needs the wide form, since a narrow string would lose characters outside the current
// code page. Elsewhere encodeName() yields the same bytes that Qt itself uses to open the file.
std::filesystem::path nativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString osErrorText(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message());
}

#ifndef Q_OS_WIN
// Reads errno, so it belongs directly after the failed call: another system call in between may
// overwrite the code.
QString lastOsError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
#endif

// Temporary folders carry the saving process's id, so that a later save can tell the
// leftovers of a process that died mid-save from a save still running in another one.
const QString temporaryPrefix = QStringLiteral(".quillfen-tmp-");

bool processIsRunning(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // A process that may not be opened still exists, so denied access counts as running.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 delivers nothing and only tests whether the process can be signalled. EPERM means
    // that it exists but belongs to another user; errno is read only after kill() has failed.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

void removeAbandonedTemporaryFolders(const QString &folder)
{
    // From ".quillfen-tmp-4711-Ab3xYz" this captures 4711. The prefix is escaped because its dot
    // would otherwise match any character.
    static const QRegularExpression pattern(
        QStringLiteral("^%1(\\d+)-").arg(QRegularExpression::escape(temporaryPrefix)));
    const qint64 ownPid = QCoreApplication::applicationPid();
    // The names start with a dot, which hides them on POSIX systems; without QDir::Hidden the list
    // would leave them out.
    const QStringList entries = QDir(folder).entryList(
        { temporaryPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const auto match = pattern.match(entry);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        // The result of the removal is ignored: a leftover that cannot be deleted does not stop
        // the save, and a later one tries again.
        if (pid != ownPid && !processIsRunning(pid))
            QDir(folder + QLatin1Char('/') + entry).removeRecursively();
    }
}

void writeFlushed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // NewOnly refuses a file that already exists, so nothing is ever overwritten here; the caller
    // passes a path in a fresh folder.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw FileSystemError(QStringLiteral("Datei konnte nicht angelegt werden"), path, file.errorString());
    // flush() hands Qt's buffer to the system. It must come before the sync below, which covers
    // only what the system already holds.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw FileSystemError(QStringLiteral("Datei konnte nicht geschrieben werden"), path, file.errorString());
#ifdef Q_OS_WIN
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()))))
        throw FileSystemError(
            QStringLiteral("Datei konnte nicht geschrieben werden"), path, QString::number(GetLastError()));
#else
    if (::fsync(file.handle()) != 0)
        throw FileSystemError(QStringLiteral("Datei konnte nicht geschrieben werden"), path, lastOsError());
#endif
    file.close();
    // close() returns nothing, so a failure in it shows only in error().
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("Datei konnte nicht geschrieben werden"), path, file.errorString());
}

// Replaces an existing `to` in one step. POSIX rename() works only within one file system, which
// is why the temporary folder lies beside the target and not in the system's own.
void renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // Write-through makes the rename durable before the call returns.
    if (!MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
            reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw FileSystemError(
            QStringLiteral("Datei konnte nicht umbenannt werden"), to, QString::number(GetLastError()));
    }
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw FileSystemError(QStringLiteral("Datei konnte nicht umbenannt werden"), to, lastOsError());
#endif
}

// A rename is atomic but only durable once the folder that holds the new name is synced.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On POSIX a folder is synced through a descriptor opened for reading. The scope guard closes
    // it on the throwing path too, after the arguments of the exception have read errno.
    if (fd < 0)
        throw FileSystemError(QStringLiteral("Ordner konnte nicht synchronisiert werden"), folder, lastOsError());
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    if (::fsync(fd) != 0)
        throw FileSystemError(QStringLiteral("Ordner konnte nicht synchronisiert werden"), folder, lastOsError());
#else
    Q_UNUSED(folder);
#endif
}

void removeTemporaryFolder(const QString &path)
{
    if (!QDir(path).removeRecursively())
        throw FileSystemError(QStringLiteral("Temporärer Ordner konnte nicht gelöscht werden"), path);
}

// For the target "/d/a.json" in process 4711 the bytes go to "/d/.quillfen-tmp-4711-" + six random
// characters + "/datei". Up to the rename the target is untouched; an error raised after it
// reaches the caller although the new content is already in place.
void saveNow(const QString &target, const QByteArray &bytes)
{
    const QString folder = QFileInfo(target).absolutePath();

    std::error_code created;
    std::filesystem::create_directories(nativePath(folder), created);
    // A folder that already exists is no error here; `created` is set only when the folder could
    // not be made.
    if (created)
        throw FileSystemError(QStringLiteral("Ordner konnte nicht angelegt werden"), folder, osErrorText(created));

    removeAbandonedTemporaryFolders(folder);

    // Joined, not formatted: a folder may well hold "%1" in its name.
    QTemporaryDir temporary(folder + QLatin1Char('/') + temporaryPrefix
        + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    if (!temporary.isValid()) {
        throw FileSystemError(
            QStringLiteral("Temporärer Ordner konnte nicht angelegt werden"), folder, temporary.errorString());
    }
    // Removal is done by hand below, because the destructor could not report a failure to the
    // caller.
    temporary.setAutoRemove(false);
    const QString temporaryPath = temporary.path();

    try {
        const QString written = temporaryPath + QStringLiteral("/datei");
        writeFlushed(written, bytes);
        renameOver(written, target);
    } catch (const FileSystemError &) {
        removeTemporaryFolder(temporaryPath);
        throw;
    }
    // The folder goes first, so that a failed sync leaves nothing behind either; the sync then
    // covers its removal too.
    removeTemporaryFolder(temporaryPath);
    syncFolder(folder);
}

} // namespace

QString appDataDirectory()
{
    const auto environment = QProcessEnvironment::systemEnvironment();
    std::optional<QString> home = environmentValue(environment, QStringLiteral("HOME"));
    if (!home)
        home = environmentValue(environment, QStringLiteral("USERPROFILE"));

    QString base;
    // LOCALAPPDATA wins over the home folder, and HOME over USERPROFILE. With only HOME=/home/u
    // the result is "/home/u/AppData/Local/QUILLFEN".
    if (auto localAppData = environmentValue(environment, QStringLiteral("LOCALAPPDATA")))
        base = *localAppData;
    else if (home)
        base = *home + QStringLiteral("/AppData/Local");
    else
        throw FileSystemError(QStringLiteral("Benutzerordner nicht verfügbar"), QString());
    return base + QStringLiteral("/QUILLFEN");
}

std::optional<QString> appPictureFolder()
{
    try {
        return appDataDirectory() + QLatin1Char('/') + pictureCacheFolderName;
    } catch (const AppError &) {
        return std::nullopt;
    }
}

QCoro::Task<> saveAppFile(QString file, QByteArray bytes)
{
    // The steps run on the calling (UI) thread, which leaves the EPUB conversion as the app's
    // only worker. Position files and the catalog cache take no noticeable time; a freshly
    // downloaded EPUB of tens of megabytes holds the UI for its write and flush, once.
    saveNow(file, bytes);
    co_return;
}

QCoro::Task<> settled(QFuture<void> write)
{
    // Awaiting a failed future rethrows its exception. It is dropped here because it belongs to
    // whoever holds that future.
    try {
        co_await write;
    } catch (...) { }
}

namespace {

// Takes everything by value: the coroutine outlives the call that started it, so references to the
// caller's variables would dangle.
QCoro::Task<> writeAfter(QFuture<void> previous, QString file, QByteArray bytes,
    std::function<void(const std::exception &)> onFailure, QPromise<void> promise)
{
    co_await settled(previous);
    try {
        co_await saveAppFile(file, bytes);
    } catch (const std::exception &failure) {
        if (onFailure)
            onFailure(failure);
        // Set after onFailure has run, so the failure is logged before anyone waiting on the
        // future hears of it.
        promise.setException(std::current_exception());
    }
    // Reached after success and failure alike, as the next write in the chain waits for this
    // future to end.
    promise.finish();
}

} // namespace

QFuture<void> saveAppFileAfter(
    QFuture<void> previous, QString file, QByteArray bytes, std::function<void(const std::exception &)> onFailure)
{
    QPromise<void> promise;
    promise.start();
    // Must be taken before the promise moves into the coroutine.
    QFuture<void> write = promise.future();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, and the outcome travels through the promise.
    writeAfter(std::move(previous), std::move(file), std::move(bytes), std::move(onFailure), std::move(promise));
    return write;
}
