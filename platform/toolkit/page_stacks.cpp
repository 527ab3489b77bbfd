/*
 * Walks up the visual parents, starting above the item, and matches the stack view by class name.
 */
#include "page_stacks.h"

QQuickItem *PageStacks::nearest(QQuickItem *item)
{
    for (QQuickItem *above = item ? item->parentItem() : nullptr; above; above = above->parentItem()) {
        if (above->inherits("QQuickStackView"))
            return above;
    }
    return nullptr;
}
