import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The youth section's page, one per folder level: folders in the order they appear, the
// stories with a book as picture cards side by side, the others as plain cards below them.
// The plain cards are the page's list; what stands above them is its header.
CatalogPosts {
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

    model: shelf.otherStories
    pageStack: page.StackView.view

    // The header reads the page's ids, which qmllint 6.4 does not follow into a component.
    // qmllint disable unqualified
    header: ColumnLayout {
        id: shelfColumn
        x: page.columnX
        width: page.columnWidth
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
            id: folderColumn
            Layout.fillWidth: true
            spacing: 10
            visible: shelf.folders.count > 0

            Repeater {
                model: shelf.folders
                delegate: FolderTile {
                    // Not parent.width: a delegate being taken down has no parent any more.
                    width: folderColumn.width
                    onClicked: page.StackView.view.push(Qt.resolvedUrl("StoryShelf.qml"), {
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

        ShelfLayout {
            id: layout
            availableWidth: shelfColumn.width
            textScale: TextScale.factor
        }

        // The picture cards in rows; each row is as tall as its tallest card, and the cards
        // of a row stretch to it.
        Item {
            objectName: "shelf"
            Layout.fillWidth: true
            implicitHeight: cards.implicitHeight
            visible: shelf.shelfStories.count > 0

            GridLayout {
                id: cards
                width: parent.width
                columns: layout.columns
                columnSpacing: layout.gap
                rowSpacing: layout.gap

                Repeater {
                    model: shelf.shelfStories
                    delegate: StoryCard {
                        Layout.preferredWidth: layout.cardWidth
                        Layout.minimumWidth: 0
                        Layout.fillHeight: true
                        Layout.alignment: Qt.AlignLeft | Qt.AlignTop
                        backLabel: shelf.heading
                        pageStack: page.StackView.view
                    }
                }
            }
        }
        MutedText {
            Layout.fillWidth: true
            visible: shelf.showEmptyText
            text: "Hier erscheinen neue Jugend-Geschichten."
        }
        Item {
            Layout.preferredHeight: shelf.shelfStories.count > 0 && shelf.otherStories.count > 0 ? 28 : 0
        }
    }
    // qmllint enable unqualified
}
