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
    // The title bar holds the legal menu (the shell's header leaves Tab and screen readers to it).
    readonly property bool hasLegalMenu: true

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
        contentHeight: column.implicitHeight + 48

        FocusReveal {
            flickable: scroll.contentItem
        }

        GridLayout {
            id: column

            readonly property bool sideBySide: album.sideBySide(scroll.availableWidth)

            x: (scroll.availableWidth - width) / 2
            y: 24
            width: album.contentWidth(scroll.availableWidth)
            columns: sideBySide ? 2 : 1
            columnSpacing: 32
            rowSpacing: 16

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: album.coverWidth(scroll.availableWidth)
                Layout.maximumWidth: album.coverWidth(scroll.availableWidth)
                spacing: 16

                AlbumCover {
                    objectName: "cover"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(implicitHeight,
                        album.coverMaxHeight(scroll.availableWidth, scroll.availableHeight))
                    image: album.image
                    description: album.coverDescription
                }

                Label {
                    objectName: "summary"
                    Layout.fillWidth: true
                    visible: album.summary !== ""
                    text: album.summary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            CatalogAudioPlayer {
                objectName: "audioPlayer"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                playback: page.playback
                albumTitle: album.title
                cover: album.image
                files: album.files
                // Plain data only: the page is built anew from its story.
                albumPage: Qt.resolvedUrl("AlbumPlayer.qml")
                albumPageProperties: ({ story: page.story })
            }

            Item {
                Layout.columnSpan: column.columns
                Layout.preferredHeight: 8
            }
        }
    }
}
