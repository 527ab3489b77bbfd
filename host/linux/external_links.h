#pragma once

// How the Linux host opens the addresses that the external-links channel accepts.

#include "external_links_channel.h"

#include <string>

// Runs xdg-open with the address as its only argument, straight from the program search
// path (no shell), and waits for it: true when it exits with 0.
[[nodiscard]] bool openWithXdgOpen(const std::string &address);
