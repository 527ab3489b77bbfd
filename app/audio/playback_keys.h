#pragma once

// The keys listeners expect: Space toggles play/pause unless a text field or a button takes
// it for itself, and the keyboard's media keys act on the current item wherever the focus is.

#include "playback.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

enum class PlaybackKeyAction { none, togglePlay, previous, next };

// What holds the keyboard focus, as far as Space is concerned.
enum class FocusHolder { nothing, other, textField, button };

[[nodiscard]] PlaybackKeyAction playbackKeyAction(
    int key, Qt::KeyboardModifiers modifiers, FocusHolder focus, bool playing);

[[nodiscard]] FocusHolder focusHolder(const QQuickItem *focused);

// Watches the keys of one window before its focused item sees them.
class PlaybackKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Without one the view shows nothing playing and does nothing.
    Q_PROPERTY(Playback *playback READ playbackObject WRITE setPlayback NOTIFY playbackChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit PlaybackKeys(QObject *parent = nullptr);

    [[nodiscard]] Playback *playbackObject() const { return m_playback; }
    void setPlayback(Playback *playback);
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void playbackChanged();
    void windowChanged();

private:
    void act(PlaybackKeyAction action);

    QPointer<Playback> m_playback;
    QPointer<QQuickWindow> m_window;
};
