#include "engine_project.h"

EngineProject engineProjectOn(const std::wstring &dataFolder)
{
    EngineProject project;
    // The asset folder's name is the engine library's.
    project.assetsPath = dataFolder + L"\\quillfen_assets";
    project.icuDataPath = dataFolder + L"\\icudtl.dat";
    project.appLibraryPath = dataFolder + L"\\app.so";
    return project;
}
