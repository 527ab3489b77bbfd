#pragma once

// Serialisation of a node by the HTML fragment serialisation rules, as UTF-8.

#include <QByteArray>

namespace html {
class Node;
}

namespace html::detail {

[[nodiscard]] QByteArray serialize(const Node &node);

} // namespace html::detail
