import QtQuick
import Quillfen.App
import Quillfen.Toolkit
import Quillfen.Screens

// The youth story shelf as a plain placeholder until the shelf with its story cards takes
// this file's place.
Window {
    id: shelf

    objectName: "story-shelf"
    property CatalogController controller

    HomeLink { }

    Item {
        width: 1
        height: 16
    }

    Heading {
        width: parent.width
        text: "Jugend-Geschichten"
    }
}
