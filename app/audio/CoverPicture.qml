import QtQuick
import Quillfen.Toolkit

// A square cover cropped to fill: the picture at `source` (network or asset), or the album
// symbol when there is none or it cannot be loaded.
Item {
    id: root

    property url source

    readonly property bool showsPicture: picture.status === Image.Ready && !picture.failed

    NetworkPicture {
        id: picture
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectCrop
        visible: String(root.source) !== ""
    }

    // Rounds the corners over the picture in the bar's own colour.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -border.width
        radius: 6 + border.width
        color: "transparent"
        border.width: 6
        border.color: Theme.surface
    }

    AlbumSymbol {
        anchors.centerIn: parent
        size: Math.min(root.width, root.height) * 0.55
        visible: !root.showsPicture
    }
}
