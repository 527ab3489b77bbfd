pragma Singleton
import QtQuick
import QtQuick.Templates as T
import Quillfen.Search

// Opens the search page on a page stack, or, when it is the page on top already, gives its
// field the focus.
QtObject {
    // `storyPage`: the file of the story page that book results open (the screens' own).
    function open(stack: T.StackView, storyPage: url) {
        if (!stack)
            return
        const top = stack.currentItem as SearchPage
        if (top) {
            top.focusField()
            return
        }
        stack.push(Qt.resolvedUrl("SearchPage.qml"), { storyPage: storyPage })
    }
}
