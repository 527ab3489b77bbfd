#pragma once

// The transient message at the bottom of the window: a short text shown for a while, but
// only when the screen that asks for it is still there when it asks. MessageBar shows it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration/qqmlintegration.h>

class TransientMessage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    // How long a message stays; 4 seconds unless set otherwise.
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationMsChanged)

public:
    static constexpr int defaultDurationMs = 4000;

    explicit TransientMessage(QObject *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool isShown() const { return m_timer.isActive(); }
    [[nodiscard]] int durationMs() const { return m_timer.interval(); }
    void setDurationMs(int durationMs);

    // Shows `text` in place of any message on show, unless `requester` is gone (null). Gives
    // whether it is shown.
    Q_INVOKABLE bool show(QObject *requester, const QString &text);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void textChanged();
    void shownChanged();
    void durationMsChanged();

private:
    QString m_text;
    QTimer m_timer;
};
