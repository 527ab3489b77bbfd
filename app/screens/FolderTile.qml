import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Toolkit
import Quillfen.Screens

// A folder of nested categories: folder symbol, name, chevron; the whole tile is pressed.
ItemDelegate {
    id: tile

    required property var categoryId
    required property string name

    objectName: "folder-" + tile.categoryId
    // Reached with Tab, as every control of the app.
    focusPolicy: Qt.StrongFocus
    padding: 14
    verticalPadding: 14
    leftPadding: 16
    rightPadding: 12
    Accessible.name: tile.name

    background: Rectangle {
        radius: 9
        color: tile.down ? Theme.focus : tile.hovered ? Theme.hover : Theme.surface
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: RowLayout {
        spacing: 14

        Image {
            source: "icons/folder.svg"
            sourceSize.width: 24
            sourceSize.height: 24
            Accessible.ignored: true
        }
        Label {
            Layout.fillWidth: true
            text: tile.name
            textFormat: Text.PlainText
            color: Theme.onSurface
            font.pixelSize: 16 * TextScale.factor
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Image {
            source: "icons/chevron_right.svg"
            sourceSize.width: 22
            sourceSize.height: 22
            Accessible.ignored: true
        }
    }

    Keys.onReturnPressed: tile.clicked()
    Keys.onEnterPressed: tile.clicked()

    FocusRing {
        radius: 11
    }
}
