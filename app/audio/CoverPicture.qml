import QtQuick
import QtQuick.Controls.Material

// A cover: the network picture, else the asset picture, else the album symbol, which also
// stands in when a picture cannot be loaded.
Rectangle {
    id: root

    property url cover
    property url asset
    // Fills the area and crops when true; otherwise fits wholly inside it.
    property bool crop: true
    property real symbolSize: Math.min(width, height) * 0.5
    readonly property bool showsPicture: picture.status === Image.Ready
    readonly property size pictureSize: Qt.size(picture.implicitWidth, picture.implicitHeight)

    radius: 6
    clip: true
    color: Material.dialogColor

    Image {
        id: picture
        anchors.fill: parent
        source: root.cover.toString() !== "" ? root.cover : root.asset
        fillMode: root.crop ? Image.PreserveAspectCrop : Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
    }

    Image {
        anchors.centerIn: parent
        visible: !root.showsPicture
        source: "icons/album.svg"
        sourceSize.width: root.symbolSize
        sourceSize.height: root.symbolSize
        opacity: 0.7
    }
}
