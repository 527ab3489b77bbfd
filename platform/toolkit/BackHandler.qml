import QtQuick
import Quillfen.Toolkit

// Turns the back requests inside it (Escape, Alt+Left, the mouse's back button) into
// backRequested() while active; while inactive they pass on to the items around it.
FocusScope {
    id: handler

    property bool active: false
    signal backRequested()

    Keys.onPressed: (event) => {
        if (handler.active && BackRequests.isBackKey(event.key, event.modifiers)) {
            event.accepted = true
            handler.backRequested()
        } else {
            event.accepted = false
        }
    }

    TapHandler {
        acceptedButtons: Qt.BackButton
        enabled: handler.active
        onTapped: handler.backRequested()
    }
}
