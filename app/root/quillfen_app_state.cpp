/*
 * Builds the app-wide objects in one constructor and hands them to QML as a singleton. A
 * file-local pointer to the living owner joins the two sides: the constructor sets it, create()
 * passes it to the QML engine and the destructor clears it. The owner therefore has to exist
 * before QML first asks for it. The reading settings begin to load during construction, while the
 * catalog waits for start().
 */
#include "quillfen_app_state.h"

#include "app_data.h"
#include "book_cache.h"
#include "diagnostics.h"
#include "playback.h"
#include "reading_progress.h"
#include "transient_message.h"

#include <QJSEngine>

#include <qcorotask.h>

namespace {

QuillfenAppState *livingOwner = nullptr;

} // namespace

AppStateFolders AppStateFolders::ofUser()
{
    const QString data = appDataDirectory();
    return { data + QStringLiteral("/E-Books"), data + QStringLiteral("/Lesestand"),
        data + QStringLiteral("/Hoerstand.json"), data + QStringLiteral("/Weiter.json"),
        data + QStringLiteral("/Update/neue-version.json"), ReadingSettingsStore::fileIn(data) };
}

// Members initialise in the order the header declares them. The recorder takes references to the
// playback and the listening positions, so both stand before it, and m_release stands before
// m_keptUpdate, which reads its version.
QuillfenAppState::QuillfenAppState(
    WordPressCatalog catalogSource, std::optional<AppRelease> release, AppStateFolders folders, QObject *parent)
    : QObject(parent)
    , m_catalog(new CatalogController(std::move(catalogSource), this))
    , m_messages(new TransientMessage(this))
    , m_playback(new Playback(this))
    , m_bookCache(new BookCache(std::move(folders.books), bookDownloadLimits, this))
    , m_readingProgress(new ReadingProgressStores(std::move(folders.readingProgress), this))
    , m_listening(new ListeningPositions(std::move(folders.listening), defaultFinishedWithinMs, this))
    , m_recorder(std::make_unique<ListeningRecorder>(*m_playback, *m_listening))
    , m_continueRemovalsFile(std::move(folders.continueRemovals))
    , m_readingSettings(new ReadingSettingsStore(std::move(folders.readingSettings), this))
    , m_release(std::move(release))
    , m_keptUpdate(new KeptUpdateStore(
          std::move(folders.keptUpdate), m_release ? std::optional<QString>(m_release->version) : std::nullopt, this))
{
    livingOwner = this;
    // A small file, read before the first page shows; a broken one logs and keeps the defaults.
    if (!m_readingSettings->file().isEmpty())
        QCoro::connect(m_readingSettings->load(), this, [] {});
}

QuillfenAppState::~QuillfenAppState()
{
    // Done in the body because the playback and listening positions the recorder refers to are
    // children, which ~QObject deletes only afterwards.
    m_recorder.reset();
    m_catalog->dispose();
    // If a second owner has been made since, the pointer names that one and stays.
    if (livingOwner == this)
        livingOwner = nullptr;
}

QuillfenAppState *QuillfenAppState::instance()
{
    return livingOwner;
}

QuillfenAppState *QuillfenAppState::create(QQmlEngine *, QJSEngine *)
{
    if (!livingOwner)
        qFatal("QuillfenAppState: QML asked for the app state before the app made it");
    // Otherwise the engine could delete the singleton it was handed, although C++ owns it.
    QJSEngine::setObjectOwnership(livingOwner, QJSEngine::CppOwnership);
    return livingOwner;
}

void QuillfenAppState::start()
{
    // The controller reports its own failures. The task is kept to its end, and nothing
    // runs after it once the owner is gone.
    QCoro::connect(m_catalog->start(), this, [] {});
}

QVariant QuillfenAppState::releaseValue() const
{
    return m_release ? QVariant::fromValue(*m_release) : QVariant();
}

void QuillfenAppState::setUpdateManifest(const QUrl &manifest)
{
    if (m_updateManifest == manifest)
        return;
    m_updateManifest = manifest;
    Q_EMIT updateManifestChanged();
}

QString QuillfenAppState::releaseLine() const
{
    // The leading :: reaches the free function; without it the name would find this method, which
    // takes no argument.
    return ::releaseLine(m_release);
}
