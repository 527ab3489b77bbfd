#pragma once

// The state of the update notice in the main menu: the one update check of its life, started
// at its first display, and the button that opens the installer's address in the browser.

#include "app_updates.h"

#include <QObject>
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
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QString failureMessage READ failureMessage CONSTANT)

public:
    // Checks with checkWindowsRelease() and opens links through the host.
    explicit AppUpdateNoticeState(QObject *parent = nullptr);
    AppUpdateNoticeState(UpdateCheck check, LinkOpener opener, QObject *parent = nullptr);

    [[nodiscard]] bool isShown() const { return m_update.has_value(); }
    // "QUILLFEN " + version + " ist verfügbar."; empty while nothing is shown.
    [[nodiscard]] QString text() const;
    [[nodiscard]] static QString buttonText();
    [[nodiscard]] static QString failureMessage();
    [[nodiscard]] const std::optional<AppUpdate> &update() const { return m_update; }

    // The notice is displayed: the first call starts the check, later ones do nothing.
    Q_INVOKABLE void start();
    // Opens the update's download address; downloadFailed() when that fails and this notice
    // still exists.
    Q_INVOKABLE void download();

Q_SIGNALS:
    void updateChanged();
    void downloadFailed();

private:
    QCoro::Task<> runCheck();
    QCoro::Task<> openDownload(QUrl address);

    UpdateCheck m_check;
    LinkOpener m_opener;
    bool m_started = false;
    std::optional<AppUpdate> m_update;
};
