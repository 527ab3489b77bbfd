import QtQuick
import QtQuick.Controls
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The label's social-media pages as picture tiles, in a row or a column; a tap opens the page
// in the browser, and a refusal is told while the tile is still there.
Item {
    id: links

    property bool horizontal: true

    implicitWidth: tiles.width
    implicitHeight: tiles.height

    // A column is a flow one tile wide.
    Flow {
        id: tiles

        width: links.horizontal ? links.width : 188
        spacing: 12

        Repeater {
            model: SocialLinkTable.rows

            // A link for assistive technology, which a control would not be.
            delegate: Item {
                id: tile

                required property var modelData

                function activate() {
                    link.open(tile.modelData.url)
                }

                objectName: tile.modelData.name
                width: 188
                height: width / 1.73
                activeFocusOnTab: true
                ToolTip.visible: pointer.containsMouse || tile.activeFocus
                ToolTip.delay: 500
                ToolTip.text: tile.modelData.name + " im Browser öffnen"
                Accessible.role: Accessible.Link
                Accessible.name: "QUILLFEN auf " + tile.modelData.name
                Accessible.focusable: true
                Accessible.onPressAction: tile.activate()
                Keys.onSpacePressed: tile.activate()
                Keys.onReturnPressed: tile.activate()
                Keys.onEnterPressed: tile.activate()

                Rectangle {
                    anchors.fill: parent
                    radius: 9
                    color: Theme.surface
                    border.width: 1
                    border.color: pointer.containsMouse ? Theme.primary : Theme.outline
                }
                Image {
                    id: picture
                    anchors.fill: parent
                    anchors.margins: 1
                    source: tile.modelData.imageUrl
                    // At the tile's size, and in the first frame.
                    sourceSize: SocialLinkTable.pictureSize
                    fillMode: Image.PreserveAspectCrop
                    Accessible.ignored: true
                }
                CornerMask {
                    anchors.fill: picture
                    color: Theme.surface
                    topRadius: 8
                    bottomRadius: 8
                }
                MouseArea {
                    id: pointer
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tile.activate()
                }

                ExternalLink {
                    id: link
                    onFailed: QuillfenAppState.messages.show(tile, tile.modelData.name + " konnte nicht geöffnet werden.")
                }

                FocusRing {
                    control: tile
                    anchors.fill: tile
                    radius: 11
                }
            }
        }
    }
}
