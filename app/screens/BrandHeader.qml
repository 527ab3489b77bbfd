import QtQuick
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Legal
import Quillfen.Search
import Quillfen.Toolkit

// The shell's top bar: the brand badge, the brand name with the installed version below it,
// and the legal menu at the right end.
Rectangle {
    id: header

    objectName: "brand-header"
    property string releaseLine: QuillfenAppState.releaseLine
    // The shell's page stack, where the legal menu opens its documents.
    property var pageStack
    readonly property bool topPageHasLegalMenu: {
        const top = header.pageStack ? header.pageStack.currentItem : null
        return top ? top.hasLegalMenu === true : false
    }

    color: Theme.headerBackground
    implicitHeight: content.implicitHeight + 2 * 17 + 1

    RowLayout {
        id: content
        x: (header.width - width) / 2
        y: 17
        width: Math.max(0, Math.min(1160, header.width - 48))
        spacing: 0

        Rectangle {
            objectName: "brand-badge"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 15
            implicitHeight: 15
            radius: 7.5
            color: Theme.selectedBackground
            border.width: 1
            border.color: Theme.primary
        }

        Item {
            implicitWidth: 10
        }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            Text {
                objectName: "brand-name"
                text: "QUILLFEN"
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.family: Theme.headingFontFamily
                font.pixelSize: 21
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.6
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "version-line"
                visible: header.releaseLine !== ""
                text: header.releaseLine
                textFormat: Text.PlainText
                color: Theme.mutedText
                font.pixelSize: 13
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        SearchButton {
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 4
            pageStack: header.pageStack
            storyPage: Qt.resolvedUrl("StoryPage.qml")
        }

        // Slot: the legal menu button.
        Loader {
            objectName: "slot-legal-menu"
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: Component {
                AppLegalMenu {
                    navigator: header.pageStack // qmllint disable unqualified
                    // The reader and the album page carry the legal menu in their title bars.
                    yieldsToPage: header.topPageHasLegalMenu // qmllint disable unqualified
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.outline
    }
}
