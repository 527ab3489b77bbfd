/*
 * Turns a key press into a scroll step, and a step into a content position kept within its limits,
 * without holding state. keyStep names the key's action through scrollKey, then measures it with
 * keyScrollDistance. That distance can serve as the delta of movedContentY.
 */
#include "scroll_rules.h"

#include <algorithm>

std::optional<ScrollKey> scrollKey(int key, int modifiers)
{
    // The keypad flag comes with the arrow and page keys of many keyboards.
    const int held = modifiers & ~Qt::KeypadModifier;
    // Shift passes this test, so Shift+Down still moves one line; only Space reads it below.
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool shift = (held & Qt::ShiftModifier) != 0;
    switch (key) {
    case Qt::Key_Up:
        return ScrollKey::lineUp;
    case Qt::Key_Down:
        return ScrollKey::lineDown;
    case Qt::Key_PageUp:
        return ScrollKey::pageUp;
    case Qt::Key_PageDown:
        return ScrollKey::pageDown;
    case Qt::Key_Home:
        return ScrollKey::toBeginning;
    case Qt::Key_End:
        return ScrollKey::toEnd;
    case Qt::Key_Space:
        return shift ? ScrollKey::pageUp : ScrollKey::pageDown;
    default:
        return std::nullopt;
    }
}

double keyScrollDistance(ScrollKey key, double viewHeight)
{
    // A view 600 high gives a page of 552; under 96 the page stays at 48, so it never shrinks to
    // zero or turns backwards.
    const double page = std::max(scrollLineStep, viewHeight - scrollPageOverlap);
    switch (key) {
    case ScrollKey::lineUp:
        return -scrollLineStep;
    case ScrollKey::lineDown:
        return scrollLineStep;
    case ScrollKey::pageUp:
        return -page;
    case ScrollKey::pageDown:
        return page;
    case ScrollKey::toBeginning:
    case ScrollKey::toEnd:
        return 0;
    }
    return 0;
}

ScrollRules::ScrollRules(QObject *parent)
    : QObject(parent)
{ }

ScrollStep ScrollRules::keyStep(int key, int modifiers, double viewHeight)
{
    const std::optional<ScrollKey> pressed = scrollKey(key, modifiers);
    if (!pressed)
        return {};
    // Home and End carry distance 0, so only their flags tell them from no movement.
    return ScrollStep {
        .scrolls = true,
        .toBeginning = *pressed == ScrollKey::toBeginning,
        .toEnd = *pressed == ScrollKey::toEnd,
        .distance = keyScrollDistance(*pressed, viewHeight),
    };
}

double ScrollRules::movedContentY(
    double contentY, double delta, double originY, double contentHeight, double viewHeight)
{
    // Content 1000 high in a view of 600 from origin 0 stops at 400; for shorter content the max
    // keeps this at originY, as std::clamp needs bounds in order.
    const double last = originY + std::max(0.0, contentHeight - viewHeight);
    return std::clamp(contentY + delta, originY, last);
}
