import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// A flat text button with the focus ring; its accessible name is its label.
Button {
    id: control

    flat: true
    Accessible.name: control.text

    FocusRing { }
}
