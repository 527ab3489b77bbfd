import QtQuick
import QtQuick.Controls
import Quillfen.Legal
import Quillfen.Toolkit

// The closing block of the main menu: a divider, the note on the app's state, and a button
// for each legal document, which opens it on `navigator` (by default the page stack the footer
// stands in).
Column {
    id: footer

    property var navigator

    objectName: "appFooter"

    Item { width: 1; height: 32 }
    Rectangle {
        width: footer.width
        height: 1
        color: Theme.outline
    }
    Item { width: 1; height: 12 }
    Label {
        width: footer.width
        text: Legal.footerText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font.pixelSize: 14
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item { width: 1; height: 7 }
    Flow {
        width: footer.width
        spacing: 6

        Repeater {
            model: Legal.documents

            TextButton {
                required property int modelData
                objectName: "footerButton-" + text
                text: Legal.title(modelData)
                onClicked: LegalNavigation.openLegalDocument(footer.navigator || PageStacks.nearest(footer), modelData) // qmllint disable unqualified
            }
        }
    }
    Item { width: 1; height: 4 }
}
