import QtQuick
import Quillfen.Toolkit
import QtQuick.Controls

// A page stack whose observers are told about every page pushed and popped, with its route
// name. pushRoute() gives a page a name; pages pushed with push() have none.
StackView {
    id: stack

    property list<RouteObserver> observers
    // The name of the initial item's route.
    property string initialRouteName

    property var _routes: []
    property string _pendingName: initialRouteName

    function pushRoute(name, component, properties) {
        stack._pendingName = name
        const page = stack.push(component, properties || {})
        stack._pendingName = ""
        return page
    }

    // Closes pages until only the first is left.
    function popToFirst() {
        if (stack.depth > 1)
            stack.pop(null)
    }

    function _sync() {
        const now = []
        for (let i = 0; i < stack.depth; ++i)
            now.push(stack.get(i, StackView.DontLoad))
        let kept = 0
        while (kept < stack._routes.length && kept < now.length && stack._routes[kept].page === now[kept])
            ++kept
        const routes = stack._routes.slice(0, kept)
        for (let i = stack._routes.length - 1; i >= kept; --i) {
            const gone = stack._routes[i]
            for (let o = 0; o < stack.observers.length; ++o)
                stack.observers[o].didPop(gone.page, gone.name)
        }
        for (let i = kept; i < now.length; ++i) {
            const route = { page: now[i], name: i === now.length - 1 ? stack._pendingName : "" }
            routes.push(route)
            for (let o = 0; o < stack.observers.length; ++o)
                stack.observers[o].didPush(route.page, route.name)
        }
        stack._routes = routes
    }

    onDepthChanged: stack._sync()
    Component.onCompleted: {
        stack._pendingName = ""
        for (let o = 0; o < stack.observers.length; ++o)
            stack.observers[o].navigator = stack
    }
    Component.onDestruction: {
        for (let o = 0; o < stack.observers.length; ++o)
            stack.observers[o].navigator = null
    }
}
