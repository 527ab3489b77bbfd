import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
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
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            Slider {
                objectName: "slider"

                // Qt 6.4's accessibility reads a slider's range from these names, not from/to.
                readonly property real minimumValue: from
                readonly property real maximumValue: to

                Layout.fillWidth: true
                from: 0
                to: controls.sliderTo
                value: controls.sliderValue
                // The range and the value change together; a value applied before its range
                // was clamped to the old one, so it is applied again.
                onToChanged: value = Qt.binding(() => controls.sliderValue)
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
                textFormat: Text.PlainText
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
            textFormat: Text.PlainText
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
                id: trackRow
                required property int index
                required property int number
                required property string title
                required property string startText

                objectName: "track" + trackRow.number
                Layout.fillWidth: true
                enabled: controls.playEnabled // qmllint disable unqualified
                focusPolicy: Qt.StrongFocus
                highlighted: trackRow.index === controls.currentTrack // qmllint disable unqualified
                Accessible.selected: trackRow.highlighted
                onClicked: controls.playTrack(trackRow.index) // qmllint disable unqualified
                Accessible.name: trackRow.number + ". " + trackRow.title + ", " + trackRow.startText

                contentItem: RowLayout {
                    spacing: 12

                    Label {
                        text: trackRow.number
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                        Layout.preferredWidth: 24
                        horizontalAlignment: Text.AlignRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: trackRow.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.weight: trackRow.highlighted ? Font.DemiBold : Font.Normal
                        color: trackRow.highlighted ? Theme.primary : Theme.onSurface
                    }
                    Label {
                        text: trackRow.startText
                        textFormat: Text.PlainText
                        color: Theme.mutedText
                    }
                }

                FocusRing {}
            }
        }
    }
}
