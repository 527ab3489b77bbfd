import QtQuick
import Quillfen.Toolkit

// The visible keyboard focus of a control: an outline in the primary colour over a fill in
// the theme's focus colour, shown while the control has focus from the keyboard. Put it
// inside the control (it fills its parent) or give it `control`.
Rectangle {
    id: ring

    property Item control: parent

    anchors.fill: ring.control === parent ? parent : undefined
    anchors.margins: -3
    radius: 6
    color: Theme.focus
    border.width: 2
    border.color: Theme.primary
    z: 10
    visible: ring.control !== null && ring.shownFor(ring.control)

    // Any item: a control's visual focus where it has one, else its active focus.
    function shownFor(item) {
        return item.visualFocus !== undefined ? item.visualFocus : item.activeFocus
    }
}
