import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Legal
import Quillfen.Toolkit

// The album page of a story with audio: title bar, cover, summary and the audio block.
Page {
    id: page
    objectName: "albumPage"

    // The catalogStory record shown.
    property alias story: album.story
    property Playback playback: QuillfenAppState.playback

    title: album.title

    AlbumPlayerState {
        id: album
    }

    header: PageHeader {
        title: album.title
        backLabel: "Zurück"
        backShown: page.StackView.index > 0
        onBackClicked: page.StackView.view.pop()

        AppLegalMenu { }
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
                // Plain data only: the page is built anew from its story.
                albumPage: Qt.resolvedUrl("AlbumPlayer.qml")
                albumPageProperties: ({ story: page.story })
            }

            Item {
                Layout.preferredHeight: 24
            }
        }
    }
}
