import QtQuick
import QtQuick.Controls
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Updates

// Announces a newer release of the app: a card with the version and a button that opens the
// installer's address in the browser, followed by a gap of 20. A release that an earlier check
// found is there from the first frame; the fresh check runs after it. Takes no space while
// nothing newer is known.
Item {
    id: notice

    // The release manifest to check: the app state's, which tests point at a server of their own.
    property alias manifest: noticeState.manifest
    readonly property alias noticeState: noticeState
    // Whether the pointer rests on what lies below the notice, which a card coming or going
    // would move.
    property alias pointerOnContent: noticeState.pointerOnContent

    objectName: "appUpdateNotice"
    implicitHeight: noticeState.shown ? card.implicitHeight + 20 : 0
    visible: noticeState.shown

    AppUpdateNoticeState {
        id: noticeState
        objectName: "appUpdateNoticeState"
        messages: QuillfenAppState.messages
        manifest: QuillfenAppState.updateManifest
        store: QuillfenAppState.keptUpdate
    }
    // The one check of this notice's life, right after its first display.
    Component.onCompleted: NextFrame.after(notice, function() { noticeState.start() })

    Pane {
        id: card
        width: notice.width
        padding: 12
        leftPadding: 16
        background: Rectangle {
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.outline
        }

        Flow {
            width: card.availableWidth
            spacing: 12

            Label {
                objectName: "appUpdateText"
                height: download.height
                verticalAlignment: Text.AlignVCenter
                text: noticeState.text
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.pixelSize: 16
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TextButton {
                id: download
                objectName: "appUpdateDownload"
                text: noticeState.buttonText
                glyph: "↓"
                onClicked: noticeState.download()
            }
        }
    }
}
