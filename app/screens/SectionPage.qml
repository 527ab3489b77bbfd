import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The stories of a section, one page per folder level; the music section shows its
// subcategories as folders above the stories of the level. The cards are the page's list; what
// stands above them is its header.
CatalogPosts {
    id: page

    objectName: "section-page"
    property string title
    property string emptyText
    // The section's number (CatalogSection).
    property int section
    property CatalogController controller
    // The music category shown; undefined on the section's top level.
    property var categoryId

    SectionPageState {
        id: content
        controller: page.controller
        section: page.section
        categoryId: page.categoryId
    }

    model: content.posts
    pageStack: page.StackView.view

    // The header reads the page's ids, which qmllint 6.4 does not follow into a component.
    // qmllint disable unqualified
    header: ColumnLayout {
        x: page.columnX
        width: page.columnWidth
        spacing: 0

        HomeLink {
            visible: page.categoryId === undefined
        }
        TextButton {
            objectName: "back"
            visible: page.categoryId !== undefined
            glyph: "←"
            Accessible.name: "Zurück"
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Zurück"
            onClicked: page.StackView.view.pop()
        }
        Item { Layout.preferredHeight: 16 }
        Heading {
            Layout.fillWidth: true
            text: page.title
            compact: false
        }
        Item { Layout.preferredHeight: 12 }

        MutedText {
            objectName: "emptyText"
            Layout.fillWidth: true
            visible: content.showEmptyText
            text: page.emptyText
        }
        Column {
            id: folderColumn
            Layout.fillWidth: true
            spacing: 10
            visible: content.folders.count > 0

            Repeater {
                model: content.folders
                delegate: FolderTile {
                    // Not parent.width: a delegate being taken down has no parent any more.
                    width: folderColumn.width
                    onClicked: page.StackView.view.push(Qt.resolvedUrl("SectionPage.qml"), {
                        title: name,
                        emptyText: page.emptyText,
                        section: page.section,
                        controller: page.controller,
                        categoryId: categoryId
                    })
                }
            }
        }
        Item {
            Layout.preferredHeight: content.folders.count > 0 && content.posts.count > 0 ? 18 : 0
        }
    }
    // qmllint enable unqualified
}
