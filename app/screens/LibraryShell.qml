import QtQuick
import QtQuick.Controls
import Quillfen.App
import Quillfen.Toolkit

// The frame of the whole app.
Item {
    id: shell

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "QUILLFEN"
            color: Theme.onSurface
            font.family: Theme.headingFontFamily
            font.weight: Font.ExtraBold
            font.pixelSize: 56
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: QuillfenAppState.releaseLine
            color: Theme.mutedText
            font.pixelSize: 16
        }
    }
}
