import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Toolkit

// The album page of a story with audio: title bar, cover, summary and the audio block.
Page {
    id: page

    // The catalogStory record shown.
    property alias story: album.story
    property Playback playback: QuillfenAppState.playback
    // Goes into the title bar's action slot (the legal menu).
    property Component titleActions: null

    title: album.title

    AlbumPlayerState {
        id: album
    }

    header: ToolBar {
        background: Rectangle {
            color: Theme.headerBackground
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4

            ToolButton {
                objectName: "back"
                icon.source: "icons/back.svg"
                visible: page.StackView.index > 0
                onClicked: page.StackView.view.pop()
                ToolTip.visible: hovered || visualFocus
                ToolTip.text: qsTr("Zurück")
                Accessible.name: qsTr("Zurück")

                FocusRing {}
            }

            Label {
                Layout.fillWidth: true
                leftPadding: 8
                text: album.title
                elide: Text.ElideRight
                font.family: Theme.headingFontFamily
                font.pixelSize: 20
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Loader {
                sourceComponent: page.titleActions
            }
        }
    }

    ScrollView {
        id: scroll

        anchors.fill: parent
        contentWidth: availableWidth

        FocusReveal {
            flickable: scroll.contentItem
        }

        ColumnLayout {
            id: column

            x: (scroll.availableWidth - width) / 2
            width: Math.min(700, scroll.availableWidth - 48)
            spacing: 0

            Item {
                Layout.preferredHeight: 24
            }

            AlbumCover {
                objectName: "cover"
                Layout.fillWidth: true
                image: album.image
                description: album.coverDescription
            }

            Label {
                objectName: "summary"
                Layout.fillWidth: true
                Layout.topMargin: 16
                visible: album.summary !== ""
                text: album.summary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            CatalogAudioPlayer {
                objectName: "audioPlayer"
                Layout.fillWidth: true
                Layout.topMargin: 16
                playback: page.playback
                albumTitle: album.title
                cover: album.image
                files: album.files
                albumPage: Qt.resolvedUrl("AlbumPlayer.qml")
                albumPageProperties: ({ story: page.story, playback: page.playback, titleActions: page.titleActions })
            }

            Item {
                Layout.preferredHeight: 24
            }
        }
    }
}
