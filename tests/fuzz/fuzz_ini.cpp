// Ini files: the text is written to the bundle and read as the engine reads options and settings.
#include <cstdio>

#include "core/ini_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::InitRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen("assets/fuzz.ini", "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    IniFile ini("fuzz.ini");
    for (const IniSection* section = ini.Sections(); section; section = section->next)
        for (const char* key : {"DisplayName", "Debug", "", "a"}) ini.FindKey(section->name.c_str(), key);
    ini.FindKey("Linux", "DisplayName");
    return 0;
}
