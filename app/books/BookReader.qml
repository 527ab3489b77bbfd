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
    // The title bar holds the legal menu (the shell's header leaves Tab and screen readers to it).
    readonly property bool hasLegalMenu: true
    // Ctrl+F finds in the book (the shell then leaves the key to it).
    readonly property bool findsWithCtrlF: true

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

    // The app-wide reading settings (a ReadingSettingsStore); without them the text is drawn
    // at 100 % on the dark page. They colour the reading area only.
    property var settings: null
    readonly property int textPixelSize: settings ? settings.pixelSize : 18
    readonly property color readingBackground: settings ? settings.background : Theme.pageBackground
    readonly property color readingText: settings ? settings.textColour : Theme.onSurface
    readonly property color readingLink: settings ? settings.linkColour : Theme.primary

    // A text size change keeps the paragraph at the top of the view where it was.
    function changeTextSize(change) {
        const host = listLoader.item as Control
        const list = host ? host.contentItem as ListView : null
        // firstShown is the list's own property, which qmllint 6.4 cannot see through the cast.
        const top = list ? list.firstShown : -1 // qmllint disable type
        change()
        if (list && top >= 0) {
            list.forceLayout()
            list.positionViewAtIndex(readerState.paragraphs.rowOf(top), ListView.Beginning)
        }
    }
    BookFinder {
        id: finder
        reader: readerState
    }
    // Find in the book: Ctrl+F opens the bar, Enter or F3 goes to the next hit (with Shift the
    // previous one), Escape closes the bar where the text stands.
    function openFind() {
        findBar.open = true
        findField.forceActiveFocus()
        findField.selectAll()
    }
    function closeFind() {
        findBar.open = false
        if (listLoader.item)
            (listLoader.item as Item).forceActiveFocus()
    }
    Shortcut {
        sequence: "Ctrl+F"
        enabled: readerState.readingShown
        onActivated: page.openFind()
    }
    Shortcut {
        sequence: "F3"
        enabled: readerState.readingShown && finder.hitCount > 0
        onActivated: finder.goToHit(false)
    }
    Shortcut {
        sequence: "Shift+F3"
        enabled: readerState.readingShown && finder.hitCount > 0
        onActivated: finder.goToHit(true)
    }
    Shortcut {
        sequences: ["Ctrl++", "Ctrl+="]
        enabled: page.settings !== null && readerState.readingShown
        onActivated: page.changeTextSize(() => page.settings.enlarge())
    }
    Shortcut {
        sequences: ["Ctrl+-"]
        enabled: page.settings !== null && readerState.readingShown
        onActivated: page.changeTextSize(() => page.settings.shrink())
    }
    Shortcut {
        sequence: "Ctrl+0"
        enabled: page.settings !== null && readerState.readingShown
        onActivated: page.changeTextSize(() => page.settings.resetTextSize())
    }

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

        // How far the book is read, kept quiet beside the menu.
        Label {
            objectName: "readPercent"
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            visible: text !== ""
            rightPadding: 8
            text: readerState.percentText
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: "Gelesen: " + text
        }
        ToolButton {
            id: appearanceButton
            objectName: "appearanceButton"
            visible: page.settings !== null
            text: "Darstellung"
            display: AbstractButton.TextOnly
            hoverEnabled: true
            Accessible.name: text
            Accessible.role: Accessible.ButtonMenu
            onClicked: appearanceMenu.open()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()

            FocusRing { }

            Menu {
                id: appearanceMenu
                objectName: "appearanceMenu"
                y: appearanceButton.height

                background: PopupSurface { }

                MenuItem {
                    text: "Schrift größer"
                    enabled: page.settings !== null && page.settings.canEnlarge
                    onTriggered: page.changeTextSize(() => page.settings.enlarge())
                }
                MenuItem {
                    text: "Schrift kleiner"
                    enabled: page.settings !== null && page.settings.canShrink
                    onTriggered: page.changeTextSize(() => page.settings.shrink())
                }
                MenuItem {
                    text: "Normale Größe (" + (page.settings ? page.settings.textSize : 100) + " %)"
                    onTriggered: page.changeTextSize(() => page.settings.resetTextSize())
                }
                MenuSeparator { }
                Repeater {
                    model: page.settings ? page.settings.pageNames : []
                    delegate: MenuItem {
                        required property int index
                        required property string modelData
                        text: modelData
                        checkable: true
                        checked: page.settings !== null && page.settings.pageIndex === index // qmllint disable unqualified
                        Accessible.name: "Seite " + modelData
                        onTriggered: page.settings.pageIndex = index // qmllint disable unqualified
                    }
                }
            }
        }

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
                // A click leaves the keys with the text, as the chevrons do; Tab still reaches it.
                focusPolicy: Qt.TabFocus
                onActivated: (index) => readerState.selectChapter(index)

                // A list opened with the mouse hands the keys back to the text when it closes,
                // so that Page Down reads on rather than Down changing the chapter.
                property bool openedByKeyboard: false
                Connections {
                    target: chapterBox.popup
                    function onAboutToShow() { chapterBox.openedByKeyboard = chapterBox.visualFocus }
                    function onClosed() {
                        if (!chapterBox.openedByKeyboard && listLoader.item)
                            (listLoader.item as Item).forceActiveFocus()
                    }
                }

                popup.background: PopupSurface { }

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
            id: findBar
            objectName: "findBar"
            property bool open: false
            visible: open
            Layout.fillWidth: true
            implicitHeight: findColumn.implicitHeight + 12
            color: Theme.surface

            ColumnLayout {
                id: findColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6
                anchors.leftMargin: page.sideMargin
                anchors.rightMargin: page.sideMargin
                spacing: 4

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: findField
                        objectName: "findField"
                        Layout.fillWidth: true
                        placeholderText: finder.fieldName
                        Accessible.name: finder.fieldName
                        onTextEdited: finder.query = text
                        Keys.onReturnPressed: (event) => finder.goToHit((event.modifiers & Qt.ShiftModifier) !== 0)
                        Keys.onEnterPressed: (event) => finder.goToHit((event.modifiers & Qt.ShiftModifier) !== 0)
                        Keys.onEscapePressed: page.closeFind()
                    }
                    Label {
                        objectName: "findCount"
                        text: finder.countText
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    ToolButton {
                        objectName: "findPrevious"
                        text: "\u2191"
                        enabled: finder.hitCount > 0
                        focusPolicy: Qt.TabFocus
                        Accessible.name: finder.previousText
                        onClicked: finder.goToHit(true)
                        FocusRing { }
                    }
                    ToolButton {
                        objectName: "findNext"
                        text: "\u2193"
                        enabled: finder.hitCount > 0
                        focusPolicy: Qt.TabFocus
                        Accessible.name: finder.nextText
                        onClicked: finder.goToHit(false)
                        FocusRing { }
                    }
                    ToolButton {
                        objectName: "findClose"
                        text: "\u2715"
                        focusPolicy: Qt.TabFocus
                        Accessible.name: finder.closeText
                        onClicked: page.closeFind()
                        FocusRing { }
                    }
                }
                ListView {
                    id: hitList
                    objectName: "findResults"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(contentHeight, 200)
                    visible: count > 0
                    clip: true
                    model: finder
                    currentIndex: finder.currentIndex
                    keyNavigationEnabled: false
                    delegate: ItemDelegate {
                        id: hit
                        required property int index
                        required property string chapterTitle
                        required property string context
                        required property int contextStart
                        required property int contextLength
                        width: hitList.width // qmllint disable unqualified
                        highlighted: hit.index === finder.currentIndex // qmllint disable unqualified
                        focusPolicy: Qt.TabFocus
                        Accessible.name: hit.chapterTitle + ": " + hit.context
                        onClicked: finder.openHit(hit.index) // qmllint disable unqualified
                        contentItem: Row {
                            spacing: 0
                            Label {
                                width: 162
                                rightPadding: 12
                                text: hit.chapterTitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.secondary
                            }
                            Label {
                                text: hit.context.substring(0, hit.contextStart)
                                textFormat: Text.PlainText
                            }
                            Label {
                                text: hit.context.substr(hit.contextStart, hit.contextLength)
                                textFormat: Text.PlainText
                                font.weight: Font.Bold
                                color: Theme.onPrimary
                                background: Rectangle { color: Theme.primary; radius: 2 }
                            }
                            Label {
                                text: hit.context.substring(hit.contextStart + hit.contextLength)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                width: Math.max(0, hit.width - x - 24)
                            }
                        }
                    }
                }
            }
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

            // The reading area is drawn in the page colour of the settings.
            background: Rectangle {
                color: page.readingBackground

                FocusRing {
                    control: listHost
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 2
                    color: "transparent"
                    // Seen on every page: the links' colour keeps its contrast on each.
                    border.color: page.readingLink
                }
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

                // One row for each paragraph, or for each piece of a long one (the model's
                // rowOf and paragraphAt map between rows and paragraphs).
                delegate: Item {
                    id: paragraph
                    required property string html
                    required property string plainText
                    required property int paragraphIndex
                    required property bool continuesBefore
                    required property bool continuesAfter
                    required property bool joinsBefore
                    required property bool joinsAfter

                    width: list.width
                    height: text.height + (paragraph.continuesAfter ? 0 : page.paragraphSpacing)

                    // The paragraph of the find bar's current hit.
                    Rectangle {
                        objectName: "hitMark"
                        visible: findBar.open && paragraph.paragraphIndex === finder.shownHitParagraph
                        x: text.x - 8
                        width: text.width + 16
                        height: text.height
                        radius: 4
                        color: page.settings ? page.settings.highlightColour : "#4a3c0c"
                    }
                    ParagraphText {
                        id: text
                        x: Math.round((parent.width - width) / 2)
                        width: Math.min(page.columnWidth, parent.width - 2 * page.sideMargin)
                        height: implicitHeight
                        html: paragraph.html
                        joinsBefore: paragraph.joinsBefore
                        joinsAfter: paragraph.joinsAfter
                        color: page.readingText
                        linkColor: page.readingLink
                        pixelSize: page.textPixelSize
                        // Screen readers meet it as a paragraph, a heading or a picture, as its
                        // content is, with its text (accessible_paragraph.h); each piece of a long
                        // paragraph reads out its own part. A row with nothing to read out (a
                        // picture the book marks as decoration) is left out.
                        readableText: paragraph.plainText
                        Accessible.name: readableText
                        Accessible.ignored: readableText === ""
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
                Connections {
                    target: readerState
                    function onParagraphRequested(paragraph) {
                        list.positionViewAtIndex(readerState.paragraphs.rowOf(paragraph), ListView.Beginning)
                    }
                }
                Component.onCompleted: {
                    generation = readerState.listGeneration
                    positionViewAtIndex(readerState.paragraphs.rowOf(readerState.initialParagraph), ListView.Beginning)
                    readerState.reportFirstParagraph(generation, paragraphAtTop(contentY))
                }
            }
        }
    }
    // qmllint enable unqualified
}
