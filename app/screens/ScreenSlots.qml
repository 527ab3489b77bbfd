pragma Singleton
import QtQuick
import Quillfen.Toolkit

// The places where the audio views and the book reader plug into the library screens. Each
// is a Component that the screens create with the properties named here; the audio and
// reader modules set them to their own views (tests set them too).
QtObject {
    // The leading picture of a story card in CatalogPosts, 72 wide; given `image` (url) and
    // `description` (string). Until the audio views set theirs: the picture itself.
    property Component albumCover: Component {
        NetworkPicture {
            property url image
            source: image
            implicitWidth: 72
            implicitHeight: 72
            fillMode: Image.PreserveAspectFit
        }
    }

    // The album page pushed for a story with audio; given `story` (the catalog story).
    property Component albumPlayer: null

    // The audio player on the story page, at most 660 wide; given `files` (the story's
    // audio items), `albumTitle`, `cover` (url, empty without a network picture),
    // `coverAsset` (asset key, empty without a built-in picture), `albumPage` (the story
    // page's component) and `albumPageProperties` (its `story` and `backLabel`).
    property Component storyAudio: null

    // The book reader page pushed by "Buch lesen"; given `book` (a StoryBook with the title,
    // the start chapter, the loader over the book cache and the reading-progress store).
    property Component bookReader: null
}
