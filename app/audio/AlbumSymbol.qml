import QtQuick
import Quillfen.Toolkit

// The album symbol that stands where a cover is missing.
Image {
    property real size: 24

    source: "icons/album.svg"
    sourceSize.width: size
    sourceSize.height: size
    opacity: 0.7
    Accessible.ignored: true
}
