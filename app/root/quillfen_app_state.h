#pragma once

// The one owner of the app-wide objects: the catalog controller, which it starts at once and
// disposes at its end, the playback state, the book cache, the reading-progress stores and
// the reading settings (read from their file as it is made), the
// transient message of the window and the installed release. It makes them all and they live
// as long as it does. QML reads it as the singleton
// QuillfenAppState; screens take what they need from its properties.

#include "app_updates.h"
#include "book_cache.h"
#include "catalog_controller.h"
#include "kept_update.h"
#include "listening_positions.h"
#include "playback.h"
#include "reading_progress.h"
#include "reading_settings.h"
#include "transient_message.h"

#include <QObject>
#include <QVariant>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Where the owner keeps the books, the reading and listening positions, the cards taken out
// of the main menu's row and the reading settings on disk.
struct AppStateFolders
{
    QString books;
    QString readingProgress;
    QString listening;
    QString continueRemovals;
    // The file of the last update check's result; empty keeps none.
    QString keptUpdate;
    // A file; without one, the settings start at their defaults and are not saved.
    QString readingSettings;

    // The user's: the app data folder's "E-Books", "Lesestand", "Hoerstand.json",
    // "Weiter.json", "Update/neue-version.json" and "Einstellungen/Lesen.json". Throws the app
    // data folder's error when it cannot be resolved.
    [[nodiscard]] static AppStateFolders ofUser();
};

class QuillfenAppState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(CatalogController *catalog READ catalog CONSTANT)
    Q_PROPERTY(Playback *playback READ playback CONSTANT)
    Q_PROPERTY(BookCache *bookCache READ bookCache CONSTANT)
    Q_PROPERTY(ReadingProgressStores *readingProgress READ readingProgress CONSTANT)
    Q_PROPERTY(ListeningPositions *listening READ listening CONSTANT)
    Q_PROPERTY(QString readingFolder READ readingFolder CONSTANT)
    Q_PROPERTY(QString continueRemovalsFile READ continueRemovalsFile CONSTANT)
    Q_PROPERTY(ReadingSettingsStore *readingSettings READ readingSettings CONSTANT)
    Q_PROPERTY(TransientMessage *messages READ messages CONSTANT)
    // The result of the last update check, kept on disk.
    Q_PROPERTY(KeptUpdateStore *keptUpdate READ keptUpdate CONSTANT)
    // The installed release as an AppRelease record, undefined when it is not known.
    Q_PROPERTY(QVariant release READ releaseValue CONSTANT)
    // "Version 1.4.2 · Release 07.03.2025", "Version 1.4.2", or empty without a release.
    Q_PROPERTY(QString releaseLine READ releaseLine CONSTANT)
    // The release manifest that the update notice checks: the downloads host's, unless a test
    // names another.
    Q_PROPERTY(QUrl updateManifest READ updateManifest NOTIFY updateManifestChanged)

public:
    // Becomes the instance that QML sees. The controller is made here, from `catalogSource`,
    // and the book cache and reading-progress stores in `folders`.
    QuillfenAppState(WordPressCatalog catalogSource, std::optional<AppRelease> release, AppStateFolders folders,
        QObject *parent = nullptr);
    // Disposes the controller.
    ~QuillfenAppState() override;

    // The living owner, or null.
    [[nodiscard]] static QuillfenAppState *instance();
    // For QML; the owner stays C++'s.
    static QuillfenAppState *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Starts the controller without waiting for it: the cached catalog, then a refresh.
    void start();

    [[nodiscard]] CatalogController *catalog() const { return m_catalog; }
    [[nodiscard]] Playback *playback() const { return m_playback; }
    [[nodiscard]] BookCache *bookCache() const { return m_bookCache; }
    [[nodiscard]] ReadingProgressStores *readingProgress() const { return m_readingProgress; }
    [[nodiscard]] ListeningPositions *listening() const { return m_listening; }
    [[nodiscard]] const QString &readingFolder() const { return m_readingProgress->folder(); }
    [[nodiscard]] const QString &continueRemovalsFile() const { return m_continueRemovalsFile; }
    [[nodiscard]] ReadingSettingsStore *readingSettings() const { return m_readingSettings; }
    [[nodiscard]] TransientMessage *messages() const { return m_messages; }
    [[nodiscard]] KeptUpdateStore *keptUpdate() const { return m_keptUpdate; }
    [[nodiscard]] const std::optional<AppRelease> &release() const { return m_release; }
    [[nodiscard]] QVariant releaseValue() const;
    [[nodiscard]] QString releaseLine() const;
    [[nodiscard]] const QUrl &updateManifest() const { return m_updateManifest; }
    void setUpdateManifest(const QUrl &manifest);

Q_SIGNALS:
    void updateManifestChanged();

private:
    CatalogController *m_catalog;
    TransientMessage *m_messages;
    Playback *m_playback;
    BookCache *m_bookCache;
    ReadingProgressStores *m_readingProgress;
    ListeningPositions *m_listening;
    // Puts the last file back into the bar and records where playback stands; it goes first
    // at the end, writing the position once more.
    std::unique_ptr<ListeningRecorder> m_recorder;
    QString m_continueRemovalsFile;
    ReadingSettingsStore *m_readingSettings;
    std::optional<AppRelease> m_release;
    KeptUpdateStore *m_keptUpdate;
    QUrl m_updateManifest = publicManifest();
};
