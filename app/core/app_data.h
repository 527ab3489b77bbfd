#pragma once

// The per-user app data folder and the one safe way in which the app writes a file.

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// The folder below which the app keeps its files: LOCALAPPDATA (or the home folder +
// "/AppData/Local") + "/QUILLFEN". Reads the environment anew on every call and creates
// nothing. Throws FileSystemError "Benutzerordner nicht verfügbar" (empty path) when
// neither LOCALAPPDATA nor HOME nor USERPROFILE is set.
[[nodiscard]] QString appDataDirectory();

// The folder of the picture cache (the QML views' network pictures) in the app data folder.
inline const QString pictureCacheFolderName = QStringLiteral("Bilder");

// appDataDirectory() + "/" + pictureCacheFolderName; nothing when there is no app data folder.
[[nodiscard]] std::optional<QString> appPictureFolder();

// Replaces `file` with `bytes` so that a reader sees the old or the new content, never a
// mixture: the bytes go to "datei" in a fresh temporary folder beside the target, are
// flushed to the device and renamed over the target. Missing folders are created. Fails
// with the FileSystemError of the step that failed and leaves no temporary folder behind.
QCoro::Task<> saveAppFile(QString file, QByteArray bytes);

// Waits for `write` to end, whatever its outcome.
QCoro::Task<> settled(QFuture<void> write);

// saveAppFile() once `previous` has ended, whatever its outcome, so that the writes of one file
// land in the order they were asked for. The completion carries this write's error;
// `onFailure`, when given, hears it first (to log it).
[[nodiscard]] QFuture<void> saveAppFileAfter(
    QFuture<void> previous, QString file, QByteArray bytes, std::function<void(const std::exception &)> onFailure = {});
