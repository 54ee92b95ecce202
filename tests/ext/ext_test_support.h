// What the extension tests share: the native table and the package table emptied around each
// test, the debug console captured, a working folder (with "assets/") as the current directory,
// and the probe library's accessors reached through its own handle.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "core/hooks.h"
#include "core/runner_options.h"
#include "ext/extension_package.h"
#include "ext/native_lib.h"
#include "support/test_support.h"

namespace ext_test {

inline std::string& Captured() {
    static std::string text;
    return text;
}

// Number of times `needle` occurs in `text`.
inline int Occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

class ExtTest : public tessel_test::SaveAreaTest {
protected:
    void SetUp() override {
        SaveAreaTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(work_.Path().c_str()), 0);
        ASSERT_EQ(mkdir("assets", 0755), 0);
        NativeLib_Reset();
        Extension_ResetPackages();
        RunnerOptions.noExtensions = false;
        Captured().clear();
        g_DebuggerConsoleOutput = [](const char* text) { Captured() += text; };
    }
    void TearDown() override {
        g_DebuggerConsoleOutput = Debug_NoConsoleOutput;
        RunnerOptions.noExtensions = false;
        NativeLib_Reset();
        Extension_ResetPackages();
        if (probe_) dlclose(probe_);
        EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
        SaveAreaTest::TearDown();
    }

    // A symbol of the probe library as the runtime loaded it (the same copy: same path).
    template <typename T>
    T Probe(const char* name) {
        if (!probe_) probe_ = dlopen(EXT_PROBE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        if (!probe_) probe_ = dlopen(EXT_PROBE_LIBRARY, RTLD_NOW);
        return probe_ ? reinterpret_cast<T>(dlsym(probe_, name)) : nullptr;
    }

    tessel_test::TempDir work_;

private:
    std::string old_cwd_;
    void* probe_ = nullptr;
};

}  // namespace ext_test
