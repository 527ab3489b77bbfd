#pragma once

// Where the app's files are and what its entry point receives: the record the engine host
// window hands to the engine. It owns its texts.

#include <cstdint>
#include <string>
#include <vector>

struct EngineProject
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    // Empty: the app library's default entry point.
    std::string entryPoint;
    std::vector<std::string> entryPointArguments;
    // The engine's option flags; 0 keeps its defaults.
    std::uint32_t flags = 0;
};

// The installed layout: the engine's asset folder, the Unicode data file and the app library
// in `dataFolder`. The paths stay relative; the engine resolves them.
[[nodiscard]] EngineProject engineProjectOn(const std::wstring &dataFolder);
