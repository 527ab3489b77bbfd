import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.App
import Quillfen.Audio
import Quillfen.Toolkit

// The control block of one audio file: play/pause, time, slider, busy line, failure text and
// the track list.
ColumnLayout {
    id: root

    property Playback playback: QuillfenAppState.playback
    property alias albumTitle: controls.albumTitle
    property alias cover: controls.cover
    property alias coverAsset: controls.coverAsset
    property alias audio: controls.audio
    property alias files: controls.files
    property alias albumPage: controls.albumPage
    property alias albumPageProperties: controls.albumPageProperties
    readonly property alias controlsState: controls

    spacing: 16

    PlaybackControlsState {
        id: controls
        playback: root.playback
        block: root
    }

    Pane {
        Layout.fillWidth: true
        padding: 16

        background: Rectangle {
            color: Theme.surface
            radius: 12
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 8

            RowLayout {
                Layout.fillWidth: true

                FilledButton {
                    objectName: "playButton"
                    enabled: controls.playEnabled
                    text: controls.playText
                    icon.source: controls.playing ? "icons/pause.svg" : "icons/play.svg"
                    onClicked: controls.togglePlay()
                }

                Item {
                    Layout.fillWidth: true
                }

                Label {
                    objectName: "timeText"
                    text: controls.timeText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Slider {
                objectName: "slider"

                Layout.fillWidth: true
                from: 0
                to: controls.sliderTo
                value: controls.sliderValue
                enabled: controls.sliderEnabled
                onMoved: {
                    controls.drag(value)
                    if (!pressed)
                        controls.release()
                }
                onPressedChanged: if (!pressed) controls.release()
                Accessible.name: qsTr("Position")
                Accessible.description: controls.spokenValue(value)

                FocusRing {}
            }

            ProgressBar {
                objectName: "busyLine"

                Layout.fillWidth: true
                visible: controls.busy
                indeterminate: true
            }

            Label {
                objectName: "failure"

                Layout.fillWidth: true
                visible: controls.failed
                text: controls.failureText
                wrapMode: Text.Wrap
                color: Theme.error
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: controls.hasTracks
        spacing: 4

        Text {
            objectName: "trackHeading"
            text: controls.trackListHeading
            color: Theme.onSurface
            font.family: Theme.headingFontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Repeater {
            objectName: "trackRows"
            model: controls.tracks

            delegate: ItemDelegate {
                required property int index
                required property int number
                required property string title
                required property string startText

                objectName: "track" + number
                Layout.fillWidth: true
                enabled: controls.playEnabled
                focusPolicy: Qt.StrongFocus
                highlighted: index === controls.currentTrack
                Accessible.selected: highlighted
                onClicked: controls.playTrack(index)
                Accessible.name: number + ". " + title + ", " + startText

                contentItem: RowLayout {
                    spacing: 12

                    Label {
                        text: number
                        color: Theme.mutedText
                        Layout.preferredWidth: 24
                        horizontalAlignment: Text.AlignRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: title
                        elide: Text.ElideRight
                        font.weight: parent.parent.highlighted ? Font.DemiBold : Font.Normal
                        color: parent.parent.highlighted ? Theme.primary : Theme.onSurface
                    }
                    Label {
                        text: startText
                        color: Theme.mutedText
                    }
                }

                FocusRing {}
            }
        }
    }
}
