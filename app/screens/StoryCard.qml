import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit
import Quillfen.Screens

// A picture card of the story shelf; a tap opens the story's page.
ItemDelegate {
    id: card

    // A Story value.
    required property var story
    // The heading of the shelf, which becomes the story page's back label.
    required property string backLabel
    property StackView pageStack

    objectName: "story-" + card.story.slug
    padding: 14
    Accessible.name: card.story.title
    Accessible.description: card.story.summary

    background: Rectangle {
        radius: 9
        color: card.down ? Theme.focus : card.hovered ? Theme.hover : Theme.surface
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: Column {
        spacing: 0

        StoryImage {
            width: parent.width
            story: card.story
            cornerColor: card.background.color
        }
        Item { width: 1; height: 14 }
        Heading {
            width: parent.width
            text: card.story.title
            compact: true
        }
        Item { width: 1; height: 8 }
        MutedText {
            width: parent.width
            text: card.story.summary
        }
        Item { width: 1; height: 14 }
        Label {
            width: parent.width
            text: card.story.callToAction
            color: Theme.secondary
            font.pixelSize: 15 * TextScale.factor
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
    }

    onClicked: {
        if (card.pageStack)
            card.pageStack.push(Qt.resolvedUrl("StoryPage.qml"), { story: card.story, backLabel: card.backLabel })
    }

    FocusRing {
        radius: 11
    }
}
