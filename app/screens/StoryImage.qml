import QtQuick
import Quillfen.Toolkit
import Quillfen.Screens

// A story's picture in a 16:9 box with rounded corners, cover-fitted: the network picture
// when the story has one, else (and when it fails) the story's asset picture. The box keeps
// its size while the picture loads.
Item {
    id: root

    // A Story value.
    property var story
    // The asset picture shown without a network picture or when it fails.
    readonly property url fallbackImage: root.story ? root.story.fallbackImageUrl : ""
    // The colour of the surface the picture lies on, shown beyond its rounded corners.
    property color cornerColor: Theme.pageBackground
    // Whether the fallback is on show.
    readonly property bool showsFallback: !root.story || !root.story.hasImageUrl || picture.failed

    implicitWidth: 320
    implicitHeight: width * 9 / 16
    Accessible.role: Accessible.Graphic
    Accessible.name: root.story ? root.story.imageDescription : ""

    NetworkPicture {
        id: picture
        objectName: "storyPicture"
        anchors.fill: parent
        source: root.story && root.story.hasImageUrl ? root.story.imageUrl : root.fallbackImage
        fallback: root.fallbackImage
        fillMode: Image.PreserveAspectCrop
        description: root.story ? root.story.imageDescription : ""
    }
    CornerMask {
        anchors.fill: parent
        color: root.cornerColor
        topRadius: 5
        bottomRadius: 5
    }
}
