import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// A button drawn as an outline, with the focus ring; its accessible name is its label.
Button {
    id: control

    flat: true
    Accessible.name: control.text

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: 20
        color: control.down ? Theme.focus : control.hovered ? Theme.hover : "transparent"
        border.width: 1
        border.color: control.enabled ? Theme.outline : Qt.rgba(Theme.outline.r, Theme.outline.g, Theme.outline.b, 0.5)
    }

    FocusRing {
        radius: 22
    }
}
