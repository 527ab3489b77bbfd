#pragma once

// The state of the update notice in the main menu: the one update check of its life, started
// at its first display, and the button that opens the installer's address in the browser.

#include "app_updates.h"
#include "transient_message.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <functional>
#include <optional>

// Performs the update check: an update, or none.
using UpdateCheck = std::function<QCoro::Task<std::optional<AppUpdate>>()>;
// Opens an address outside the app; fails with a ChannelError when the host refuses it or no
// host answers.
using LinkOpener = std::function<QCoro::Task<>(QUrl)>;

class AppUpdateNoticeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Whether the notice shows its card: only once the check has found an update.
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

public:
    // Checks with checkWindowsRelease() on `manifest` and opens links through the host.
    explicit AppUpdateNoticeState(QObject *parent = nullptr);
    AppUpdateNoticeState(UpdateCheck check, LinkOpener opener, QObject *parent = nullptr);

    [[nodiscard]] bool isShown() const { return m_update.has_value(); }
    [[nodiscard]] bool isChecked() const { return m_checked; }
    // "QUILLFEN " + version + " ist verfügbar."; empty while nothing is shown.
    [[nodiscard]] QString text() const;
    [[nodiscard]] static QString buttonText();
    [[nodiscard]] static QString failureMessage();
    [[nodiscard]] const std::optional<AppUpdate> &update() const { return m_update; }
    [[nodiscard]] TransientMessage *messages() const { return m_messages; }
    void setMessages(TransientMessage *messages);
    [[nodiscard]] const QUrl &manifest() const { return m_manifest; }
    void setManifest(const QUrl &manifest);
    // Opens addresses with `opener` from now on (the host's unless a test says otherwise).
    void setOpener(LinkOpener opener) { m_opener = std::move(opener); }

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

private:
    QCoro::Task<> runCheck();
    QCoro::Task<> openDownload(QUrl address);

    UpdateCheck m_check;
    LinkOpener m_opener;
    QPointer<TransientMessage> m_messages;
    QUrl m_manifest = publicManifest();
    bool m_started = false;
    bool m_checked = false;
    std::optional<AppUpdate> m_update;
};
