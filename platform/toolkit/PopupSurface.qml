import QtQuick
import Quillfen.Toolkit

// The background of a menu or a drop-down list: a surface with an edge. Material's own takes the
// page colour and draws its shadow with an effect that not every renderer draws.
Rectangle {
    implicitWidth: 200
    color: Theme.surface
    border.color: Theme.outline
    radius: 4
}
