#pragma once

// How far the keyboard moves a scrolling view (QML singleton ScrollRules): the one rule for
// every view that scrolls by keys. The view asks for the step and moves itself.

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

// What a key does to a scrolling view.
enum class ScrollKey {
    lineUp,
    lineDown,
    pageUp,
    pageDown,
    toBeginning,
    toEnd,
};

// The scrolling keys: Up/Down, Page Up/Page Down, Home/End, Space (Shift+Space goes back a
// page). None for any other key or a key held with Ctrl, Alt or Meta.
[[nodiscard]] std::optional<ScrollKey> scrollKey(int key, int modifiers);

inline constexpr double scrollLineStep = 48;
// A page keeps this much of the previous view in sight, so that the eye finds its line.
inline constexpr double scrollPageOverlap = 48;

// The distance a line or page key moves the content for a view of `viewHeight` (negative:
// back); 0 for the keys that jump to an end.
[[nodiscard]] double keyScrollDistance(ScrollKey key, double viewHeight);

// What the view does for one key press (QML value type scrollStep).
class ScrollStep
{
    Q_GADGET
    QML_VALUE_TYPE(scrollStep)
    QML_UNCREATABLE("Scroll steps come from ScrollRules.keyStep.")
    // Whether the key scrolls at all; the view leaves other keys alone.
    Q_PROPERTY(bool scrolls MEMBER scrolls CONSTANT)
    Q_PROPERTY(bool toBeginning MEMBER toBeginning CONSTANT)
    Q_PROPERTY(bool toEnd MEMBER toEnd CONSTANT)
    // Otherwise the content moves by this much (negative: back).
    Q_PROPERTY(double distance MEMBER distance CONSTANT)

public:
    bool scrolls = false;
    bool toBeginning = false;
    bool toEnd = false;
    double distance = 0;

    bool operator==(const ScrollStep &) const = default;
};

class ScrollRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ScrollRules(QObject *parent = nullptr);

    // The step for a key press in a view `viewHeight` high.
    Q_INVOKABLE static ScrollStep keyStep(int key, int modifiers, double viewHeight);

    // The content position `delta` away from `contentY`, kept between the content's top
    // (`originY`) and the last position at which the content still fills the view (the top
    // when it is shorter).
    Q_INVOKABLE static double movedContentY(
        double contentY, double delta, double originY, double contentHeight, double viewHeight);
};
