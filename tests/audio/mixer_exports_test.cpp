// The mixer as other code sees it: a shared object that links nothing of the runtime reaches the
// program's own mixer through the dynamic linker, and the programs export its functions and no
// other name of the runtime.
#include <dlfcn.h>
#include <elf.h>

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "mixer_fixture.h"
#include "support/elf_symbols.h"

namespace mixer_test {
namespace {

using ExportsTest = MixerTest;

std::set<std::string> ListedNames() {
    std::ifstream list(TESSEL_SOURCE_DIR "/src/audio/mixer_exports.list");
    std::set<std::string> names;
    std::string line;
    while (std::getline(list, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.back() != ';' || line[start] == '}') continue;
        names.insert(line.substr(start, line.size() - start - 1));
    }
    return names;
}

// What the C++ library, the sanitizers and the linker put there of their own: names of the std
// namespace (copied vtables, replaced operators), and markers; and the physics library's classes
// ("b2…") whose type information the program carries because it derives from them.
bool IsLibraryName(const std::string& name) {
    // Instances of std templates the program did not inline (their demangled form starts with the
    // return type).
    for (const char* prefix : {"_ZNSt", "_ZNKSt", "_ZSt"}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    int status = -1;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    std::string text = status == 0 ? demangled : name;
    std::free(demangled);
    for (const char* prefix : {"vtable for ", "VTT for ", "typeinfo for ", "typeinfo name for "}) {
        if (text.rfind(prefix, 0) == 0) text.erase(0, std::strlen(prefix));
    }
    for (const char* prefix :
         {"std::", "operator new", "operator delete", "__asan", "__ubsan", "__sanitizer", "__lsan", "b2"}) {
        if (text.rfind(prefix, 0) == 0) return true;
    }
    static const std::set<std::string> markers = {"__bss_start", "_edata", "_end", "_IO_stdin_used"};
    return markers.count(text) > 0;
}

TEST(MixerExports, TheListHoldsTheFortyFunctions) {
    const std::set<std::string> names = ListedNames();
    EXPECT_EQ(names.size(), 40u);
    for (const char* name : {"alcOpenDevice", "alcCaptureSamples", "alcProcessContext", "alGetError",
                             "alListenerfv", "alSourceUnqueueBuffers", "alGetBufferi"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST(MixerExports, ProgramsExportTheMixerAndNothingElseOfTheRuntime) {
    const std::set<std::string> names = ListedNames();
    for (const std::string& path : {std::string("/proc/self/exe"), std::string(TESSEL_VESPERTUNE_PATH)}) {
        const tessel_test::DynamicInfo info = tessel_test::ReadDynamicInfo(path);
        for (const std::string& name : names) {
            ASSERT_EQ(info.defined.count(name), 1u) << path << ": " << name;
            EXPECT_EQ(info.defined.at(name), STT_FUNC) << path << ": " << name;
        }
        for (const auto& [name, type] : info.defined) {
            EXPECT_TRUE(names.count(name) || IsLibraryName(name)) << path << " exports " << name;
        }
    }
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "Mixer_SetBufferName"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "Mixer_FindSource"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "alGenSources"), reinterpret_cast<void*>(&alGenSources));
}

TEST_F(ExportsTest, ASharedObjectReachesTheSameMixer) {
    void* probe = dlopen(MIXER_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(probe, nullptr) << dlerror();
    using GenSources = int (*)(int, uint32_t*);
    auto gen = reinterpret_cast<GenSources>(dlsym(probe, "MixerProbe_GenSources"));
    ASSERT_NE(gen, nullptr);

    EXPECT_EQ(NewSource(), 1u);
    uint32_t ids[2] = {0, 0};
    EXPECT_EQ(gen(2, ids), AL_NO_ERROR);
    EXPECT_EQ(ids[0], 2u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_NE(Source(3), nullptr);
    EXPECT_EQ(NewSource(), 4u);

    // Its errors are the program's errors, in both directions.
    EXPECT_EQ(gen(1, nullptr), AL_INVALID_VALUE);
    alDistanceModel(7);
    EXPECT_EQ(gen(0, ids), AL_INVALID_VALUE);
    EXPECT_EQ(gen(0, ids), AL_NO_ERROR);
    alGenSources(1, nullptr);
    EXPECT_EQ(gen(0, ids), AL_INVALID_VALUE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    dlclose(probe);
}

}  // namespace
}  // namespace mixer_test
