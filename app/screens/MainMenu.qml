import QtQuick
import QtQuick.Controls
import Quillfen.Base
import Quillfen.Legal
import Quillfen.Toolkit
import Quillfen.Updates
import Quillfen.Screens

// The first page of the shell: the heading with the refresh button, a word on offline books,
// the update notice, the section tiles with the social links, and the footer.
Window {
    id: menu

    objectName: "main-menu"
    property CatalogController controller

    MainMenuState {
        id: menuState
        controller: menu.controller
        messages: QuillfenAppState.messages
        shown: menu.visible && (menu.StackView.view === null || menu.StackView.status === StackView.Active)
    }

    WrapRow {
        objectName: "menu-title-row"
        width: parent.width
        spacing: 16
        lineSpacing: 8
        spread: true

        Heading {
            objectName: "menu-heading"
            text: "Mediathek"
        }

        OutlinedButton {
            objectName: "refresh"
            text: menuState.refreshLabel
            enabled: menuState.refreshEnabled
            glyph: "↻"
            onClicked: menuState.refresh()
        }
    }

    Item {
        width: 1
        height: 12
    }

    Text {
        objectName: "menu-intro"
        width: parent.width
        text: "Beim ersten Öffnen lädt die App das E-Book auf diesen PC. Danach kannst du es auch offline lesen."
        textFormat: Text.PlainText
        color: Theme.mutedText
        font.pixelSize: 15
        lineHeight: 1.55
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Item {
        width: 1
        height: 22
    }

    // The update notice; it takes no space unless there is a newer release.
    Loader {
        objectName: "slot-update-notice"
        width: parent.width
        sourceComponent: Component {
            AppUpdateNotice {
                pointerOnContent: contentHover.hovered // qmllint disable unqualified
            }
        }
    }

    ContinueRow {
        width: parent.width
        controller: menu.controller
    }

    MenuContent {
        width: parent.width
        controller: menu.controller

        HoverHandler {
            id: contentHover
        }
    }

    Loader {
        objectName: "slot-footer"
        width: parent.width
        sourceComponent: Component {
            AppFooter { }
        }
    }
}
