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
    // The control that opened the page popped last, and whether it showed the keyboard's ring.
    property var _opener: null
    property bool _openerByKeyboard: false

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
        if (kept < stack._routes.length && kept === now.length) {
            stack._opener = stack._routes[kept].opener
            stack._openerByKeyboard = stack._routes[kept].byKeyboard
            if (!stack.busy)
                refocus.restart()
        }
        for (let i = stack._routes.length - 1; i >= kept; --i) {
            const gone = stack._routes[i]
            for (let o = 0; o < stack.observers.length; ++o)
                stack.observers[o].didPop(gone.page, gone.name)
        }
        for (let i = kept; i < now.length; ++i) {
            // The focus is still where the user was when a page is pushed.
            const opener = i > 0 ? stack.Window.activeFocusItem : null
            const route = { page: now[i], name: i === now.length - 1 ? stack._pendingName : "", opener: opener,
                            byKeyboard: !!opener && opener.visualFocus === true }
            routes.push(route)
            for (let o = 0; o < stack.observers.length; ++o)
                stack.observers[o].didPush(route.page, route.name)
        }
        stack._routes = routes
    }

    // Back returns the focus to the control that opened the page, once the page below shows.
    function _focusOpener() {
        const opener = stack._opener
        stack._opener = null
        let inside = opener
        while (inside && inside !== stack.currentItem)
            inside = inside.parent
        if (inside && opener.visible)
            opener.forceActiveFocus(stack._openerByKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    onDepthChanged: stack._sync()
    onBusyChanged: if (!stack.busy && stack._opener) refocus.restart()

    // After the events of the finished transition, in which the page below takes the focus.
    Timer {
        id: refocus
        interval: 0
        onTriggered: stack._focusOpener()
    }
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
