#pragma once

// The stubs' shared record: every line goes to one file beside the program under test, which
// the Linux side of the test reads once the program has ended.

#include <cstdint>
#include <string>
#include <windows.h>

// The folder of the running program, with a trailing backslash.
std::wstring programFolder();

// Appends the line to engine_calls.log in the program's folder.
void record(const std::string &line);

[[nodiscard]] std::string utf8Of(const wchar_t *text);
[[nodiscard]] std::string hexOf(const std::uint8_t *data, std::size_t size);
[[nodiscard]] std::string hexOf(const std::string &bytes);
