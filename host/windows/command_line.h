#pragma once

// The process's command line as the app receives it: UTF-8 texts, without the program name.

#include <string>
#include <vector>

// The longest text toUtf8 converts, in UTF-16 units; the rest of a longer text is cut off.
inline constexpr int maxConvertedTextUnits = 32767;

// The process's arguments after the program name, split by the shell's rules. An argument
// that is not valid UTF-16 keeps its place as an empty text.
[[nodiscard]] std::vector<std::string> commandLineArguments();

// Strict conversion: a null text, and a text that is not valid UTF-16 (such as an unpaired
// surrogate), give an empty result.
[[nodiscard]] std::string toUtf8(const wchar_t *text);
