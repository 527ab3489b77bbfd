import QtQuick
import Quillfen.Toolkit

// A picture from the network (or any image URL) that keeps its own size while it loads and
// shows `fallback` when it fails; a box in `placeholderColor` stands in until either is there.
Item {
    id: picture

    property url source
    property url fallback
    property int fillMode: Image.PreserveAspectCrop
    property string description
    property real radius: 0
    // What stands in while nothing is loaded.
    property color placeholderColor: Theme.selectedBackground
    // Whether the fallback is on show in place of the source.
    readonly property bool failed: picture._useFallback
    readonly property alias status: image.status

    property bool _useFallback: false

    clip: true
    onSourceChanged: picture._useFallback = false

    Accessible.role: Accessible.Graphic
    Accessible.name: picture.description

    Rectangle {
        anchors.fill: parent
        color: picture.placeholderColor
        radius: picture.radius
        visible: image.status !== Image.Ready
    }

    Image {
        id: image
        anchors.fill: parent
        asynchronous: true
        // Decoded at the size shown (in steps, so that resizing the window does not decode
        // it again at every pixel).
        sourceSize.width: Math.ceil(picture.width / 64) * 64
        sourceSize.height: Math.ceil(picture.height / 64) * 64
        fillMode: picture.fillMode
        // Only once the box has its size, so that the picture is not decoded at full size first.
        source: picture.width <= 0 || picture.height <= 0 ? "" : picture._useFallback ? picture.fallback : picture.source
        onStatusChanged: {
            if (image.status === Image.Error && !picture._useFallback && String(picture.fallback) !== "")
                picture._useFallback = true
        }
    }
}
