import QtQuick
import QtQuick.Controls
import Quillfen.Legal
import Quillfen.Toolkit

// The legal menu for title bars and headers: an info button that drops down the four
// documents; choosing one opens it on `navigator`, the page stack of the screen.
ToolButton {
    id: button

    property var navigator

    objectName: "legalMenuButton"
    icon.source: "qrc:/Quillfen/Legal/icons/info.svg"
    icon.color: Theme.onSurface
    Accessible.name: Legal.menuToolTip
    ToolTip.visible: (button.hovered || button.visualFocus) && !menu.visible
    ToolTip.text: Legal.menuToolTip
    onClicked: menu.open()

    FocusRing { }

    Menu {
        id: menu
        objectName: "legalMenu"
        y: button.height

        Repeater {
            model: Legal.documents

            MenuItem {
                required property int modelData
                objectName: "legalMenuItem-" + text
                text: Legal.title(modelData)
                height: 48
                Accessible.name: text
                onTriggered: LegalNavigation.openLegalDocument(button.navigator, modelData)
            }
        }
    }
}
