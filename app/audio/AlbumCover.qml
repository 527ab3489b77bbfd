import QtQuick
import QtQuick.Controls.Material
import Quillfen.Audio

// A story's cover: the network picture fitted wholly inside, or a 16:9 area with the album
// symbol when there is none or it cannot be loaded.
Item {
    id: root

    property url image
    property string description

    readonly property bool showsPicture: cover.showsPicture
    readonly property real placeholderHeight: width * 9 / 16

    implicitWidth: 320
    implicitHeight: showsPicture && cover.pictureSize.width > 0
                    ? width * cover.pictureSize.height / cover.pictureSize.width
                    : placeholderHeight
    Accessible.role: Accessible.Graphic
    Accessible.name: description

    CoverPicture {
        id: cover

        anchors.fill: parent
        cover: root.image
        crop: false
        color: showsPicture ? "transparent" : Material.dialogColor
        symbolSize: Math.min(width, height) * 0.3
    }
}
