import QtQuick

// The app's root until the library shell takes its place: the page background with the
// brand name and the installed release.
Rectangle {
    id: root

    property string releaseLine

    color: "#11151C"

    Column {
        anchors.centerIn: parent
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "QUILLFEN"
            color: "#E5EAF0"
            font.family: "Bricolage Grotesque"
            font.weight: Font.ExtraBold
            font.pixelSize: 56
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text !== ""
            text: root.releaseLine
            color: "#83BBED"
            font.pixelSize: 16
        }
    }
}
