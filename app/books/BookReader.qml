import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Books
import Quillfen.Legal
import Quillfen.Toolkit

// The screen on which a book is read, pushed by the story page's "Buch lesen":
//
//     BookReader {
//         title: story.title                  // shown in the title bar
//         loader: BookOpener { key: story.slug; address: story.epub; cache: QuillfenAppState.bookCache }
//         startChapter: story.startChapter    // opened when no reading position is saved
//         progress: ReadingProgressStore { key: story.slug; stores: QuillfenAppState.readingProgress }
//     }
//
// or, as the story page and the reading samples push it, `stack.push(readerPage, { book: storyBook })`.
//
// It opens the book after its first frame, shows one chapter at a time and saves the reading
// position whenever a scroll ends, the chapter changes or the screen closes.
Page {
    id: page
    objectName: "bookReader"

    // What the story page hands over instead of the four below (a StoryBook):
    // `title`, `slug`, `startChapter`, `story` (with its `epub` address), `bookCache` and
    // `readingProgress` (the app-wide stores).
    property var book: null

    title: book ? book.title : ""
    property BookOpener loader: book ? bookOpener : null
    property string startChapter: book ? book.startChapter : "ch1"
    property ReadingProgressStore progress: book ? bookProgress : null
    readonly property BookReaderState readerState: readerState

    // The paragraph column: the whole width up to this, centred.
    readonly property int columnWidth: 700
    readonly property int sideMargin: 20
    // Between two paragraphs of the list.
    readonly property int paragraphSpacing: 16

    // Closes the page: pops it from its stack view.
    function close() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }

    BookOpener {
        id: bookOpener
        key: page.book ? page.book.slug : ""
        address: page.book ? page.book.story.epub : ""
        cache: page.book ? page.book.bookCache : null
    }
    ReadingProgressStore {
        id: bookProgress
        key: page.book ? page.book.slug : ""
        stores: page.book ? page.book.readingProgress : null
    }

    BookReaderState {
        id: readerState
        loader: page.loader
        startChapter: page.startChapter
        progress: page.progress
    }

    // The book opens at once; the loading view's first frame counts as shown one frame late,
    // as the next frame after the page was made may be one the render thread drew before it.
    Component.onCompleted: {
        readerState.open()
        NextFrame.after(page, () => NextFrame.after(page, () => readerState.screenShown()))
    }
    StackView.onRemoved: readerState.close()
    Component.onDestruction: readerState.close()

    background: Rectangle {
        color: Theme.pageBackground
    }

    header: PageHeader {
        title: page.title
        backLabel: "Zurück"
        onBackClicked: page.close()

        AppLegalMenu { }
    }

    // Failure view.
    ColumnLayout {
        objectName: "failureView"
        visible: readerState.failureShown
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 20

        Label {
            Layout.fillWidth: true
            text: readerState.failureText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 17
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        FilledButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: readerState.retryText
            onClicked: readerState.retry()
        }
    }

    // Loading view.
    ColumnLayout {
        objectName: "loadingView"
        visible: readerState.loadingShown
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 18

        ProgressRing {
            objectName: "progressRing"
            Layout.alignment: Qt.AlignHCenter
            indeterminate: readerState.downloadIndeterminate
            value: readerState.downloadProgress
            Accessible.name: readerState.loadingText
        }
        Label {
            objectName: "loadingLabel"
            Layout.fillWidth: true
            text: readerState.loadingText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // Reading view.
    ColumnLayout {
        objectName: "readingView"
        visible: readerState.readingShown
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            Layout.maximumWidth: page.width - 16
            spacing: 8

            ToolButton {
                id: previousButton
                objectName: "previousButton"
                enabled: readerState.hasPreviousChapter
                hoverEnabled: true
                // A click leaves the keys with the text; Tab still reaches the button.
                focusPolicy: Qt.TabFocus
                icon.source: "qrc:/Quillfen/Books/icons/chevron_left.svg"
                icon.color: enabled ? Theme.onSurface : Theme.outline
                ToolTip.visible: (hovered || visualFocus) && enabled
                ToolTip.text: readerState.previousChapterText
                ToolTip.delay: 500
                Accessible.name: readerState.previousChapterText
                onClicked: readerState.selectPreviousChapter()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                FocusRing { }
            }
            ComboBox {
                id: chapterBox
                objectName: "chapterBox"
                Layout.preferredWidth: Math.min(440, page.width - 140)
                hoverEnabled: true
                model: readerState.chapterTitles
                currentIndex: readerState.chapterIndex
                displayText: currentIndex >= 0 ? readerState.chapterTitles[currentIndex] : ""
                Accessible.name: "Kapitel"
                Accessible.description: displayText
                onActivated: (index) => readerState.selectChapter(index)

                // Outlined, drawn here for the same reason as the retry button's fill.
                background: Rectangle {
                    implicitWidth: 120
                    implicitHeight: 40
                    radius: 8
                    color: chapterBox.down ? Theme.focus : chapterBox.hovered ? Theme.hover : "transparent"
                    border.width: 1
                    border.color: Theme.outline
                }

                FocusRing { }

                contentItem: Label {
                    leftPadding: 12
                    rightPadding: chapterBox.indicator.width + 4
                    text: chapterBox.displayText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    verticalAlignment: Text.AlignVCenter
                    font: chapterBox.font
                }
                delegate: ItemDelegate {
                    id: chapterItem
                    required property int index
                    required property string modelData
                    width: chapterBox.popup.width // qmllint disable unqualified
                    highlighted: chapterBox.highlightedIndex === chapterItem.index // qmllint disable unqualified
                    text: chapterItem.modelData
                    Accessible.name: chapterItem.modelData
                    contentItem: Label {
                        text: chapterItem.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.weight: chapterItem.index === readerState.chapterIndex ? Font.DemiBold : Font.Normal // qmllint disable unqualified
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            ToolButton {
                id: nextButton
                objectName: "nextButton"
                enabled: readerState.hasNextChapter
                hoverEnabled: true
                focusPolicy: Qt.TabFocus
                icon.source: "qrc:/Quillfen/Books/icons/chevron_right.svg"
                icon.color: enabled ? Theme.onSurface : Theme.outline
                ToolTip.visible: (hovered || visualFocus) && enabled
                ToolTip.text: readerState.nextChapterText
                ToolTip.delay: 500
                Accessible.name: readerState.nextChapterText
                onClicked: readerState.selectNextChapter()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()

                FocusRing { }
            }
        }
        Label {
            objectName: "progressNote"
            visible: readerState.progressError
            Layout.fillWidth: true
            Layout.leftMargin: page.sideMargin
            Layout.rightMargin: page.sideMargin
            Layout.bottomMargin: 6
            text: readerState.progressNoteText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.outline
        }
        Loader {
            id: listLoader
            objectName: "listLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: readerState.readingShown
            sourceComponent: paragraphList

            property bool focusGiven: false
            // The keys scroll the text as soon as it first shows.
            onLoaded: {
                if (!focusGiven) {
                    focusGiven = true
                    const list = item as Item
                    list.forceActiveFocus()
                }
            }

            // A chapter change brings a new list that starts at its own first paragraph; it
            // takes the keyboard focus when the old one had it.
            Connections {
                target: readerState
                function onChapterChanged() {
                    const keepFocus = listLoader.item !== null && (listLoader.item as Item).activeFocus
                    listLoader.sourceComponent = undefined
                    listLoader.sourceComponent = paragraphList
                    if (keepFocus && listLoader.item)
                        (listLoader.item as Item).forceActiveFocus()
                }
            }
        }
    }

    // The paragraph list reads the page's ids, which qmllint 6.4 does not follow into a component.
    // qmllint disable unqualified
    Component {
        id: paragraphList

        Control {
            id: listHost
            objectName: "paragraphListHost"
            focus: true
            focusPolicy: Qt.TabFocus
            padding: 0

            // The keys scroll by the toolkit's one rule; the list moves itself.
            Keys.onPressed: (event) => {
                const step = ScrollRules.keyStep(event.key, event.modifiers, list.height)
                if (!step.scrolls) {
                    event.accepted = false
                    return
                }
                event.accepted = true
                if (step.toBeginning)
                    list.positionViewAtBeginning()
                else if (step.toEnd)
                    list.positionViewAtEnd()
                else
                    list.contentY = ScrollRules.movedContentY(list.contentY, step.distance, list.originY,
                                                              list.contentHeight, list.height)
                list.scrollEnded()
            }
            Accessible.role: Accessible.List
            Accessible.name: chapterBox.displayText

            background: FocusRing {
                control: listHost
                anchors.fill: parent
                anchors.margins: 1
                radius: 2
                color: "transparent"
            }

            // The list is made with its host anyway: that its id makes it so costs nothing.
            contentItem: ListView { // qmllint disable deferred-property-id
                id: list
                objectName: "paragraphList"

                // The list reports under the generation it was made for.
                property int generation: -1
                signal scrollEnded()

                clip: true
                model: readerState.paragraphs
                // The list shows text; it has no current item and leaves the keys to its host.
                currentIndex: -1
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                // Room below the last paragraph, so that any paragraph can stand at the top.
                footer: Item {
                    width: 1
                    height: Math.max(0, list.height - 48)
                }
                ScrollBar.vertical: ScrollBar {
                    objectName: "scrollBar"
                    onPressedChanged: if (!pressed) list.scrollEnded()
                }

                delegate: Item {
                    id: paragraph
                    required property int index
                    required property string html
                    required property string plainText
                    readonly property int paragraphIndex: index

                    width: list.width
                    height: text.height + page.paragraphSpacing
                    Accessible.role: Accessible.Paragraph
                    Accessible.name: paragraph.plainText

                    ParagraphText {
                        id: text
                        x: Math.round((parent.width - width) / 2)
                        width: Math.min(page.columnWidth, parent.width - 2 * page.sideMargin)
                        height: implicitHeight
                        html: paragraph.html
                        color: Theme.onSurface
                        linkColor: Theme.primary
                        // The list is gone first while a chapter's list is taken down.
                        visibleTop: list ? list.contentY - paragraph.y : 0
                        visibleBottom: list ? list.contentY + list.height - paragraph.y : 0
                    }
                }

                // The paragraph at the top edge of the view, from the delegate there; -1 while
                // none is laid out there.
                function paragraphAtTop(top: real): int {
                    const row = indexAt(width / 2, top)
                    const item = row >= 0 ? itemAtIndex(row) : null
                    return item ? item.paragraphIndex : -1 // qmllint disable type
                }
                readonly property int firstShown: paragraphAtTop(contentY)

                onFirstShownChanged: readerState.reportFirstParagraph(generation, firstShown)
                onMovementEnded: scrollEnded()
                onScrollEnded: {
                    forceLayout()
                    readerState.reportFirstParagraph(generation, paragraphAtTop(contentY))
                    readerState.savePosition()
                }
                Component.onCompleted: {
                    generation = readerState.listGeneration
                    positionViewAtIndex(readerState.initialParagraph, ListView.Beginning)
                    readerState.reportFirstParagraph(generation, paragraphAtTop(contentY))
                }
            }
        }
    }
    // qmllint enable unqualified
}
