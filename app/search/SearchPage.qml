import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Search
import Quillfen.Toolkit

// The search page: a field that has the focus, the count of results, and the result cards.
// Escape clears the field, a second Escape closes the page. Down (or Tab) leads from the
// field into the results, Up from the first result back. Enter opens a result: the album
// page, the story page or the article; a track result also starts its file at the track.
Page {
    id: page

    // The page file of a youth story with a book (the story page of the library screens),
    // given by whoever opens the search; and the album page of a story with audio.
    property url storyPage
    property url albumPage: "qrc:/Quillfen/Audio/AlbumPlayer.qml"
    readonly property alias searchState: search

    objectName: "search-page"
    title: SearchTexts.heading

    // Called when the search is asked for again with the page on top: the field's text is
    // selected, so that typing starts a new query.
    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    function close() {
        const stack = page.StackView.view
        if (stack && page.StackView.index > 0)
            stack.pop(stack.get(page.StackView.index - 1))
    }

    function openResult(row: int) {
        const stack = page.StackView.view
        if (!stack)
            return
        const target = search.destination(row, page.storyPage, page.albumPage)
        if (String(target.page) === "")
            search.openArticle(row)
        else
            search.startPlayback(row, stack.push(target.page, target.properties), target.page, target.properties)
    }

    // On top again, from the start of the transition, so that no key typed meanwhile is lost:
    // the field the first time, then whatever had the focus before (a result card).
    StackView.onActivating: page.forceActiveFocus()

    SearchState {
        id: search
        controller: QuillfenAppState.catalog
        playback: QuillfenAppState.playback
        highlightColour: Theme.primary
        onArticleFailed: QuillfenAppState.messages.show(page, SearchTexts.articleFailed)
    }

    Keys.onEscapePressed: event => {
        if (search.escape())
            page.close()
        event.accepted = true
    }

    header: PageHeader {
        title: SearchTexts.heading
        backLabel: SearchTexts.back
        onBackClicked: page.close()
    }

    background: Rectangle {
        color: Theme.pageBackground
    }

    ColumnLayout {
        id: column

        x: (page.width - width) / 2
        y: 20
        width: Math.max(0, Math.min(900, page.width - 48))
        height: page.height - 20
        spacing: 12

        TextField {
            id: field

            objectName: "search-field"
            Layout.fillWidth: true
            focus: true
            placeholderText: SearchTexts.placeholder
            font.pixelSize: 17
            selectByMouse: true
            inputMethodHints: Qt.ImhNoPredictiveText
            Accessible.name: SearchTexts.action
            Accessible.description: search.status
            onTextEdited: search.query = field.text
            Keys.onDownPressed: results.enter()
            Keys.onTabPressed: event => {
                if (results.count > 0)
                    results.enter()
                else
                    event.accepted = false
            }

            Connections {
                target: search
                // Escape clears the query; the field follows.
                function onQueryChanged() {
                    if (field.text !== search.query)
                        field.text = search.query
                }
            }
        }

        Text {
            id: status

            objectName: "search-status"
            Layout.fillWidth: true
            visible: search.status !== ""
            text: search.status
            textFormat: Text.PlainText
            color: search.nothingFound ? Theme.onSurface : Theme.mutedText
            font.pixelSize: 14
            wrapMode: Text.Wrap
            // Read out when it changes, without taking the focus from the field.
            Accessible.role: Accessible.AlertMessage
            Accessible.name: search.status
        }

        ListView {
            id: results

            objectName: "search-results"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            // Room for the focus ring, which stands out of its card.
            topMargin: 4
            bottomMargin: 24
            model: search.results
            keyNavigationEnabled: true
            activeFocusOnTab: count > 0
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: SearchTexts.results

            function enter() {
                if (results.count === 0)
                    return
                if (results.currentIndex < 0)
                    results.currentIndex = 0
                results.forceActiveFocus()
            }

            Keys.onUpPressed: event => {
                if (results.currentIndex <= 0)
                    page.focusField()
                else
                    results.decrementCurrentIndex()
            }
            Keys.onBacktabPressed: page.focusField()

            delegate: SearchResultCard {
                x: 4
                width: ListView.view.width - 8
                focus: ListView.isCurrentItem
                onActivated: row => page.openResult(row)
            }

            ScrollBar.vertical: ScrollBar { }
        }
    }
}
