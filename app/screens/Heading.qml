import QtQuick
import Quillfen.Toolkit
import Quillfen.Screens

// A heading in the brand font; `compact` for the headings of tiles and cards.
Text {
    property bool compact: false

    color: Theme.onSurface
    font.family: Theme.headingFontFamily
    font.weight: Font.Bold
    font.pixelSize: (compact ? 23 : 38) * TextScale.factor
    lineHeight: 1.12
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
