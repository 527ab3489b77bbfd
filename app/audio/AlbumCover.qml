import QtQuick
import Quillfen.Toolkit

// A story's cover: the network picture scaled to fit wholly inside, or a 16:9 area with the
// album symbol when there is none or it cannot be loaded. The corners are slightly rounded.
Item {
    id: root

    property url image
    property string description
    // The colour behind the cover, which its rounded corners take.
    property color backdrop: Theme.pageBackground

    readonly property bool showsPicture: picture.status === Image.Ready

    implicitWidth: 320
    implicitHeight: showsPicture && picture.implicitWidth > 0
                    ? width * picture.implicitHeight / picture.implicitWidth
                    : width * 9 / 16
    Accessible.role: Accessible.Graphic
    Accessible.name: root.description

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        visible: !root.showsPicture
    }

    Image {
        id: picture
        anchors.fill: parent
        source: root.width > 0 && root.height > 0 ? root.image : ""
        // Decoded at the size shown, in steps (see NetworkPicture).
        sourceSize.width: Math.ceil(root.width / 64) * 64
        sourceSize.height: Math.ceil(root.height / 64) * 64
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: root.showsPicture
    }

    AlbumSymbol {
        anchors.centerIn: parent
        size: Math.min(root.width, root.height) * 0.3
        visible: !root.showsPicture
    }

    // Rounds the corners in the colour behind the cover.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -border.width
        radius: Math.min(8, root.width / 12) + border.width
        color: "transparent"
        border.width: 8
        border.color: root.backdrop
    }
}
