// external_define, external_call and external_free over the probe library: the argument rules,
// binding and calling, and where libraries may come from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "core/save_area.h"
#include "ext/ext_install.h"
#include "ext/ext_test_support.h"
#include "run_call_support.h"

namespace {

// Defines, calls and frees functions of native libraries through the external built-ins, and
// checks which arguments and library locations are refused. Define lays out an argument list,
// DefineError runs it and returns the script error text, and a successful external_define gives
// the id that external_call takes first. The library tests write files under the relative folder
// assets and in the save area, so they depend on the working directory in force.
class ExternalBuiltinsTest : public ext_test::ExtTest {
protected:
    // Overriding hides the base SetUp, so it is called explicitly, and before the hooks are
    // installed.
    void SetUp() override {
        ExtTest::SetUp();
        Ext_InstallHooks();
    }

    MiscTableScope table_;

    // The arguments of external_define: library, name, call kind 0, the result kind, the count and
    // the argument kinds.
    static std::vector<V> Define(const char* library, const char* name, int result_kind, int count,
                                 const std::vector<int>& kinds) {
        // The count is passed separately from the kinds so that a test can make them disagree. A
        // well-formed list has 5 + count values.
        std::vector<V> args = {library, name, 0, result_kind, count};
        for (int k : kinds) args.push_back(k);
        return args;
    }
    static std::string DefineError(const std::vector<V>& args) {
        return ScriptErrorOf([&] { CallArgs("external_define", args); });
    }
};

TEST_F(ExternalBuiltinsTest, ArgumentRules) {
    const char* wrong_count = "Wrong number of arguments to external_define()";
    const char* too_many = "DLL functions can have at most 16 arguments";
    const char* strings = "DLL functions with more than 4 arguments cannot have string arguments";
    // An empty error means the definition is accepted. Kind 1 marks a string argument and 0 a
    // real. Four strings pass, but one string among five arguments does not, and 17 arguments
    // exceed the limit of 16. A missing symbol and a missing library give the same text.
    const struct {
        std::vector<V> args;
        const char* error;
    } cases[] = {
        {Define("libextprobe.so", "Probe_5001", 1, 5, {0, 0, 0, 0, 0}), ""},
        {Define("libextprobe.so", "Probe_22221", 0, 4, {1, 1, 1, 1}), ""},
        {Define("libextprobe.so", "Probe_5001", 0, 5, {0, 0, 1, 0, 0}), strings},
        {Define("libextprobe.so", "Probe_17001", 0, 17, std::vector<int>(17, 0)), too_many},
        {Define("libextprobe.so", "Probe_11", 0, 1, {}), wrong_count},
        {Define("libextprobe.so", "Probe_11", 0, 1, {0, 0}), wrong_count},
        {{"libextprobe.so", "Probe_11", 0, 0}, wrong_count},
        {Define("libextprobe.so", "NoSuchSymbol", 0, 0, {}), "Error defining an external function."},
        {Define("libnothing.so", "Probe_11", 0, 1, {0}), "Error defining an external function."},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const V& a : c.args) shown += ::testing::PrintToString(a) + " ";
        EXPECT_EQ(DefineError(c.args), c.error) << shown;
    }
}

TEST_F(ExternalBuiltinsTest, BoundFunctionsAreCalledByTheirIds) {
    const V five = CallArgs("external_define", Define("libextprobe.so", "Probe_5001", 0, 5, {0, 0, 0, 0, 0}));
    ASSERT_TRUE(five.IsNumber());
    ASSERT_GE(five.Real(), 0) << ext_test::Captured();
    // The probe answers its signature code plus the sum of the reals it received.
    EXPECT_EQ(CallArgs("external_call", {five, 1, 2, 3, 4, 5}).Real(), 5016);

    const V texts = CallArgs("external_define", Define("libextprobe.so", "Probe_22221", 0, 4, {1, 1, 1, 1}));
    ASSERT_GE(texts.Real(), 0);
    EXPECT_EQ(CallArgs("external_call", {texts, "a", "b", "c", "d"}).Real(), 22221);
    const auto last_text = Probe<const char* (*)(int)>("Probe_LastText");
    ASSERT_NE(last_text, nullptr);
    // The index counts from zero, so 3 is the fourth text.
    EXPECT_STREQ(last_text(3), "d");

    // The last id is larger than both bound ids, as neither is negative. Unknown ids answer -1.
    for (double id : {-1.0, -7.0, 1000.0, five.Real() + texts.Real() + 1})
        EXPECT_EQ(CallArgs("external_call", {id}).Real(), -1) << id;
    EXPECT_EQ(CallArgs("external_call", {}).Real(), -1);
    CallArgs("external_free", {EXT_PROBE_LIBRARY});
    // Freeing clears the handle but keeps the entry, so the old id can still be looked up.
    EXPECT_EQ(NativeFunction_Get(static_cast<int>(five.Real()))->handle, nullptr);
}

// Only the bundle and the program's folder: never a name that escapes them, never the save area.
TEST_F(ExternalBuiltinsTest, LibrariesComeOnlyFromTheBundleOrTheProgramFolder) {
    tessel_test::WriteFileBytes("assets/libbundled.so", tessel_test::ReadFileBytes(EXT_PROBE_LIBRARY));
    const V bundled = CallArgs("external_define", Define("libbundled.so", "Probe_11", 0, 1, {0}));
    EXPECT_GE(bundled.Real(), 0) << ext_test::Captured();

    Game_SetDisplayName("ExtBuiltinsPlanted");
    const std::string save = Platform_GetSavePrePend();
    ASSERT_FALSE(save.empty());
    const std::string marker = work_.File("planted-was-loaded");
    setenv("TESSEL_PLANTED_MARKER", marker.c_str(), 1);
    tessel_test::WriteFileBytes(save + "libplanted.so", tessel_test::ReadFileBytes(EXT_PLANTED_LIBRARY));
    // The link lies inside assets while its target is in the save area, so its name alone does not
    // show that it leads out.
    ASSERT_EQ(symlink((save + "libplanted.so").c_str(), "assets/libescape.so"), 0);
    for (const std::string& name :
         {std::string("libplanted.so"), save + "libplanted.so", std::string("escape.so"),
          std::string("assets/../../libplanted.so"), std::string("../libplanted.so")}) {
        // Emptied on each pass, so the message found below belongs to this name.
        ext_test::Captured().clear();
        EXPECT_EQ(DefineError(Define(name.c_str(), "Probe_11", 0, 1, {0})),
                  "Error defining an external function.")
            << name;
        EXPECT_NE(ext_test::Captured().find("error trying to load "), std::string::npos) << name;
    }
    struct stat st;
    // The error text cannot prove that nothing was loaded, since a loaded library without the
    // symbol gives the same one. A constructor runs on loading, so the absent marker file is the
    // evidence.
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "the planted library ran its constructor";
    unsetenv("TESSEL_PLANTED_MARKER");
    Game_SetDisplayName("");
}

TEST_F(ExternalBuiltinsTest, ResultStaysMinusOneWhenBindingFails) {
    // With errors suppressed the call returns and its result can be read. CallArgs starts that
    // result as undefined, so the -1 was written during the call.
    g_RuntimeErrorsSuppressed = true;
    const V failed = CallArgs("external_define", Define("libnothing.so", "Probe_11", 0, 1, {0}));
    g_RuntimeErrorsSuppressed = false;
    // Both globals are reset so that the failure does not carry over into later tests.
    g_RuntimeErrorFlag = false;
    EXPECT_EQ(failed.Real(), -1);
}

}  // namespace
