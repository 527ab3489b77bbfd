import QtQuick
import Quillfen.Base
import Quillfen.Screens

// The main menu's content by the width it has: from 820 px the social links as a column
// 188 px wide beside the section tiles, narrower the tiles with the social links as a row
// below them.
Item {
    id: content

    property CatalogController controller
    readonly property bool wide: ShellRules.isWideMenu(width)

    implicitHeight: wide ? Math.max(social.height, grid.height) : grid.height + 22 + social.height

    CategoryGrid {
        id: grid
        objectName: "category-grid"
        controller: content.controller
        x: content.wide ? 188 + 24 : 0
        y: 0
        width: content.wide ? content.width - 188 - 24 : content.width
    }

    // The social links; `asColumn` says how to arrange them. After the tiles, so that Tab
    // reaches the tiles first.
    Loader {
        id: social
        objectName: "slot-social-links"
        property bool asColumn: content.wide
        x: 0
        y: content.wide ? 0 : grid.height + 22
        width: content.wide ? 188 : content.width
        sourceComponent: Component {
            SocialLinks {
                horizontal: !social.asColumn // qmllint disable unqualified
            }
        }
    }
}
