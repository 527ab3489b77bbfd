import QtQuick
import Quillfen.Toolkit

// Shows a TransientMessage at the bottom of the area it is placed in.
Rectangle {
    id: bar

    property TransientMessage message

    readonly property bool shown: bar.message !== null && bar.message.shown

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 16
    width: Math.min(label.implicitWidth + 32, parent ? parent.width - 32 : 560)
    height: label.implicitHeight + 28
    radius: 4
    color: Theme.onSurface
    visible: bar.shown
    z: 100

    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Text {
        id: label
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        text: bar.message ? bar.message.text : ""
        textFormat: Text.PlainText
        color: Theme.pageBackground
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
}
