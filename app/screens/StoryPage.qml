import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Books
import Quillfen.Toolkit
import Quillfen.Screens

// One book story: title, "Buch lesen", the story's audio player when it has audio, its
// picture and its summary. Observes nothing but its book's copy on this PC: it shows the story
// it was given.
Window {
    id: page

    objectName: "story-page"
    // A Story value.
    property var story
    // The heading of the shelf the page was opened from.
    property string backLabel

    // The reader, pushed above this page and gone before it.
    Component {
        id: readerPage
        BookReader { settings: QuillfenAppState.readingSettings }
    }

    StoryBook {
        id: book
        story: page.story
        bookCache: QuillfenAppState.bookCache
        readingProgress: QuillfenAppState.readingProgress
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 0

        TextButton {
            objectName: "back"
            text: page.backLabel
            glyph: "←"
            onClicked: page.StackView.view.pop()
        }
        Item { Layout.preferredHeight: 18 }
        Heading {
            Layout.fillWidth: true
            text: page.story.title
            compact: false
        }
        Item { Layout.preferredHeight: 14 }
        FilledButton {
            objectName: "readBook"
            text: "Buch lesen"
            icon.source: "icons/book.svg"
            font.pixelSize: 15 * TextScale.factor
            font.weight: Font.DemiBold
            onClicked: page.StackView.view.push(readerPage, { book: book })
        }

        // The book on this PC: kept for reading offline, or on its way.
        Item {
            Layout.preferredHeight: 10
            visible: offline.visible
        }
        Flow {
            id: offline
            objectName: "book-on-this-pc"
            Layout.fillWidth: true
            spacing: 14
            visible: book.copyText !== ""

            Label {
                objectName: "on-this-pc"
                height: removeBook.height
                verticalAlignment: Text.AlignVCenter
                text: book.copyText
                textFormat: Text.PlainText
                color: Theme.mutedText
                font.pixelSize: 15 * TextScale.factor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ProgressBar {
                objectName: "download-progress"
                width: 160
                height: 40
                visible: book.downloading
                from: 0
                to: 1
                value: Math.max(0, book.downloadFraction)
                indeterminate: book.downloadFraction < 0
                Accessible.name: "Download des Buchs"
            }
            TextButton {
                id: removeBook
                objectName: "remove-book"
                visible: book.removable
                text: "Vom PC entfernen"
                onClicked: book.removeCopy()
            }
        }

        Item {
            Layout.preferredHeight: 16
            visible: audio.active
        }
        Loader {
            id: audio
            objectName: "audioSlot"
            Layout.fillWidth: true
            Layout.maximumWidth: 660
            active: page.story.hasAudio
            visible: active
            sourceComponent: CatalogAudioPlayer {
                objectName: "storyAudio"
                files: page.story.audioFiles // qmllint disable unqualified
                albumTitle: page.story.title // qmllint disable unqualified
                cover: page.story.imageUrl // qmllint disable unqualified
                coverAsset: page.story.coverAsset // qmllint disable unqualified
                // Plain data only: the page is built anew from its story.
                albumPage: Qt.resolvedUrl("StoryPage.qml")
                albumPageProperties: ({ story: page.story, backLabel: page.backLabel }) // qmllint disable unqualified
            }
        }

        Item { Layout.preferredHeight: 22 }
        StoryImage {
            Layout.fillWidth: true
            Layout.maximumWidth: 780
            Layout.preferredHeight: width * 9 / 16
            story: page.story
        }
        Item { Layout.preferredHeight: 22 }
        MutedText {
            objectName: "summary"
            Layout.fillWidth: true
            Layout.maximumWidth: 660
            size: 17
            text: page.story.summary
        }
    }
}
