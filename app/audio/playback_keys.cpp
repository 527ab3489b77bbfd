#include "playback_keys.h"

#include "now_playing_bar_state.h"

#include <QKeyEvent>
#include <QQuickItem>

PlaybackKeyAction playbackKeyAction(int key, Qt::KeyboardModifiers modifiers, FocusHolder focus, bool playing)
{
    switch (key) {
    // Most keyboards' play/pause key arrives as the play key on Linux: like desktop players,
    // both toggle, or the key could never pause.
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
        return PlaybackKeyAction::togglePlay;
    // Stopping keeps the item and its place, as pausing does.
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop:
        return playing ? PlaybackKeyAction::togglePlay : PlaybackKeyAction::none;
    case Qt::Key_MediaNext:
        return PlaybackKeyAction::next;
    case Qt::Key_MediaPrevious:
        return PlaybackKeyAction::previous;
    case Qt::Key_Space:
        // Space types into fields and presses buttons; with a modifier it belongs to others.
        if (modifiers.testAnyFlags(~Qt::KeyboardModifiers(Qt::KeypadModifier)))
            return PlaybackKeyAction::none;
        return focus == FocusHolder::textField || focus == FocusHolder::button ? PlaybackKeyAction::none
                                                                               : PlaybackKeyAction::togglePlay;
    default:
        return PlaybackKeyAction::none;
    }
}

FocusHolder focusHolder(const QQuickItem *focused)
{
    if (!focused)
        return FocusHolder::nothing;
    // The focus may sit on an inner part of a control, so the parents are searched too and the
    // nearest match decides.
    for (const QQuickItem *item = focused; item; item = item->parentItem()) {
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return FocusHolder::textField;
        // A drop-down opens with Space as a button presses with it.
        if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox"))
            return FocusHolder::button;
    }
    return FocusHolder::other;
}

PlaybackKeys::PlaybackKeys(QObject *parent)
    : QObject(parent)
{ }

void PlaybackKeys::setPlayback(Playback *playback)
{
    if (playback == m_playback)
        return;
    m_playback = playback;
    Q_EMIT playbackChanged();
}

void PlaybackKeys::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    // The filter must leave the old window before the pointer changes, or that window would keep
    // sending its events here.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    Q_EMIT windowChanged();
}

bool PlaybackKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    if (!m_playback || !m_playback->current())
        return false;
    const PlaybackKeyAction action = playbackKeyAction(keyEvent->key(), keyEvent->modifiers(),
        focusHolder(m_window->activeFocusItem()), m_playback->state() == AudioPlayerState::playing);
    if (action == PlaybackKeyAction::none)
        return false;
    // Holding a key down must not toggle again and again.
    if (!keyEvent->isAutoRepeat())
        act(action);
    // Repeats are swallowed as well, otherwise the focused item would receive the key while it is
    // held down.
    return true;
}

void PlaybackKeys::act(PlaybackKeyAction action)
{
    if (!m_playback)
        return;
    Playback &playback = *m_playback;
    switch (action) {
    case PlaybackKeyAction::togglePlay:
        // While the playback is busy the toggle is dropped, not queued.
        if (!playback.busy())
            playback.togglePlay();
        break;
    case PlaybackKeyAction::previous:
    case PlaybackKeyAction::next:
        skip(playback, action == PlaybackKeyAction::next);
        break;
    case PlaybackKeyAction::none:
        break;
    }
}
