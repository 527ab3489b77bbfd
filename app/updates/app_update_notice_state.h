#pragma once

// The state of the update notice in the main menu: the update that an earlier run found (kept
// on disk, so that it is in the first frame), the one update check of its life, started after
// its first display, and the button that opens the installer's address in the browser.

#include "app_updates.h"
#include "kept_update.h"
#include "transient_message.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <functional>
#include <optional>

// Performs the update check: whether the downloads host answered, and the update it announced.
using UpdateCheck = std::function<QCoro::Task<UpdateAnswer>()>;
// Opens an address outside the app; fails with a ChannelError when the host refuses it or no
// host answers.
using LinkOpener = std::function<QCoro::Task<>(QUrl)>;

// The update that the card shows next: what a check found, except that while the pointer
// rests on the content below the card, the card neither comes nor goes (that content would
// move under the pointer); a card already there takes a new version in place.
[[nodiscard]] std::optional<AppUpdate> nextShownUpdate(
    const std::optional<AppUpdate> &shown, const std::optional<AppUpdate> &found, bool pointerOnContent);

class AppUpdateNoticeState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Whether the notice shows its card: for a newer release found by this check or kept from
    // an earlier one.
    Q_PROPERTY(bool shown READ isShown NOTIFY updateChanged)
    Q_PROPERTY(QString text READ text NOTIFY updateChanged)
    // Whether the check has ended, with whatever result.
    Q_PROPERTY(bool checked READ isChecked NOTIFY checkedChanged)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QString failureMessage READ failureMessage CONSTANT)
    // Where a failure to open the download address is told (the window's message).
    Q_PROPERTY(TransientMessage *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    // The release manifest to check; the downloads host's unless a test says otherwise.
    Q_PROPERTY(QUrl manifest READ manifest WRITE setManifest NOTIFY manifestChanged)
    // Where the result of the last check is kept; none keeps nothing.
    Q_PROPERTY(KeptUpdateStore *store READ store WRITE setStore NOTIFY storeChanged)
    // Whether the pointer rests on the content below the notice (see nextShownUpdate).
    Q_PROPERTY(bool pointerOnContent READ pointerOnContent WRITE setPointerOnContent NOTIFY pointerOnContentChanged)

public:
    // Checks with checkWindowsRelease() on `manifest` and opens links through the host.
    explicit AppUpdateNoticeState(QObject *parent = nullptr);
    AppUpdateNoticeState(UpdateCheck check, LinkOpener opener, QObject *parent = nullptr);

    [[nodiscard]] bool isShown() const { return m_shown.has_value(); }
    [[nodiscard]] bool isChecked() const { return m_checked; }
    // "QUILLFEN " + version + " ist verfügbar." for the update on show; empty while nothing is.
    [[nodiscard]] QString text() const;
    [[nodiscard]] static QString buttonText();
    [[nodiscard]] static QString failureMessage();
    // The update on show.
    [[nodiscard]] const std::optional<AppUpdate> &update() const { return m_shown; }
    [[nodiscard]] TransientMessage *messages() const { return m_messages; }
    void setMessages(TransientMessage *messages);
    [[nodiscard]] const QUrl &manifest() const { return m_manifest; }
    void setManifest(const QUrl &manifest);
    [[nodiscard]] KeptUpdateStore *store() const { return m_store; }
    void setStore(KeptUpdateStore *store);
    [[nodiscard]] bool pointerOnContent() const { return m_pointerOnContent; }
    void setPointerOnContent(bool on);
    // Opens addresses with `opener` from now on (the host's unless a test says otherwise).
    void setOpener(LinkOpener opener) { m_opener = std::move(opener); }

    void classBegin() override { m_complete = false; }
    // Shows the kept update of the store and manifest as they are now.
    void componentComplete() override;

    // The notice is displayed: the first call starts the check, later ones do nothing.
    Q_INVOKABLE void start();
    // Opens the update's download address. When that fails and this notice still exists,
    // `messages` shows the failure message.
    Q_INVOKABLE void download();

Q_SIGNALS:
    void updateChanged();
    void checkedChanged();
    void messagesChanged();
    void manifestChanged();
    void storeChanged();
    void pointerOnContentChanged();

private:
    QCoro::Task<> runCheck();
    // Until the check starts: the update that the store keeps for the manifest.
    void recall();
    void show(const std::optional<AppUpdate> &found);
    QCoro::Task<> openDownload(QUrl address);

    UpdateCheck m_check;
    LinkOpener m_opener;
    QPointer<TransientMessage> m_messages;
    QPointer<KeptUpdateStore> m_store;
    QUrl m_manifest = publicManifest();
    bool m_started = false;
    bool m_checked = false;
    bool m_complete = true;
    bool m_pointerOnContent = false;
    // What the last check found (or the store kept), and what the card shows.
    std::optional<AppUpdate> m_found;
    std::optional<AppUpdate> m_shown;
};
