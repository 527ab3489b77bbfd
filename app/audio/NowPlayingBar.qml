import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Toolkit

// The strip at the bottom of the shell that shows what plays; it takes no space while
// nothing does. Its keys (Space, the media keys) act in the whole window.
Rectangle {
    id: bar

    property Playback playback: QuillfenAppState.playback
    readonly property alias barState: barState
    readonly property real sideMargin: 8
    readonly property bool oneRow: barState.inOneRow(width - 2 * sideMargin)

    visible: barState.shown
    implicitHeight: barState.shown ? layout.implicitHeight + 16 : 0
    color: Theme.surface

    NowPlayingBarState {
        id: barState
        playback: bar.playback
    }

    PlaybackKeys {
        playback: bar.playback
        window: bar.Window.window
    }

    GridLayout {
        id: layout

        readonly property real buttonsWidth: previous.implicitWidth + playPause.implicitWidth + next.implicitWidth
        readonly property real freeWidth: Math.max(0, width - buttonsWidth - (columns - 1) * columnSpacing - gap.width)

        anchors.fill: parent
        anchors.leftMargin: bar.sideMargin
        anchors.rightMargin: bar.sideMargin
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        visible: barState.shown
        rows: bar.oneRow ? 1 : 2
        columns: bar.oneRow ? 6 : 4
        columnSpacing: 4
        rowSpacing: 0

        ItemDelegate {
            id: albumArea
            objectName: "albumArea"

            Layout.row: 0
            Layout.column: 0
            Layout.fillWidth: !bar.oneRow
            Layout.preferredWidth: bar.oneRow ? layout.freeWidth * 4 / 7 : 0
            Layout.minimumWidth: 0
            padding: 4
            focusPolicy: Qt.StrongFocus
            onClicked: barState.openAlbum()
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: qsTr("Album öffnen")
            Accessible.name: qsTr("Album öffnen")
            Accessible.description: barState.title + ", " + barState.albumTitle

            contentItem: RowLayout {
                spacing: 12

                CoverPicture {
                    objectName: "barCover"
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    source: barState.coverSource
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Label {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: barState.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "albumTitle"
                        Layout.fillWidth: true
                        text: barState.albumTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.mutedText
                    }
                }
            }

            FocusRing {}
        }

        ToolButton {
            id: previous
            objectName: "previous"

            Layout.row: 0
            Layout.column: 1
            enabled: barState.previousEnabled
            icon.source: "icons/skip_previous.svg"
            onClicked: barState.skip(false)
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: qsTr("Vorheriger Titel")
            Accessible.name: qsTr("Vorheriger Titel")

            FocusRing {}
        }

        ToolButton {
            id: playPause
            objectName: "playPause"

            Layout.row: 0
            Layout.column: 2
            enabled: barState.playPauseEnabled
            icon.source: barState.playing ? "icons/pause.svg" : "icons/play.svg"
            onClicked: barState.togglePlay()
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: barState.playPauseText
            Accessible.name: barState.playPauseText

            FocusRing {}
        }

        ToolButton {
            id: next
            objectName: "next"

            Layout.row: 0
            Layout.column: 3
            enabled: barState.nextEnabled
            icon.source: "icons/skip_next.svg"
            onClicked: barState.skip(true)
            ToolTip.visible: hovered || visualFocus
            ToolTip.text: qsTr("Nächster Titel")
            Accessible.name: qsTr("Nächster Titel")

            FocusRing {}
        }

        Item {
            id: gap

            Layout.row: 0
            Layout.column: 4
            visible: bar.oneRow
            width: bar.oneRow ? 8 : 0
            Layout.preferredWidth: width
        }

        RowLayout {
            id: timeRow
            objectName: "timeRow"

            Layout.row: bar.oneRow ? 0 : 1
            Layout.column: bar.oneRow ? 5 : 0
            Layout.columnSpan: bar.oneRow ? 1 : 4
            Layout.fillWidth: !bar.oneRow
            Layout.preferredWidth: bar.oneRow ? layout.freeWidth * 3 / 7 : 0
            Layout.minimumWidth: 0
            spacing: 8

            TextMetrics {
                id: timeWidth
                font: elapsedLabel.font
                text: "00:00"
            }

            Label {
                id: elapsedLabel
                objectName: "elapsed"
                // As wide as two-digit minutes, so that the slider does not move as time passes.
                Layout.preferredWidth: Math.max(implicitWidth, timeWidth.advanceWidth)
                horizontalAlignment: Text.AlignRight
                text: barState.elapsedText
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Slider {
                id: slider
                objectName: "slider"

                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.minimumWidth: 48
                // Qt 6.4's accessibility reads a slider's range from these names, not from/to.
                readonly property real minimumValue: from
                readonly property real maximumValue: to

                from: 0
                to: barState.sliderTo
                enabled: barState.sliderEnabled
                value: barState.sliderValue
                // The range and the value change together; a value applied before its range
                // was clamped to the old one, so it is applied again.
                onToChanged: value = Qt.binding(() => barState.sliderValue)
                // Keys move the slider without a press: their step is applied at once.
                onMoved: {
                    barState.drag(value)
                    if (!pressed)
                        barState.release()
                }
                onPressedChanged: if (!pressed) barState.release()
                Accessible.name: qsTr("Position im Titel")
                Accessible.description: barState.spokenValue(value)

                FocusRing {}
            }

            Label {
                objectName: "length"
                // As wide as two-digit minutes, so that the slider does not move as time passes.
                Layout.preferredWidth: Math.max(implicitWidth, timeWidth.advanceWidth)
                horizontalAlignment: Text.AlignLeft
                text: barState.lengthText
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
