import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen.Base
import Quillfen.Audio
import Quillfen.Legal
import Quillfen.Toolkit
import Quillfen.Search
import Quillfen.Screens

// The frame of the whole app: the brand header and the navigation bar at the top, the shell's
// own page stack in between (the main menu at its bottom), and at the bottom the now-playing
// bar with the credits line, which stay while pages come and go.
FocusScope {
    id: shell

    property CatalogController controller: QuillfenAppState.catalog
    readonly property alias shellState: shellState
    readonly property alias pageStack: pages

    LibraryShellState {
        id: shellState
        controller: shell.controller
        pageStack: pages
    }

    // Back requests from anywhere in the shell close the top page while there is one above
    // the main menu; otherwise they pass on.
    BackHandler {
        anchors.fill: parent
        focus: true
        active: pages.depth > 1
        onBackRequested: pages.pop()

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            BrandHeader {
                Layout.fillWidth: true
                pageStack: pages
            }

            NavigationBar {
                Layout.fillWidth: true
                currentName: shellState.observer.currentName
                onOpened: (name) => shellState.open(name)
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                PageStack {
                    id: pages
                    objectName: "shell-pages"
                    anchors.fill: parent
                    focus: true
                    observers: [shellState.observer]
                    initialRouteName: LibrarySections.mainMenu
                    initialItem: MainMenu {
                        controller: shell.controller
                    }

                    function openSection(section) {
                        return SectionRoutes.open(pages, shell.controller, section)
                    }
                }

                MessageBar {
                    message: QuillfenAppState.messages
                }
            }

            // The now-playing bar: no space while nothing plays, and made only once something
            // has (its symbols would otherwise load every image plugin before the first frame).
            Loader {
                id: nowPlaying
                objectName: "slot-now-playing"
                Layout.fillWidth: true
                // Once made, it stays.
                active: QuillfenAppState.playback.hasCurrent || nowPlaying.item !== null
                sourceComponent: Component {
                    NowPlayingBar {
                        id: nowPlayingBar
                        objectName: "now-playing-bar"

                        // A file put back into the bar after a start has no page to go back
                        // to: its story's album page is built anew from the catalog.
                        Connections {
                            target: nowPlayingBar.barState
                            function onAlbumWanted(file) {
                                const story = QuillfenAppState.catalog.storyWithAudio(file)
                                if (story !== undefined)
                                    pages.push(albumPage, { story: story }) // qmllint disable unqualified
                            }
                        }
                    }
                }
            }

            // Slot: the credits line, 3 px clear of what is above and below it.
            Loader {
                objectName: "slot-credits"
                Layout.fillWidth: true
                Layout.topMargin: 3
                Layout.bottomMargin: 3
                sourceComponent: Component {
                    AppCredits { }
                }
            }
        }
    }

    Component {
        id: albumPage
        AlbumPlayer { }
    }

    // Ctrl+F and "/" open the search; a text field with the focus keeps its "/". A page that
    // finds in itself with Ctrl+F (the reader) says so: two shortcuts of one key would both
    // stay silent.
    Shortcut {
        sequence: "Ctrl+F"
        enabled: !(pages.currentItem && pages.currentItem.findsWithCtrlF === true) // qmllint disable type
        onActivated: SearchPages.open(pages, Qt.resolvedUrl("StoryPage.qml"))
    }
    Shortcut {
        sequence: "/"
        onActivated: SearchPages.open(pages, Qt.resolvedUrl("StoryPage.qml"))
    }
}
