import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls
import QtQuick.Controls.Material

// The filled button for a screen's main action: a pill in the primary colour with its label
// (and an icon, when given) in the colour on it. Drawn here: the style's raised button draws
// its face through a layer effect, which the software renderer leaves out. Its accessible
// name is its label.
Button {
    id: control

    leftPadding: String(control.icon.source) === "" ? 24 : 16
    rightPadding: 24
    font.capitalization: Font.MixedCase
    icon.color: control.enabled ? Theme.onPrimary : Theme.mutedText
    Material.foreground: control.enabled ? Theme.onPrimary : Theme.mutedText
    Accessible.name: control.text
    // Enter presses a button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 44
        radius: height / 2
        color: !control.enabled ? Theme.outline
                                : control.down ? Qt.darker(Theme.primary, 1.15)
                                               : control.hovered ? Qt.lighter(Theme.primary, 1.08) : Theme.primary
    }

    FocusRing {
        radius: control.height / 2 + 3
    }
}
