import QtQuick
import QtQuick.Controls
import Quillfen.Legal
import Quillfen.Toolkit

// One legal document: its title in the title bar and its sections below, in a scrolling
// column at most 720 wide whose text can be selected and copied.
BackHandler {
    id: page

    property int document

    objectName: "legalPage"
    focus: true
    active: page.StackView.status === StackView.Active
    onBackRequested: page.StackView.view.pop()
    // A page that comes to the top takes the keyboard, so that its back keys reach it.
    StackView.onActivated: page.forceActiveFocus()

    PageHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: Legal.title(page.document)
        backLabel: "Zurück"
        onBackClicked: page.backRequested()
    }

    Flickable {
        id: scroller
        objectName: "legalScroller"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        contentWidth: width
        contentHeight: sections.height + 48
        boundsBehavior: Flickable.StopAtBounds
        focus: true
        ScrollBar.vertical: ScrollBar { }

        FocusReveal {
            flickable: scroller
        }

        function scrollBy(delta) {
            scroller.contentY = ScrollRules.movedContentY(scroller.contentY, delta, scroller.contentHeight, scroller.height)
        }
        Keys.onUpPressed: scroller.scrollBy(-40)
        Keys.onDownPressed: scroller.scrollBy(40)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_PageDown || event.key === Qt.Key_Space)
                scroller.scrollBy(scroller.height - 40)
            else if (event.key === Qt.Key_PageUp)
                scroller.scrollBy(40 - scroller.height)
            else if (event.key === Qt.Key_Home)
                scroller.scrollBy(-scroller.contentHeight)
            else if (event.key === Qt.Key_End)
                scroller.scrollBy(scroller.contentHeight)
            else
                event.accepted = false
        }

        Column {
            id: sections
            objectName: "legalSections"
            y: 24
            x: (scroller.width - width) / 2
            width: Math.min(scroller.width - 32, 720)

            Repeater {
                model: Legal.sections(page.document)

                Column {
                    id: section
                    objectName: "legalSection"
                    required property var modelData
                    width: sections.width // qmllint disable unqualified

                    Text {
                        objectName: "legalHeading"
                        width: parent.width
                        text: section.modelData.heading
                        wrapMode: Text.Wrap
                        color: Theme.onSurface
                        font.family: Theme.headingFontFamily
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: section.modelData.heading
                    }
                    Item { width: 1; height: 8 }
                    TextEdit {
                        objectName: "legalBody"
                        // The plain body, with its line breaks, for selecting and reading out.
                        readonly property string plainText: section.modelData.body
                        width: parent.width
                        textFormat: TextEdit.RichText
                        text: Legal.bodyMarkup(section.modelData.body)
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.onSurface
                        selectionColor: Theme.primary
                        selectedTextColor: Theme.onPrimary
                        font.pixelSize: 16
                        Accessible.role: Accessible.StaticText
                        Accessible.name: section.modelData.body
                    }
                    Item { width: 1; height: 24 }
                }
            }
        }
    }
}
