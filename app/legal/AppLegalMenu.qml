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
    // Set where a legal menu of the page on screen stands beside this one (the brand header's
    // while the reader or the album page is shown): this one stays for the pointer, but Tab and
    // screen readers meet the page's only, so that they hear "Rechtliches" once.
    property bool yieldsToPage: false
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
    focusPolicy: button.yieldsToPage ? Qt.NoFocus : Qt.StrongFocus
    Accessible.name: Legal.menuToolTip
    Accessible.ignored: button.yieldsToPage
    ToolTip.visible: (button.hovered || button.visualFocus) && !(button.menu && button.menu.visible)
    ToolTip.text: Legal.menuToolTip
    // The menu is made at its first press, not with the header's first frame.
    onClicked: button.openMenu()

    // The drop-down, once made.
    property Menu menu: null

    function openMenu() {
        if (!button.menu)
            button.menu = menuComponent.createObject(button) as Menu
        button.menu.open()
    }

    FocusRing { }

    // Screen readers name the open menu as they name its button.
    PopupName {
        popup: button.menu
        name: Legal.menuToolTip
    }

    Component {
        id: menuComponent

        Menu {
            id: menu

            objectName: "legalMenu"
            // Dropped down from the button, towards the window's inside: the button stands at
            // the right end of its bar.
            x: button.width - width // qmllint disable unqualified
            y: button.height // qmllint disable unqualified
            width: Math.max(implicitWidth, button.widestMenuItem + leftPadding + rightPadding) // qmllint disable unqualified

            background: PopupSurface { }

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
}
