import QtQuick
import Quillfen.Toolkit

// The way back to the main menu from a section's page: closes the current page of the page
// stack it is in.
TextButton {
    id: link

    objectName: "home-link"
    text: "Hauptmenü"
    glyph: "←"
    onClicked: {
        const stack = PageStacks.nearest(link)
        if (stack)
            stack.pop()
    }
}
