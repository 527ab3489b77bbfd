import QtQuick
import QtQuick.Controls
import Quillfen.Legal
import Quillfen.Toolkit

// The legal menu for title bars and headers: an info button that drops down the four
// documents; choosing one opens it on `navigator`, the page stack of the screen (by default
// the one the button stands in).
ToolButton {
    id: button

    property var navigator
    // The menu is as wide as its longest entry, so that no title is cut.
    property real widestMenuItem: 0

    objectName: "legalMenuButton"
    // Drawn rather than a picture: the header is on the first frame, which loads no image
    // plugin; and no font is sure to have a circled i.
    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24

        Rectangle {
            anchors.centerIn: parent
            width: 20
            height: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: Theme.onSurface
        }
        Text {
            anchors.centerIn: parent
            text: "i"
            textFormat: Text.PlainText
            color: Theme.onSurface
            font.pixelSize: 13
            font.bold: true
            Accessible.ignored: true
        }
    }
    Accessible.name: Legal.menuToolTip
    ToolTip.visible: (button.hovered || button.visualFocus) && !menu.visible
    ToolTip.text: Legal.menuToolTip
    onClicked: menu.open()

    FocusRing { }

    // Screen readers name the open menu as they name its button.
    PopupName {
        popup: menu
        name: Legal.menuToolTip
    }

    Menu {
        id: menu

        objectName: "legalMenu"
        y: button.height
        width: Math.max(implicitWidth, button.widestMenuItem + leftPadding + rightPadding)

        Repeater {
            model: Legal.documents

            MenuItem {
                required property int modelData
                objectName: "legalMenuItem-" + text
                text: Legal.title(modelData)
                height: 48
                Accessible.name: text
                Component.onCompleted: button.widestMenuItem = Math.max(button.widestMenuItem, implicitWidth) // qmllint disable unqualified
                onTriggered: LegalNavigation.openLegalDocument(button.navigator || PageStacks.nearest(button), modelData) // qmllint disable unqualified
            }
        }
    }
}
