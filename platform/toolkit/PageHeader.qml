import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// The title bar of a pushed page: a back button that closes the page, the title, and room
// for buttons at its end (`trailing`).
Rectangle {
    id: header

    property string title
    // The back button's name and tooltip; a page in another language than the toolkit's names
    // it in its own.
    property string backLabel: qsTr("Back")
    // Items placed at the end of the bar, such as a menu button.
    default property alias trailing: trailingRow.data

    signal backClicked()

    implicitHeight: 56
    color: Theme.headerBackground

    ToolButton {
        id: back
        objectName: "pageHeaderBack"
        anchors.left: parent.left
        anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        // A glyph rather than a picture: no image plugin for a page of text.
        text: "←"
        font.pixelSize: 22
        Accessible.name: header.backLabel
        ToolTip.visible: back.hovered || back.visualFocus
        ToolTip.text: header.backLabel
        onClicked: header.backClicked()

        FocusRing { }
    }

    Label {
        anchors.left: back.right
        anchors.leftMargin: 8
        anchors.right: trailingRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.onSurface
        font.pixelSize: 22
        Accessible.role: Accessible.Heading
        Accessible.name: header.title
    }

    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
