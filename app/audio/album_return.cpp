/*
 * Builds the action that leads from a playing item back to its album page, and filters page
 * properties down to values that can outlive a page. albumReturn walks up the parents of the
 * control block once and captures the stacks and pages found there as guarded pointers. Each run
 * of the action checks these again, closes pages from the outer stack inwards and ends on the
 * remembered page or a newly pushed one. The stacks are driven by name through the meta-object and
 * script engine, not through a C++ stack type.
 */
#include "album_return.h"

#include "audio_log.h"
#include "diagnostics.h"

#include <QJSEngine>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <algorithm>
#include <memory>

// Maps and lists are searched recursively, so one object deep inside makes the whole value fail: a
// map with a text and a list holding an item pointer is not plain. Empty containers pass.
bool isPlainPageData(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type.flags() & (QMetaType::IsPointer | QMetaType::PointerToQObject | QMetaType::PointerToGadget))
        return false;
    // A script value may hold a function or an object of the page.
    if (type == QMetaType::fromType<QJSValue>())
        return false;
    if (type == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant &entry) { return isPlainPageData(entry); });
    }
    if (type == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant &entry) { return isPlainPageData(entry); });
    }
    return true;
}

QVariantMap plainPageProperties(const QVariantMap &properties)
{
    QVariantMap plain;
    for (auto entry = properties.cbegin(); entry != properties.cend(); ++entry) {
        if (isPlainPageData(entry.value()))
            plain.insert(entry.key(), entry.value());
        else
            logDiagnostic(lcAudio(), QStringLiteral("Seiteneigenschaft ohne reine Daten nicht gemerkt: "), entry.key());
    }
    return plain;
}

namespace {

bool isPageStack(const QQuickItem *item)
{
    return item->inherits("QQuickStackView");
}

// A page within its stack, innermost first.
struct PagePlace
{
    QPointer<QQuickItem> stack;
    QPointer<QQuickItem> page;
};

// The child that the walk came from when it meets a stack is that stack's page, not the block
// itself. A null item or one outside a stack gives an empty list.
QList<PagePlace> pagePlacesAround(QQuickItem *item)
{
    QList<PagePlace> places;
    for (QQuickItem *child = item, *parent = item ? item->parentItem() : nullptr; parent;
         child = parent, parent = parent->parentItem()) {
        if (isPageStack(parent))
            places.append(PagePlace { parent, child });
    }
    return places;
}

// The stack's own script methods: its push and pop take script arguments only.
QJSValue callStack(QQuickItem *stack, const char *method, const QJSValueList &arguments)
{
    QJSEngine *engine = qmlEngine(stack);
    if (!engine)
        return {};
    QJSValue view = engine->toScriptValue(stack);
    return view.property(QLatin1String(method)).callWithInstance(view, arguments);
}

// Whether the page is still part of the stack.
bool holds(QQuickItem *stack, QQuickItem *page)
{
    if (!stack || !page)
        return false;
    // The entries are compared by pointer, and the page was checked for null above, so an entry
    // that get() returns as null cannot match.
    const int depth = stack->property("depth").toInt();
    for (int index = 0; index < depth; ++index) {
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(stack, "get", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index));
        if (entry == page)
            return true;
    }
    return false;
}

// The page must be in the stack; both calls in albumReturn ask holds() first. A pop to a given
// item removes what lies above it and keeps the item.
void closeAbove(QQuickItem *stack, QQuickItem *page)
{
    if (stack->property("currentItem").value<QQuickItem *>() == page)
        return;
    if (QJSEngine *engine = qmlEngine(stack))
        callStack(stack, "pop", { engine->toScriptValue(page) });
}

QQuickItem *push(QQuickItem *stack, const PageBuilder &builder)
{
    QJSEngine *engine = qmlEngine(stack);
    if (!engine)
        return nullptr;
    // The address and the properties go in as script values, the properties as one object. A push
    // that yields no item returns null here; albumReturn then remembers null, and the next run
    // pushes again.
    const QJSValue pushed
        = callStack(stack, "push", { QJSValue(builder.page.toString()), engine->toScriptValue(builder.properties) });
    return qobject_cast<QQuickItem *>(pushed.toQObject());
}

} // namespace

std::function<void()> albumReturn(QQuickItem *block, PageBuilder builder)
{
    const QList<PagePlace> places = pagePlacesAround(block);
    // A block outside a stack still gets a callable action, which does nothing.
    if (places.isEmpty())
        return [] {};
    const PagePlace inner = places.constFirst();
    const PagePlace outer = places.constLast();
    // Shared by the copies of the action: a page opened by one run is the one later runs
    // return to.
    auto albumPage = std::make_shared<QPointer<QQuickItem>>(inner.page);
    return [inner, outer, albumPage, builder = std::move(builder)] {
        // The pointer turns null when the stack is destroyed, and then there is nowhere to return
        // to.
        if (!inner.stack)
            return;
        // With a single stack, inner and outer are the same and the step below does all the
        // closing.
        if (inner.stack != outer.stack && holds(outer.stack, outer.page))
            closeAbove(outer.stack, outer.page);
        if (holds(inner.stack, *albumPage)) {
            closeAbove(inner.stack, *albumPage);
            return;
        }
        *albumPage = push(inner.stack, builder);
    };
}
