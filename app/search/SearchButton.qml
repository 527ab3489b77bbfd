import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quillfen.Search
import Quillfen.Toolkit

// The brand header's search button: a magnifier that opens the search page on `pageStack`.
ToolButton {
    id: button

    // The shell's page stack, and the story page file that book results open.
    property T.StackView pageStack
    property url storyPage

    objectName: "search-button"
    // Drawn rather than a picture: the header is on the first frame, which loads no image
    // plugin.
    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24

        Item {
            anchors.centerIn: parent
            width: 24
            height: 24

            Rectangle {
                x: 4
                y: 4
                width: 14
                height: 14
                radius: 7
                color: "transparent"
                border.width: 2
                border.color: Theme.onSurface
            }
            Rectangle {
                x: 14.7
                y: 15.5
                width: 2.5
                height: 7
                radius: 1.25
                rotation: -45
                transformOrigin: Item.Top
                color: Theme.onSurface
            }
        }
    }
    Accessible.name: SearchTexts.action
    ToolTip.visible: button.hovered || button.visualFocus
    ToolTip.text: SearchTexts.action
    onClicked: SearchPages.open(button.pageStack, button.storyPage)
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    FocusRing { }
}
