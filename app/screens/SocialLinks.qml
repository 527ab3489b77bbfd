import QtQuick
import QtQuick.Controls
import Quillfen.App
import Quillfen.Toolkit
import Quillfen.Screens

// The label's social-media pages as picture tiles, in a row or a column; a tap opens the page
// in the browser, and a refusal is told while the tile is still there.
Flow {
    id: links

    property bool horizontal: true

    flow: links.horizontal ? Flow.LeftToRight : Flow.TopToBottom
    spacing: 12

    Repeater {
        model: SocialLinkTable.rows

        delegate: ItemDelegate {
            id: tile

            required property var modelData

            objectName: tile.modelData.name
            width: 188
            padding: 0
            hoverEnabled: true
            ToolTip.visible: tile.hovered
            ToolTip.delay: 500
            ToolTip.text: tile.modelData.name + " im Browser öffnen"
            Accessible.role: Accessible.Link
            Accessible.name: "QUILLFEN auf " + tile.modelData.name

            background: Rectangle {
                radius: 9
                color: Theme.surface
                border.width: 1
                border.color: tile.hovered ? Theme.primary : Theme.outline
            }

            contentItem: Item {
                implicitHeight: band.height

                Item {
                    id: band
                    width: parent.width
                    height: width / 1.73

                    Image {
                        id: picture
                        anchors.fill: parent
                        anchors.margins: 1
                        source: tile.modelData.imageUrl
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    CornerMask {
                        anchors.fill: picture
                        color: Theme.surface
                        topRadius: 8
                        bottomRadius: 8
                    }
                }
            }

            ExternalLink {
                id: link
                onFailed: QuillfenAppState.messages.show(tile, tile.modelData.name + " konnte nicht geöffnet werden.")
            }

            onClicked: link.open(tile.modelData.url)

            FocusRing {
                radius: 11
            }
        }
    }
}
