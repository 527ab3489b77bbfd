pragma Singleton
import QtQuick
import Quillfen.Screens

// The route of a section page: named after the section, holding the story shelf for the
// section without empty text and the section page for the others. The navigation bar opens
// it above the main menu, a section tile above the page the tile is on.
QtObject {
    // Made at first use from their files, so that the pages may use this singleton in turn.
    property Component _sectionPage: null
    property Component _storyShelf: null

    function _component(existing, file) {
        if (existing !== null)
            return existing
        const component = Qt.createComponent(Qt.resolvedUrl(file))
        if (component.status === Component.Error)
            throw new Error(component.errorString())
        return component
    }

    // {name, component, properties} for PageStack.pushRoute().
    function sectionRoute(controller, section) {
        const row = LibrarySections.of(section)
        if (row.storyShelf) {
            _storyShelf = _component(_storyShelf, "StoryShelf.qml")
            return { name: row.name, component: _storyShelf, properties: { controller: controller } }
        }
        _sectionPage = _component(_sectionPage, "SectionPage.qml")
        return {
            name: row.name,
            component: _sectionPage,
            properties: { title: row.name, emptyText: row.empty, section: section, controller: controller }
        }
    }

    // Pushes the section's route onto `stack` (a PageStack) and gives the page.
    function open(stack, controller, section) {
        const route = sectionRoute(controller, section)
        return stack.pushRoute(route.name, route.component, route.properties)
    }
}
