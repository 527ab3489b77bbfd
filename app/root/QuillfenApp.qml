import QtQuick
import Quillfen.Base
import Quillfen.Toolkit
import Quillfen.Screens

// The app's root: the theme around the library shell.
ThemeFrame {
    id: root

    readonly property string releaseLine: QuillfenAppState.releaseLine

    focus: true
    contentItem: LibraryShell {
        focus: true
        controller: QuillfenAppState.catalog
    }
}
