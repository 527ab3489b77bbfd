import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// The title bar of every page with a back button: the back button, the title as a heading,
// and an action slot at its end (`trailing`, such as a menu button). One height, band, back
// symbol and title font for all of them.
Rectangle {
    id: header

    property string title
    // The back button's name and tooltip; a page in another language than the toolkit's names
    // it in its own.
    property string backLabel: qsTr("Back")
    // A page at the bottom of its stack has nowhere to go back to.
    property bool backShown: true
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
        visible: header.backShown
        width: header.backShown ? implicitWidth : 0
        // A glyph rather than a picture: no image plugin for a page of text.
        text: "←"
        font.pixelSize: 22
        Accessible.name: header.backLabel
        ToolTip.visible: back.hovered || back.visualFocus
        ToolTip.text: header.backLabel
        onClicked: header.backClicked()
        // Enter presses the button as Space does.
        Keys.onReturnPressed: back.clicked()
        Keys.onEnterPressed: back.clicked()

        FocusRing { }
    }

    // A Text, not a Label: a Label given the heading role still reads as a label.
    Text {
        objectName: "pageHeaderTitle"
        anchors.left: back.right
        anchors.leftMargin: header.backShown ? 8 : 16
        anchors.right: trailingRow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.onSurface
        font.family: Theme.headingFontFamily
        font.pixelSize: 22
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: header.title
    }

    Row {
        id: trailingRow
        objectName: "pageHeaderActions"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
}
