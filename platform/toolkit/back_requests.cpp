#include "back_requests.h"

bool BackRequests::isBackKey(int key, int modifiers)
{
    // The keypad flag comes with arrow keys on some keyboards; it does not change the key.
    const auto pressed = Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape)
        return pressed == Qt::NoModifier;
    if (key == Qt::Key_Left)
        return pressed == Qt::AltModifier;
    return key == Qt::Key_Back;
}
