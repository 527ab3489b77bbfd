import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// One book story: title, "Buch lesen", the story's audio player when it has audio, its
// picture and its summary. Observes nothing: it shows the story it was given.
Window {
    id: page

    objectName: "story-page"
    // A Story value.
    property var story
    // The heading of the shelf the page was opened from.
    property string backLabel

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
        Button {
            id: read
            objectName: "readBook"
            text: "Buch lesen"
            icon.source: "icons/book.svg"
            icon.color: Theme.onPrimary
            font.pixelSize: 15 * TextScale.factor
            font.weight: Font.DemiBold
            leftPadding: 20
            rightPadding: 24
            Material.foreground: Theme.onPrimary
            Accessible.name: text

            // Drawn here rather than by the style, whose raised look needs a shader effect.
            background: Rectangle {
                implicitWidth: 64
                implicitHeight: 44
                radius: 22
                color: read.down ? Qt.darker(Theme.primary, 1.15) : read.hovered ? Qt.lighter(Theme.primary, 1.08)
                                                                                 : Theme.primary
            }
            onClicked: {
                if (ScreenSlots.bookReader)
                    page.StackView.view.push(ScreenSlots.bookReader, { book: book })
            }

            FocusRing {
                radius: 24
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
            active: page.story.hasAudio && ScreenSlots.storyAudio !== null
            visible: active
            sourceComponent: ScreenSlots.storyAudio
            onLoaded: {
                item.files = Qt.binding(() => page.story.audioFiles)
                item.albumTitle = Qt.binding(() => page.story.title)
                item.cover = Qt.binding(() => page.story.imageUrl)
                item.coverAsset = Qt.binding(() => page.story.coverAsset)
                item.albumPage = Qt.resolvedUrl("StoryPage.qml")
                item.albumPageProperties = Qt.binding(() => ({ story: page.story, backLabel: page.backLabel }))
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
