import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// The licence texts of one package, paragraph by paragraph, selectable.
BackHandler {
    id: page

    property string packageName
    property string countText
    property var paragraphs: []

    objectName: "licencePackagePage"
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
        title: page.packageName
        onBackClicked: page.backRequested()
    }

    ListView {
        id: list
        objectName: "licenceParagraphs"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 720)
        clip: true
        focus: true
        spacing: 12
        model: page.paragraphs
        ScrollBar.vertical: ScrollBar { }

        header: Label {
            width: list.width // qmllint disable unqualified
            topPadding: 16
            bottomPadding: 8
            text: page.countText // qmllint disable unqualified
            textFormat: Text.PlainText
            color: Theme.mutedText
            font.pixelSize: 13
        }

        delegate: TextEdit {
            required property string modelData

            width: ListView.view.width
            text: modelData
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: Theme.onSurface
            selectionColor: Theme.primary
            selectedTextColor: Theme.onPrimary
            font.pixelSize: 14
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData
        }
    }
}
