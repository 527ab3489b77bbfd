import QtQuick
import QtQuick.Controls
import Quillfen.Toolkit

// The frame of a page: its whole area scrolls vertically with a visible scroll bar; the
// content is a column centred in it, up to 1160 px wide, 24 px clear of the sides, 34 px of
// the top and 32 px of the bottom.
Flickable {
    id: frame

    default property alias content: column.data
    readonly property real contentColumnWidth: column.width
    // Where the column ends in the scrolled content.
    readonly property real columnBottom: column.y + column.height

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 34 + 32
    boundsBehavior: Flickable.StopAtBounds

    // Shown whenever there is something to scroll, not only while scrolling.
    ScrollBar.vertical: ScrollBar {
        objectName: "page-scroll-bar"
        policy: ScrollBar.AlwaysOn
        visible: frame.contentHeight > frame.height
    }

    // Tab never leaves the focus below or above what the page shows.
    FocusReveal {
        flickable: frame
    }

    Column {
        id: column
        x: (frame.width - width) / 2
        y: 34
        width: Math.max(0, Math.min(1160, frame.width - 48))
    }
}
