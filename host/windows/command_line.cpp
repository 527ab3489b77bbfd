/*
 * Splits the process's wide command line and converts each argument to UTF-8; an argument that
 * fails to convert is still added, so the positions of the others do not shift.
 */
#include "command_line.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <memory>

namespace {

// CommandLineToArgvW puts the pointers and their texts in one block, so a single LocalFree
// releases both.
struct LocalRelease
{
    void operator()(wchar_t **arguments) const { LocalFree(arguments); }
};

} // namespace

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    const std::unique_ptr<wchar_t *, LocalRelease> split(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!split)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(toUtf8(split.get()[i]));
    return arguments;
}

std::string toUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    const int length = static_cast<int>(wcsnlen(text, maxConvertedTextUnits));
    // This call only measures. As the length is given explicitly, the size counts no terminating
    // NUL; an empty text measures 0 and returns below like an invalid one.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string converted(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, converted.data(), size, nullptr, nullptr)
        != size)
        return {};
    return converted;
}
