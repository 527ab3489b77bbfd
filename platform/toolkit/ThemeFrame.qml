import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls
import QtQuick.Controls.Material

// The app's look around whatever it holds as contentItem: Material dark in the theme's
// colours, the default font, and button texts in the case they are written in.
Control {
    id: frame

    Material.theme: Material.Dark
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.pageBackground
    Material.foreground: Theme.onSurface
    font.family: Theme.fontFamily
    // Material writes button texts in capitals unless a parent says otherwise.
    font.capitalization: Font.MixedCase
    padding: 0

    background: Rectangle {
        color: Theme.pageBackground
    }
}
