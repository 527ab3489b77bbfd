import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Toolkit

// One search result: picture, title, section and folder path, and the matched track or part
// of the summary, the matched parts highlighted. The texts arrive as styled text in which
// every character of the catalog's text is escaped (SearchResultsModel), so nothing of the
// catalog is read as markup; screen readers get the plain text.
ItemDelegate {
    id: card

    required property int index
    required property string key
    required property string titleMarkup
    required property string locationMarkup
    required property string detailMarkup
    required property string startTime
    required property bool isTrack
    required property url picture
    required property url fallbackPicture
    required property string symbol
    required property string pictureDescription
    required property string accessibleName

    // Pressed, or Enter or Return while it has the focus.
    signal activated(int index)

    objectName: card.key
    focusPolicy: Qt.StrongFocus
    padding: 12
    leftPadding: 14
    rightPadding: 14
    Accessible.role: Accessible.ListItem
    Accessible.name: card.accessibleName

    background: Rectangle {
        radius: 9
        color: card.down ? Theme.focus : card.hovered || card.ListView.isCurrentItem && card.activeFocus
            ? Theme.hover : Theme.surface
        border.width: 1
        border.color: Theme.outline
    }

    contentItem: RowLayout {
        spacing: 16

        Item {
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            Layout.alignment: Qt.AlignVCenter

            readonly property url shown: String(card.picture) !== "" ? card.picture : card.fallbackPicture

            NetworkPicture {
                objectName: "picture"
                anchors.fill: parent
                visible: String(parent.shown) !== ""
                radius: 6
                source: parent.shown
                fallback: card.fallbackPicture
                description: card.pictureDescription
                Accessible.ignored: true
            }
            Rectangle {
                objectName: "symbol"
                anchors.fill: parent
                visible: String(parent.shown) === ""
                radius: 6
                color: Theme.selectedBackground

                Text {
                    anchors.centerIn: parent
                    text: card.symbol
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: 30
                    Accessible.ignored: true
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: card.titleMarkup
                textFormat: Text.StyledText
                color: Theme.onSurface
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
            Text {
                objectName: "location"
                Layout.fillWidth: true
                text: card.locationMarkup
                textFormat: Text.StyledText
                color: Theme.mutedText
                font.pixelSize: 13
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            RowLayout {
                Layout.fillWidth: true
                visible: card.detailMarkup !== ""
                spacing: 8

                Text {
                    visible: card.isTrack
                    text: "♪"
                    textFormat: Text.PlainText
                    color: Theme.primary
                    font.pixelSize: 14
                    Accessible.ignored: true
                }
                Text {
                    objectName: "detail"
                    Layout.fillWidth: true
                    text: card.detailMarkup
                    textFormat: Text.StyledText
                    color: Theme.onSurface
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "startTime"
                    visible: card.startTime !== ""
                    text: card.startTime
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font.pixelSize: 13
                    Accessible.ignored: true
                }
            }
        }
    }

    onClicked: card.activated(card.index)
    Keys.onReturnPressed: card.activated(card.index)
    Keys.onEnterPressed: card.activated(card.index)

    // The arrow keys move the focus without a keyboard focus reason, so the ring follows the
    // focus itself.
    FocusRing {
        radius: 11
        visible: card.activeFocus
    }
}
