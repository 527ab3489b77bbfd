import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The story cards of a list: one card per story, stretched to the full width. A story with
// audio opens its album page; one without opens its article in the browser, and a refusal is
// told while the list is still there. A post that links an EPUB offers "Leseprobe lesen"
// besides, which opens that book in the reader.
Column {
    id: posts

    property CatalogPostsModel model
    // Where album pages are pushed; the nearest page stack unless given.
    property T.StackView pageStack: null

    spacing: 10

    // The reading sample on show in the reader; the list outlives the reader it pushes.
    StoryBook {
        id: sample
        bookCache: QuillfenAppState.bookCache
        readingProgress: QuillfenAppState.readingProgress
    }

    ExternalLink {
        id: link
        onFailed: QuillfenAppState.messages.show(posts, "Die Seite konnte nicht geöffnet werden.")
    }

    Repeater {
        model: posts.model

        delegate: ItemDelegate {
            id: card

            required property string slug
            required property string title
            required property string summary
            required property bool hasImage
            required property url image
            required property string coverDescription
            required property bool hasAudio
            required property url article
            required property var story
            required property bool hasReadingSample
            required property var readingSample

            objectName: "post-" + card.slug
            // Reached with Tab, as every control of the app.
            focusPolicy: Qt.StrongFocus
            width: posts.width // qmllint disable unqualified
            padding: 14
            verticalPadding: 14
            leftPadding: 16
            rightPadding: 16
            Accessible.name: card.title
            Accessible.description: card.summary

            background: Rectangle {
                radius: 9
                color: card.down ? Theme.focus : card.hovered ? Theme.hover : Theme.surface
                border.width: 1
                border.color: Theme.outline
            }

            contentItem: RowLayout {
                spacing: 16

                Loader {
                    objectName: "cover"
                    active: card.hasImage
                    visible: card.hasImage
                    Layout.preferredWidth: 72
                    Layout.alignment: Qt.AlignVCenter
                    sourceComponent: ScreenSlots.albumCover
                    onLoaded: {
                        item.width = Qt.binding(() => 72)
                        item.image = Qt.binding(() => card.image)
                        item.description = Qt.binding(() => card.coverDescription)
                    }
                }
                // A positioner, not a layout: a layout of wrapped texts may keep the heights of
                // an earlier, narrower pass, and the button would then lie outside the card.
                Column {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 4

                    Label {
                        width: parent.width
                        text: card.title
                        color: Theme.onSurface
                        font.pixelSize: 17 * TextScale.factor
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    MutedText {
                        width: parent.width
                        visible: card.summary !== ""
                        text: card.summary
                        size: 14
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                    Item {
                        width: 1
                        height: 2
                        visible: card.hasReadingSample
                    }
                    OutlinedButton {
                        objectName: "readSample-" + card.slug
                        visible: card.hasReadingSample
                        leftPadding: 16
                        rightPadding: 16
                        text: "Leseprobe lesen"
                        font.pixelSize: 14 * TextScale.factor
                        Accessible.description: card.title
                        onClicked: {
                            const stack = posts.pageStack || PageStacks.nearest(posts)
                            if (ScreenSlots.bookReader && stack) {
                                sample.story = card.readingSample
                                stack.push(ScreenSlots.bookReader, { book: sample })
                            }
                        }
                    }
                }
                Image {
                    objectName: card.hasAudio ? "play-symbol" : "external-symbol"
                    Layout.alignment: Qt.AlignVCenter
                    source: card.hasAudio ? "icons/play_circle.svg" : "icons/open_external.svg"
                    sourceSize.width: 26
                    sourceSize.height: 26
                    Accessible.ignored: true
                }
            }

            onClicked: {
                if (card.hasAudio) {
                    const stack = posts.pageStack || PageStacks.nearest(posts)
                    if (ScreenSlots.albumPlayer && stack)
                        stack.push(ScreenSlots.albumPlayer, { story: card.story })
                } else {
                    link.open(card.article)
                }
            }

            Keys.onReturnPressed: card.clicked()
            Keys.onEnterPressed: card.clicked()

            FocusRing {
                radius: 11
            }
        }
    }
}
