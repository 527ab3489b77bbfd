import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Books
import Quillfen.Toolkit
import Quillfen.Screens

// "Weiter lesen und hören": up to four cards of the books and audio files used last. A card
// opens the reader at its position or the album page playing from there; its close button
// and the Delete key take it out of the row. Absent while there is no card.
Column {
    id: row

    objectName: "continue-row"
    property CatalogController controller
    readonly property alias count: cards.count
    // The page stack the cards push onto; the nearest one unless the page names another.
    property var pageStack: null

    visible: cards.count > 0
    spacing: 10

    ContinueRowModel {
        id: cards
        catalog: row.controller
        listening: QuillfenAppState.listening
        playback: QuillfenAppState.playback
        readingFolder: QuillfenAppState.readingFolder
        removalsFile: QuillfenAppState.continueRemovalsFile
    }

    // The positions change on disk while the menu is covered; it reads them again when shown.
    onVisibleChanged: if (visible) cards.reload()

    Component {
        id: readerPage
        BookReader { }
    }
    Component {
        id: albumPage
        AlbumPlayer { }
    }
    StoryBook {
        id: book
        bookCache: QuillfenAppState.bookCache
        readingProgress: QuillfenAppState.readingProgress
    }

    function open(index, kind, story) {
        const stack = row.pageStack || PageStacks.nearest(row)
        if (!stack)
            return
        if (kind === "book") {
            book.story = story
            stack.push(readerPage, { book: book })
        } else {
            const page = stack.push(albumPage, { story: story })
            cards.play(index, page, Qt.resolvedUrl("../Audio/AlbumPlayer.qml"))
        }
    }

    Text {
        objectName: "continue-heading"
        text: cards.heading
        textFormat: Text.PlainText
        color: Theme.onSurface
        font.pixelSize: 18 * TextScale.factor
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    Flow {
        width: row.width
        spacing: 12

        Repeater {
            model: cards

            delegate: ItemDelegate {
                id: card

                required property int index
                required property string kind
                required property string title
                required property string detail
                required property string progress
                required property url cover
                required property var story
                required property string accessibleName
                required property string removeName

                objectName: "continue-card-" + index
                width: Math.min(280, row.width) // qmllint disable unqualified
                height: 96
                padding: 10
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: card.accessibleName

                background: Rectangle {
                    radius: 12
                    color: card.down ? Theme.focus : card.hovered ? Theme.hover : Theme.surface
                    border.width: card.visualFocus ? 2 : 1
                    border.color: card.visualFocus ? Theme.focus : Theme.outline
                }

                contentItem: RowLayout {
                    spacing: 12

                    CoverPicture {
                        Layout.preferredWidth: 72
                        Layout.preferredHeight: 72
                        source: card.cover
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

                        Label {
                            Layout.fillWidth: true
                            text: card.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 15 * TextScale.factor
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: card.detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.mutedText
                            font.pixelSize: 13 * TextScale.factor
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: card.progress
                            textFormat: Text.PlainText
                            color: Theme.mutedText
                            font.pixelSize: 13 * TextScale.factor
                        }
                    }
                    ToolButton {
                        objectName: "continue-remove-" + card.index
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: 32
                        Layout.preferredHeight: 32
                        text: "×"
                        font.pixelSize: 18
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: card.removeName
                        onClicked: cards.remove(card.index) // qmllint disable unqualified
                    }
                }

                onClicked: row.open(card.index, card.kind, card.story) // qmllint disable unqualified
                Keys.onDeletePressed: cards.remove(card.index) // qmllint disable unqualified
            }
        }
    }

    Item {
        width: 1
        height: 12
    }
}
