import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// A picture card of the story shelf; a tap opens the story's page.
ItemDelegate {
    id: card

    // A Story value.
    required property var story
    // The heading of the shelf, which becomes the story page's back label.
    required property string backLabel
    // Where the story page is pushed; the nearest page stack unless given.
    property T.StackView pageStack: null

    objectName: "story-" + card.story.slug
    // Reached with Tab, as every control of the app.
    focusPolicy: Qt.StrongFocus
    padding: 14
    verticalPadding: 14
    Accessible.name: card.story.title
    Accessible.description: card.onThisPc ? "Auf diesem PC. " + card.story.summary : card.story.summary

    // Whether the story's book is kept on this PC, for reading offline.
    readonly property bool onThisPc: {
        const cache = QuillfenAppState.bookCache
        return cache !== null && cache.revision >= 0 && cache.holds(card.story.slug)
    }

    readonly property color fill: card.down ? Theme.focus : card.hovered ? Theme.hover : Theme.surface

    background: Rectangle {
        radius: 9
        color: card.fill
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: ColumnLayout {
        spacing: 0

        StoryImage {
            Layout.fillWidth: true
            Layout.preferredHeight: width * 9 / 16
            story: card.story
            cornerColor: card.fill
        }
        Item { Layout.preferredHeight: 14 }
        Heading {
            Layout.fillWidth: true
            text: card.story.title
            compact: true
        }
        Item { Layout.preferredHeight: 8 }
        MutedText {
            Layout.fillWidth: true
            text: card.story.summary
        }
        Item { Layout.preferredHeight: 14 }
        Label {
            objectName: "on-this-pc"
            Layout.fillWidth: true
            visible: card.onThisPc
            text: "✓ Auf diesem PC"
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: 13 * TextScale.factor
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        Item {
            Layout.preferredHeight: 8
            visible: card.onThisPc
        }
        // Cards of one row are equally tall: the call to action stays at the bottom.
        Item { Layout.fillHeight: true }
        Label {
            Layout.fillWidth: true
            text: card.story.callToAction
            textFormat: Text.PlainText
            color: Theme.secondary
            font.pixelSize: 15 * TextScale.factor
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }

    onClicked: {
        const stack = card.pageStack || PageStacks.nearest(card)
        if (stack)
            stack.push(Qt.resolvedUrl("StoryPage.qml"), { story: card.story, backLabel: card.backLabel })
    }

    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()

    FocusRing {
        radius: 11
    }
}
