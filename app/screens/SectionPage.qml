import QtQuick
import Quillfen.App
import Quillfen.Toolkit
import Quillfen.Screens

// The section page as a plain placeholder until the section page with its folders and story
// cards takes this file's place; the properties are the ones the section route gives.
Window {
    id: page

    objectName: "section-page"
    property string title
    property var emptyText
    property var section
    property CatalogController controller

    HomeLink { }

    Item {
        width: 1
        height: 16
    }

    Heading {
        width: parent.width
        text: page.title
    }

    Item {
        width: 1
        height: 12
    }

    Text {
        objectName: "section-empty-text"
        width: parent.width
        text: page.emptyText === undefined ? "" : page.emptyText
        color: Theme.mutedText
        font.pixelSize: 15
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
