import QtQuick

// A line icon of the reader: a chevron pointing left or right, or the back arrow.
Canvas {
    id: icon

    // "previous", "next" or "back"
    property string kind: "next"
    property color color: "white"

    implicitWidth: 24
    implicitHeight: 24
    onColorChanged: requestPaint()
    onKindChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = icon.color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        const w = width, h = height
        ctx.beginPath()
        if (kind === "back") {
            ctx.moveTo(w * 0.8, h * 0.5)
            ctx.lineTo(w * 0.2, h * 0.5)
            ctx.moveTo(w * 0.45, h * 0.25)
            ctx.lineTo(w * 0.2, h * 0.5)
            ctx.lineTo(w * 0.45, h * 0.75)
        } else if (kind === "previous") {
            ctx.moveTo(w * 0.6, h * 0.25)
            ctx.lineTo(w * 0.35, h * 0.5)
            ctx.lineTo(w * 0.6, h * 0.75)
        } else {
            ctx.moveTo(w * 0.4, h * 0.25)
            ctx.lineTo(w * 0.65, h * 0.5)
            ctx.lineTo(w * 0.4, h * 0.75)
        }
        ctx.stroke()
    }
}
