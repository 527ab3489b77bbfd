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

    // Says that the catalog on show is the copy of an earlier start while the site cannot be
    // reached; the refresh button tries again.
    Text {
        objectName: "menu-offline"
        width: parent.width
        visible: text !== ""
        text: menu.controller ? menu.controller.offlineNote : ""
        textFormat: Text.PlainText
        color: Theme.mutedText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        topPadding: 4
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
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

    StorageUse {
        id: storage
        books: QuillfenAppState.bookCache
    }

    Connections {
        target: menu
        function onVisibleChanged() {
            if (menu.visible)
                storage.update()
        }
    }

    // What the app keeps on this PC, measured again whenever the menu shows.
    Flow {
        objectName: "menu-storage"
        width: parent.width
        spacing: 16
        topPadding: 16
        Text {
            objectName: "menu-storage-line"
            height: clearPictures.height
            verticalAlignment: Text.AlignVCenter
            text: storage.line
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        TextButton {
            id: clearPictures
            objectName: "clear-pictures"
            text: "Bilder-Cache leeren"
            enabled: storage.hasPictures
            onClicked: storage.clearPictures()
        }
    }

    // The footer is not part of the first frame. Once that frame has laid out the menu, the
    // footer is made at once if the window shows it (before the window appears), and after
    // the window's next frame if it lies below the fold. (Until it is made it takes no room:
    // it begins where the column ends.)
    Loader {
        id: footerSlot
        objectName: "slot-footer"
        width: parent.width
        active: false
        sourceComponent: Component {
            AppFooter { }
        }
        Component.onCompleted: NextFrame.after(footerSlot, () => {
            if (menu.columnBottom < menu.height)
                footerSlot.active = true
            else
                NextFrame.after(footerSlot, () => { footerSlot.active = true })
        })
    }
}
