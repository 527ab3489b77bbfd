import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls
import QtQuick.Controls.Material

// A flat text button with the focus ring; its accessible name is its label.
Button {
    id: control

    flat: true
    // A symbol before the label, such as "←" or "↻" (a glyph: no picture to load at start).
    property string glyph
    Accessible.name: control.text
    // Enter presses a button as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    // The colour of the glyph and the label.
    readonly property color labelColor: !control.enabled ? control.Material.hintTextColor
                                        : control.flat && control.highlighted ? control.Material.accentColor
                                                                              : control.Material.foreground

    contentItem: Row {
        spacing: control.glyph === "" ? 0 : 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.glyph !== ""
            text: control.glyph
            textFormat: Text.PlainText
            color: control.labelColor
            font.pixelSize: control.font.pixelSize + 4
            Accessible.ignored: true
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.labelColor
            Accessible.ignored: true
        }
    }

    FocusRing { }
}
