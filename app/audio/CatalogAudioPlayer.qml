import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Toolkit

// The audio block of a story: a chooser among its files when there are several, and the
// control block of the chosen file.
ColumnLayout {
    id: root

    property Playback playback: QuillfenAppState.playback
    property string albumTitle
    property url cover
    property string coverAsset
    // The story's audio files: its `audio` list of audioItem records.
    property alias files: player.files
    // The page that holds this player, made anew to lead back to it.
    property url albumPage
    property var albumPageProperties: ({})
    readonly property alias playerState: player

    spacing: 16

    CatalogAudioPlayerState {
        id: player
        playback: root.playback
    }

    ComboBox {
        id: chooser
        objectName: "chooser"

        Layout.fillWidth: true
        visible: player.chooserShown
        model: player.labels
        currentIndex: player.selected
        onActivated: index => player.selected = index
        Accessible.name: qsTr("Audiodatei")
        font.capitalization: Font.MixedCase

        delegate: ItemDelegate {
            id: choice
            required property int index
            required property string modelData

            width: chooser.width // qmllint disable unqualified
            text: choice.modelData
            highlighted: chooser.highlightedIndex === choice.index // qmllint disable unqualified
            font.capitalization: Font.MixedCase

            contentItem: Label {
                text: choice.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }

        popup.background: PopupSurface { }

        // Outlined, so that it reads as a chooser with any renderer.
        background: Rectangle {
            implicitWidth: 120
            implicitHeight: 48
            radius: 8
            color: "transparent"
            border.width: chooser.visualFocus ? 2 : 1
            border.color: chooser.visualFocus ? Theme.primary : Theme.outline
        }

        contentItem: Label {
            leftPadding: 12
            rightPadding: chooser.indicator.width + 8
            text: chooser.displayText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    // One model entry per selected file: a new selection makes a new control block.
    Repeater {
        model: [player.selectedKey]

        delegate: PlaybackControls {
            Layout.fillWidth: true
            playback: root.playback // qmllint disable unqualified
            albumTitle: root.albumTitle // qmllint disable unqualified
            cover: root.cover // qmllint disable unqualified
            coverAsset: root.coverAsset // qmllint disable unqualified
            audio: player.selectedAudio // qmllint disable unqualified
            files: player.files // qmllint disable unqualified
            albumPage: root.albumPage // qmllint disable unqualified
            albumPageProperties: root.albumPageProperties // qmllint disable unqualified
        }
    }
}
