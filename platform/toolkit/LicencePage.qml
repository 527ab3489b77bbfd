import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// The toolkit's licence page: the application's name and legal line, then every package of
// the licence registry with the number of its licences; a package opens its licence texts.
// The registry is read when the page is made.
BackHandler {
    id: page

    property string applicationName
    property string applicationLegalese

    objectName: "licencePage"
    focus: true
    active: page.StackView.status === StackView.Active
    onBackRequested: page.StackView.view.pop()
    // A page that comes to the top takes the keyboard, so that its back keys reach it.
    StackView.onActivated: page.forceActiveFocus()

    LicenceListModel {
        id: licences
    }
    Component.onCompleted: licences.load()

    PageHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        title: qsTr("Open-Source-Lizenzen")
        onBackClicked: page.backRequested()
    }

    ListView {
        id: list
        objectName: "licencePackages"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 720)
        clip: true
        focus: true
        model: licences
        keyNavigationEnabled: true
        // Long lists make the rows in view and reuse them.
        reuseItems: true
        Keys.onReturnPressed: (list.currentItem as ItemDelegate)?.clicked()
        Keys.onEnterPressed: (list.currentItem as ItemDelegate)?.clicked()
        ScrollBar.vertical: ScrollBar { }

        header: Column {
            width: list.width // qmllint disable unqualified
            topPadding: 24
            bottomPadding: 16
            spacing: 8

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.applicationName // qmllint disable unqualified
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.family: Theme.headingFontFamily
                font.weight: Font.ExtraBold
                font.pixelSize: 32
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: text !== ""
                text: page.applicationLegalese // qmllint disable unqualified
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.mutedText
                font.pixelSize: 14
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: licences.error !== "" // qmllint disable unqualified
                text: qsTr("Die Lizenzen konnten nicht geladen werden: %1").arg(licences.error) // qmllint disable unqualified
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font.pixelSize: 14
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }

        delegate: ItemDelegate {
            id: row
            objectName: "licencePackage-" + row.packageName
            required property int index
            required property string packageName
            required property string countText

            width: ListView.view.width
            height: 56
            Accessible.name: row.packageName + ", " + row.countText
            onClicked: page.StackView.view.push(Qt.resolvedUrl("LicencePackagePage.qml"), { // qmllint disable unqualified
                packageName: row.packageName,
                countText: row.countText,
                paragraphs: licences.paragraphs(row.index)
            })

            contentItem: Column {
                spacing: 2
                Label {
                    text: row.packageName
                    textFormat: Text.PlainText
                    color: Theme.onSurface
                    font.pixelSize: 16
                    font.weight: Font.Medium
                }
                Label {
                    text: row.countText
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font.pixelSize: 13
                }
            }

            FocusRing { }
        }
    }
}
