/*
 * Connects playback to the desktop's media controls over MPRIS where the build has it. A
 * controller is given playback and the published service as its session, with callbacks that find
 * a cover's local file and bring the window forward. If publishing fails, or the build has no
 * MPRIS, these parts are destroyed again and the caller is not told.
 */
#include "desktop_media_controls.h"

#include "build_settings.h"
#include "cover_files.h"
#include "media_session_controller.h"
#include "playback.h"

#ifdef QUILLFEN_HAS_MPRIS
#include "mpris_service.h"
#endif

#include "app_data.h"
#include "errors.h"

#include <QNetworkDiskCache>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace {

// The controls' parts, kept together and ended together.
class DesktopMediaControls : public QObject
{
public:
    DesktopMediaControls(Playback &playback, QWindow *window, QAbstractNetworkCache *pictureCache, QObject *owner)
        : QObject(owner)
        , m_covers(pictureCache)
        , m_controller(
              playback, BuildSettings::labelName(), [this](const QUrl &cover) { return m_covers.fileFor(cover); },
              [window = QPointer<QWindow>(window)] {
                  // The window may be gone before the controls are; the QPointer then reads null.
                  if (!window)
                      return;
                  window->show();
                  window->raise();
                  window->requestActivate();
              })
    { }

    // m_mpris is declared last and so destroyed first; detaching it here keeps the controller from
    // holding a dead session.
    ~DesktopMediaControls() override { m_controller.setSession(nullptr); }

    [[nodiscard]] bool publish()
    {
#ifdef QUILLFEN_HAS_MPRIS
        m_mpris = MprisService::publish(sessionBusIfAny(), m_controller, QString::fromLatin1(desktopEntryName()));
        if (!m_mpris)
            return false;
        m_controller.setSession(m_mpris.get());
        return true;
#else
        return false;
#endif
    }

private:
    // Declared before the controller, whose cover callback uses it, so that it outlives the
    // controller.
    CoverFiles m_covers;
    MediaSessionController m_controller;
#ifdef QUILLFEN_HAS_MPRIS
    std::unique_ptr<MprisService> m_mpris;
#endif
};

} // namespace

const char *desktopEntryName()
{
    return QUILLFEN_DESKTOP_ID;
}

namespace {

DesktopMediaControls *publishControls(
    Playback &playback, QWindow *window, QAbstractNetworkCache *pictureCache, QObject *owner)
{
    auto controls = std::make_unique<DesktopMediaControls>(playback, window, pictureCache, owner);
    // On success the owner, as QObject parent, keeps the controls alive; on failure the unique_ptr
    // deletes them.
    return controls->publish() ? controls.release() : nullptr;
}

} // namespace

void startDesktopMediaControls(Playback &playback, QWindow *window, QAbstractNetworkCache *pictureCache, QObject *owner)
{
    publishControls(playback, window, pictureCache, owner);
}

void startDesktopMediaControls(Playback &playback, QWindow *window, QObject *owner)
{
    // The picture cache of the app's network pictures, only read here for covers: a folder that
    // does not exist yet holds none.
    std::unique_ptr<QNetworkDiskCache> pictures;
    if (const std::optional<QString> folder = appPictureFolder()) {
        pictures = std::make_unique<QNetworkDiskCache>();
        pictures->setCacheDirectory(*folder);
    }
    // Children are deleted in ~QObject, after the controls' own members, so the cache outlives the
    // CoverFiles that points to it. Without controls the unique_ptr frees the cache on return.
    if (DesktopMediaControls *controls = publishControls(playback, window, pictures.get(), owner); controls && pictures)
        pictures.release()->setParent(controls);
}
