import QtQuick
import QtQuick.Controls
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The four section tiles of the main menu, two columns from 580 px; a tile opens its
// section on top of the page it is on.
Flow {
    id: grid

    property CatalogController controller
    readonly property alias columns: layout.columns

    spacing: layout.gap

    CategoryGridLayout {
        id: layout
        availableWidth: grid.width
    }

    Repeater {
        model: LibrarySections.all

        delegate: AbstractButton {
            id: tile

            required property var modelData

            objectName: "tile-" + tile.modelData.name
            width: layout.tileWidth // qmllint disable unqualified
            padding: 0
            Accessible.name: tile.modelData.name

            readonly property color fill: tile.down ? Theme.focus : tile.hovered ? Theme.hover : Theme.surface

            background: Rectangle {
                radius: 9
                color: tile.fill
                border.width: 1
                border.color: Theme.outline
            }

            contentItem: Column {
                Item {
                    width: parent.width
                    height: width / 2.65

                    Image {
                        anchors.fill: parent
                        anchors.margins: 1
                        anchors.bottomMargin: 0
                        source: tile.modelData.imageUrl
                        // Decoded once at the widest tile's size (started before the menu
                        // is built), and in the first frame.
                        sourceSize: layout.pictureSize // qmllint disable unqualified
                        fillMode: Image.PreserveAspectCrop

                        CornerMask {
                            anchors.fill: parent
                            color: tile.fill
                            topRadius: 8
                        }
                    }
                }
                Heading {
                    width: parent.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 12
                    bottomPadding: 14
                    text: tile.modelData.name
                    compact: true
                }
            }

            onClicked: SectionRoutes.open(PageStacks.nearest(grid), grid.controller, tile.modelData.section) // qmllint disable unqualified

            Keys.onReturnPressed: tile.clicked()
            Keys.onEnterPressed: tile.clicked()

            FocusRing {
                radius: 11
            }
        }
    }
}
