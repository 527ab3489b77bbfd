import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Books
import Quillfen.Toolkit
import Quillfen.Screens

// The story cards of a list as a scrolling page: what the page shows above the cards is the
// list's `header` (and below them its `footer`), then one card per story, stretched to the
// column's width. Cards are made as they come into view and reused. A story with audio opens
// its album page; one without opens its article in the browser, and a refusal is told while
// the list is still there. A post that links an EPUB offers "Leseprobe lesen" besides, which
// opens that book in the reader. The column is centred, up to 1160 wide, 24 clear of the sides, 34
// of the top and 32 of the bottom, as on the other pages.
ListView {
    id: posts

    // Where album pages are pushed; the nearest page stack unless given.
    property T.StackView pageStack: null
    readonly property real columnWidth: Math.max(0, Math.min(1160, width - 48))
    readonly property real columnX: (width - columnWidth) / 2

    clip: true
    spacing: 10
    topMargin: 34
    bottomMargin: 32
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    // The cards take the keyboard themselves; the list follows the focused one.
    keyNavigationEnabled: false
    currentIndex: -1

    // Shown whenever there is something to scroll, not only while scrolling.
    ScrollBar.vertical: ScrollBar {
        objectName: "page-scroll-bar"
        policy: ScrollBar.AlwaysOn
        visible: posts.contentHeight > posts.height
    }

    // The album page of a story with audio, built from the story alone.
    Component {
        id: albumPage
        AlbumPlayer { }
    }

    // The reader, pushed above the list's page and gone before it.
    Component {
        id: readerPage
        BookReader { settings: QuillfenAppState.readingSettings }
    }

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

    delegate: ItemDelegate {
        id: card

        required property int index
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
        // Reached with Tab, as every control of the app; the list scrolls to the card that
        // the keyboard reached, so that the next one is made in time for the next Tab.
        focusPolicy: Qt.StrongFocus
        onActiveFocusChanged: if (card.activeFocus) posts.positionViewAtIndex(card.index, ListView.Contain) // qmllint disable unqualified
        x: posts.columnX // qmllint disable unqualified
        width: posts.columnWidth // qmllint disable unqualified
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

            AlbumCover {
                objectName: "cover"
                visible: card.hasImage
                Layout.preferredWidth: 72
                Layout.alignment: Qt.AlignVCenter
                backdrop: Theme.surface
                image: card.image
                description: card.coverDescription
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
                    textFormat: Text.PlainText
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
                        const stack = posts.pageStack || PageStacks.nearest(posts) // qmllint disable unqualified
                        if (stack) {
                            sample.story = card.readingSample // qmllint disable unqualified
                            stack.push(readerPage, { book: sample }) // qmllint disable unqualified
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
                if (stack)
                    stack.push(albumPage, { story: card.story })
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
