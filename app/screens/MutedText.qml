import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit
import Quillfen.Screens

// The muted body text of the library screens.
Label {
    property real size: 15

    color: Theme.mutedText
    font.pixelSize: size * TextScale.factor
    lineHeight: 1.55
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
