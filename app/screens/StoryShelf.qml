import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The youth section's page, one per folder level: folders in the order they appear, the
// stories with a book as picture cards side by side, the others as plain cards below them.
Window {
    id: page

    objectName: "story-shelf"
    property CatalogController controller
    // The youth category shown, and its name; undefined on the top level.
    property var categoryId
    property string categoryName

    StoryShelfState {
        id: shelf
        controller: page.controller
        categoryId: page.categoryId
        categoryName: page.categoryName
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 0

        HomeLink {
            visible: page.categoryId === undefined
        }
        TextButton {
            objectName: "back"
            visible: page.categoryId !== undefined
            text: "Zurück"
            glyph: "←"
            onClicked: page.StackView.view.pop()
        }
        Item { Layout.preferredHeight: 16 }
        Heading {
            objectName: "shelf-heading"
            Layout.fillWidth: true
            text: shelf.heading
            compact: false
        }
        Item { Layout.preferredHeight: 28 }

        Column {
            Layout.fillWidth: true
            spacing: 10
            visible: shelf.folders.count > 0

            Repeater {
                model: shelf.folders
                delegate: FolderTile {
                    width: parent.width
                    onClicked: page.StackView.view.push(Qt.resolvedUrl("StoryShelf.qml"), { // qmllint disable unqualified
                        controller: page.controller,
                        categoryId: categoryId,
                        categoryName: name
                    })
                }
            }
        }
        Item {
            Layout.preferredHeight: 18
            visible: shelf.showFolderGap
        }

        Flow {
            id: cards
            objectName: "shelf"
            Layout.fillWidth: true
            spacing: layout.gap
            visible: shelf.shelfStories.count > 0

            // The height each card needs, in order; the cards of a row take the tallest.
            readonly property var cardHeights: {
                const heights = []
                for (let i = 0; i < cardRepeater.count; ++i) {
                    const card = cardRepeater.itemAt(i)
                    heights.push(card ? card.implicitHeight : 0)
                }
                return heights
            }

            ShelfLayout {
                id: layout
                availableWidth: cards.width
                textScale: TextScale.factor
            }

            Repeater {
                id: cardRepeater
                model: shelf.shelfStories
                delegate: StoryCard {
                    required property int index

                    width: layout.cardWidth // qmllint disable unqualified
                    height: layout.rowHeight(cards.cardHeights, index) // qmllint disable unqualified
                    backLabel: shelf.heading // qmllint disable unqualified
                    pageStack: page.StackView.view // qmllint disable unqualified
                }
            }
        }
        Item {
            Layout.preferredHeight: 28
            visible: shelf.shelfStories.count > 0 && shelf.otherStories.count > 0
        }
        CatalogPosts {
            Layout.fillWidth: true
            visible: shelf.otherStories.count > 0
            model: shelf.otherStories
            pageStack: page.StackView.view
        }

        MutedText {
            Layout.fillWidth: true
            visible: shelf.showEmptyText
            text: "Hier erscheinen neue Jugend-Geschichten."
        }
    }
}
