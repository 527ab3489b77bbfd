import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

// A circular progress indicator: it spins while the amount is unknown and fills as a ring
// once a fraction is known.
Item {
    id: ring

    property bool indeterminate: true
    // 0 to 1; shown when not indeterminate.
    property real value: 0
    property color color: Theme.primary

    implicitWidth: 48
    implicitHeight: 48

    Accessible.role: Accessible.ProgressBar

    BusyIndicator {
        id: spinner
        objectName: "spinner"
        anchors.fill: parent
        running: ring.indeterminate
        visible: ring.indeterminate
    }

    Canvas {
        id: arc
        objectName: "fraction"
        anchors.fill: parent
        visible: !ring.indeterminate

        Connections {
            target: ring
            function onValueChanged() { arc.requestPaint() }
            function onColorChanged() { arc.requestPaint() }
        }

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const radius = Math.min(width, height) / 2 - 3
            ctx.lineWidth = 4
            ctx.strokeStyle = Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.25)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, radius, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = ring.color
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, radius, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * ring.value)
            ctx.stroke()
        }
    }
}
