#pragma once

// A call stack taken at one moment, turned into text only when someone prints it, so that
// taking one costs little more than walking the stack.

#include <QList>
#include <QString>
#include <QStringList>

class StackTrace
{
public:
    // The stack of the calling thread, without this function's own frame.
    [[nodiscard]] static StackTrace capture();

    [[nodiscard]] bool isEmpty() const { return m_frames.isEmpty(); }
    // One frame a line, innermost first: "#<n> <function or module> [<address>]".
    [[nodiscard]] QString toString() const;

private:
    QList<void *> m_frames;
};
