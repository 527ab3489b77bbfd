/*
 * Limits a keyboard scroll step to the range the content allows.
 */
#include "scroll_rules.h"

#include <algorithm>

ScrollRules::ScrollRules(QObject *parent)
    : QObject(parent)
{
}

double ScrollRules::movedContentY(double contentY, double delta, double contentHeight, double viewHeight)
{
    // Never negative, as clamp needs ordered bounds. Content 1000 in a view of 400 gives 600, so
    // 550 moved by 100 stops at 600.
    const double last = std::max(0.0, contentHeight - viewHeight);
    return std::clamp(contentY + delta, 0.0, last);
}
