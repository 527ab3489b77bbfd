import QtQuick
import QtQuick.Controls
import Quillfen.Legal
import Quillfen.Toolkit

// The label's copyright notice as one centred line.
Label {
    objectName: "appCredits"
    text: Legal.copyright
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideRight
    color: Theme.mutedText
    font.pixelSize: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
