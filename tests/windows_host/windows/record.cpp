/*
 * Builds lines of plain text and appends them to a log beside the running executable. The
 * converters turn UTF-16 into UTF-8 and raw bytes into lowercase hex, so that a caller can put one
 * line together and pass it to record, which opens and closes the file on each call.
 */
#include "record.h"

std::wstring programFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(length);
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

void record(const std::string &line)
{
    const std::wstring path = programFolder() + L"engine_calls.log";
    const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string utf8Of(const wchar_t *text)
{
    if (!text)
        return "(null)";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string converted(std::size_t(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    // The size counted the terminator because the length argument was -1: L"ab" gives 3 and
    // shrinks to 2. A failed conversion gives 0, which ends as an empty string.
    converted.resize(converted.size() - 1);
    return converted;
}

std::string hexOf(const std::uint8_t *data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(digits[data[i] >> 4]);
        hex.push_back(digits[data[i] & 15]);
    }
    return hex;
}

std::string hexOf(const std::string &bytes)
{
    return hexOf(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}
