import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.App
import Quillfen.Toolkit
import Quillfen.Screens

// The section tiles as plain placeholders until the section tiles take this file's place:
// one tile per section, opening the section's route above the page the tile is on.
GridLayout {
    id: grid

    property CatalogController controller

    columns: width >= 520 ? 2 : 1
    columnSpacing: 16
    rowSpacing: 16

    Repeater {
        model: LibrarySections.all

        delegate: AbstractButton {
            id: tile

            required property var modelData

            objectName: "tile-" + modelData.name
            Layout.fillWidth: true
            implicitHeight: 132
            text: modelData.name
            Accessible.name: modelData.name
            onClicked: SectionRoutes.open(PageStacks.nearest(grid), grid.controller, modelData.section)
            Keys.onReturnPressed: tile.clicked()
            Keys.onEnterPressed: tile.clicked()

            background: Rectangle {
                radius: 12
                color: tile.hovered ? Qt.tint(Theme.surface, Theme.hover) : Theme.surface
                border.width: 1
                border.color: Theme.outline
            }
            contentItem: Item {
                NetworkPicture {
                    id: picture
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.margins: 12
                    width: height * 4 / 3
                    radius: 8
                    source: tile.modelData.imageUrl
                    description: tile.modelData.name
                }
                Heading {
                    anchors.left: picture.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    compact: true
                    text: tile.modelData.name
                }
            }

            FocusRing {
                radius: 14
            }
        }
    }
}
