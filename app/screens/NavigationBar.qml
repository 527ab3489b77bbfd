import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit
import Quillfen.Screens

// The entries "Hauptmenü" and the four sections, centred, wrapping when narrow; the current
// one is shown selected. Pressing an entry asks to open it, also when it is selected.
Item {
    id: bar

    property string currentName
    signal opened(string name)

    implicitHeight: row.implicitHeight + 2 * 8

    WrapRow {
        id: row
        x: 24
        y: 8
        width: Math.max(0, bar.width - 48)
        spacing: 4
        lineSpacing: 4

        Repeater {
            model: LibrarySections.navigation

            // A plain button with its own look: the Material button's extras would only be
            // hidden again, and they cost time at start.
            delegate: AbstractButton {
                id: entry

                required property string modelData
                readonly property bool selected: bar.currentName === entry.modelData // qmllint disable unqualified

                objectName: "navigation-" + entry.modelData
                text: entry.modelData
                leftPadding: 12
                rightPadding: 12
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: 40
                Accessible.name: entry.modelData
                Accessible.selected: entry.selected
                onClicked: bar.opened(entry.modelData) // qmllint disable unqualified
                Keys.onReturnPressed: entry.clicked()
                Keys.onEnterPressed: entry.clicked()

                contentItem: Text {
                    text: entry.text
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                    font: entry.font
                    color: entry.selected ? Theme.primary : Theme.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: entry.selected ? Theme.selectedBackground
                                          : entry.down ? Theme.focus : entry.hovered ? Theme.hover : "transparent"
                }

                FocusRing {
                    radius: 22
                }
            }
        }
    }
}
