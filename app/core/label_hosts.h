#pragma once

// The label's hosts, as this build names them: the addresses the app accepts from the
// catalog and the pictures it shows come only from these.

#include <QStringList>

// The catalog host, "www." + it and the downloads host, each as the URL parser normalises a
// host (lower case, without the port the build setting may carry).
[[nodiscard]] const QStringList &labelHosts();
