/*
 * Uses a single-shot timer as the only record of whether a message is on show. Showing starts it;
 * expiry or dismissal stops it, and both announce the change. The text stays in place after
 * hiding.
 */
#include "transient_message.h"

TransientMessage::TransientMessage(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultDurationMs);
    // A single-shot timer is already inactive when it times out, so listeners read shown as false.
    connect(&m_timer, &QTimer::timeout, this, &TransientMessage::shownChanged);
}

void TransientMessage::setDurationMs(int durationMs)
{
    if (m_timer.interval() == durationMs)
        return;
    m_timer.setInterval(durationMs);
    Q_EMIT durationMsChanged();
}

bool TransientMessage::show(QObject *requester, const QString &text)
{
    if (!requester)
        return false;
    const bool wasShown = isShown();
    if (m_text != text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    // Restarts a running timer, so a message that replaces another gets the full duration; shown
    // stays true and is not announced again.
    m_timer.start();
    if (!wasShown)
        Q_EMIT shownChanged();
    return true;
}

void TransientMessage::dismiss()
{
    if (!isShown())
        return;
    m_timer.stop();
    Q_EMIT shownChanged();
}
