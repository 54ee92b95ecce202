// Loading, binding and calling real native libraries: the probe library beside the program (and
// a copy under a later name pattern), the planted copy in the save area that must never load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/arg_access.h"
#include "core/save_area.h"
#include "data/ds_map.h"
#include "ext/hooks.h"
#include "ext_test_support.h"
#include "net/async_load.h"
#include "net/hooks.h"

namespace ext_test {
namespace {

using LastCode = int (*)();
using LastReal = double (*)(int);
using LastText = const char* (*)(int);
using Counter = int (*)();
using ResetFn = void (*)(int);

// The tests bind symbols of real native libraries with External_Define, call them by record index
// through NativeLib_Call, and then compare two views of the same call: the result written on the
// runner's side and what the library recorded, read through its own accessors. The log text from
// Captured() shows which files were tried and why a load failed, so it is cleared before lines are
// counted or matched from the start. The library's record of its last call, the table of bound
// functions and RunnerOptions are shared state. Cases that count calls therefore run Probe_Reset
// first, and indexes are given out in binding order.
RValue Real(double v) {
    return RValue_Real(v);
}

// The returned value holds a string that the caller must release, through FreeAll when it sits in
// an argument vector or with RValue_Free when it stands alone.
RValue Text(const char* text) {
    RValue v;
    RValue_InitString(&v, text);
    return v;
}

// The values are released in place but stay in the vector, so call this once per vector and only
// after the last check that reads a text from it.
void FreeAll(std::vector<RValue>& values) {
    for (RValue& v : values) RValue_Free(&v);
}

class NativeLibTest : public ExtTest {};

TEST_F(NativeLibTest, OpenMapsIntoTheProgramFolderAndReusesTheHandle) {
    char path[kNativePathSize];
    // NativeLib_Open also writes the full path it settled on into the second argument. It does so
    // on failure too, which the second half of this test relies on.
    void* handle = NativeLib_Open("libextprobe.so", path);
    ASSERT_NE(handle, nullptr) << Captured();
    EXPECT_EQ(path[0], '/');
    EXPECT_STREQ(path, EXT_PROBE_LIBRARY);
    const int32_t flags[1] = {0};
    // Index 0 is right only because no function has been bound before this point in the test.
    ASSERT_EQ(External_Define("libextprobe.so", "Probe_11", 0, 1, flags, 0), 0);
    // dlopen returns the same handle for a library that is already loaded and counts each open.
    // The handles can therefore be compared directly, and the dlclose below takes back one open
    // without unloading the library under the record.
    EXPECT_EQ(NativeLib_Open("libextprobe.so", path), NativeFunction_Get(0)->handle);
    dlclose(handle);

    Captured().clear();
    EXPECT_EQ(NativeLib_Open("libnothing.so", path), nullptr);
    const std::string missing = std::string(path);
    EXPECT_EQ(missing[0], '/') << "never handed to the loader's own search";
    // Calling rfind with position 0 can match only at the start, so a result of 0 means that the
    // log begins with this text.
    EXPECT_EQ(Captured().rfind("error trying to load " + missing + " - ", 0), 0u) << Captured();
}

TEST_F(NativeLibTest, RefusedNamesGiveTheLoadFailureLine) {
    // The link sits inside the assets folder and has a harmless-looking name, but its target lies
    // elsewhere. The name is refused only if the check follows the link before it compares
    // folders.
    symlink(EXT_PROBE_LIBRARY, "assets/libescape.so");
    // Each reason is a fragment of the expected log line. The second case hides the ".." behind a
    // leading folder, so looking at the start of the name alone would miss it.
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"../libextprobe.so", "\"..\""}, {"sub/../../libextprobe.so", "\"..\""},
        {EXT_PROBE_LIBRARY, "absolute"}, {"libescape.so", "outside the game's folders"},
        {"", "no library name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prefix check below looks at the start of the whole log, so the previous case's line
        // must go first.
        Captured().clear();
        char path[kNativePathSize];
        EXPECT_EQ(NativeLib_Open(c.name, path), nullptr);
        EXPECT_EQ(Captured().rfind("error trying to load ", 0), 0u) << Captured();
        EXPECT_NE(Captured().find(c.reason), std::string::npos) << Captured();
    }
}

TEST_F(NativeLibTest, ALibraryPlantedInTheSaveAreaIsNeverLoaded) {
    Game_SetDisplayName("ExtPlanted");
    // The save folder depends on the display name set just above, so it is read after that call.
    // Were it empty, the files planted below would land in the working folder instead.
    const std::string save = Platform_GetSavePrePend();
    ASSERT_FALSE(save.empty());
    const std::string marker = work_.File("planted-was-loaded");
    // A library's constructor runs while dlopen loads it, before any symbol is looked up. The
    // marker path must therefore be in the environment before the binding is attempted.
    setenv("TESSEL_PLANTED_MARKER", marker.c_str(), 1);
    // The planted file is written under the requested name and under the first two names derived
    // from it, so a search of the save area would meet it at the earliest patterns.
    const std::vector<uint8_t> planted = tessel_test::ReadFileBytes(EXT_PLANTED_LIBRARY);
    for (const char* name : {"extprobe.so", "libextprobe.so", "extprobe.dll"})
        tessel_test::WriteFileBytes(save + name, planted);
    const int32_t flags[1] = {0};
    const int index = External_Define("extprobe.dll", "Probe_11", 0, 1, flags, 0);
    ASSERT_GE(index, 0) << Captured();
    // The binding must still succeed, with the copy beside the program. A plain failure to load
    // would also leave no marker and would prove nothing.
    EXPECT_STREQ(NativeFunction_Get(index)->libraryPath, EXT_PROBE_LIBRARY);
    struct stat st;
    // A nonzero result from stat means that the marker file does not exist.
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "the planted library ran its constructor";
    // This is stricter than the marker check: a path in the save area may not even appear as a
    // failed attempt.
    EXPECT_EQ(Captured().find("error trying to load " + save), std::string::npos) << Captured();
    // The environment and the display name outlive the test, so both are put back for the tests
    // that follow.
    unsetenv("TESSEL_PLANTED_MARKER");
    Game_SetDisplayName("");
}

TEST_F(NativeLibTest, ALibraryInTheBundleComesFirst) {
    // The probe is copied under a name that exists only in the bundle. The request for
    // "Bundled.so" then has to be lowercased and given the "lib" prefix before it matches this
    // file.
    tessel_test::WriteFileBytes("assets/libbundled.so", tessel_test::ReadFileBytes(EXT_PROBE_LIBRARY));
    const int32_t flags[1] = {0};
    const int index = External_Define("Bundled.so", "Probe_11", 0, 1, flags, 0);
    ASSERT_GE(index, 0) << Captured();
    EXPECT_EQ(std::string(NativeFunction_Get(index)->libraryPath), work_.Path() + "/assets/libbundled.so");
}

TEST_F(NativeLibTest, NamePatternsAreTriedInOrderUpToTheFirstThatLoads) {
    const int32_t flags[1] = {0};
    const int index = External_Define("extpattern.dll", "Probe_11", 0, 1, flags, 0);
    ASSERT_GE(index, 0) << Captured();
    // These are the names expected to fail, in the order they are tried. The eighth,
    // libextpattern_linux_arm.so, is the one that exists and loads.
    const char* tried[] = {"extpattern.dll",      "extpattern.so",          "libextpattern.so",
                           "extpattern_linux.so", "libextpattern_linux.so", "extpattern_arm.so",
                           "libextpattern_arm.so"};
    // Each search starts where the previous name was found, so a name logged before its
    // predecessor is not found and the order is checked along with the presence.
    size_t at = 0;
    for (const char* name : tried) {
        // The leading slash ties the match to a whole file name. Without it "extpattern.so" would
        // also match inside "libextpattern.so".
        const std::string line = std::string("/") + name + " - ";
        const size_t found = Captured().find(line, at);
        ASSERT_NE(found, std::string::npos) << name << "\n" << Captured();
        at = found;
    }
    // One failure line is expected for each entry of the list above, and none for the name that
    // loads.
    EXPECT_EQ(Occurrences(Captured(), "error trying to load"), 7) << Captured();
    EXPECT_EQ(Captured().find("armeabi"), std::string::npos) << "no later name is tried";
    EXPECT_NE(std::string(NativeFunction_Get(index)->libraryPath).find("libextpattern_linux_arm.so"),
              std::string::npos);

    // Occurrences counts over the whole log, so each of the next two counts needs an empty one.
    Captured().clear();
    EXPECT_EQ(External_Define("nodot", "Probe_11", 0, 1, flags, 0), -1);
    EXPECT_EQ(Occurrences(Captured(), "error trying to load"), 1) << "a name without '.' fails at once";
    Captured().clear();
    EXPECT_EQ(External_Define("absent.so", "Probe_11", 0, 1, flags, 0), -1);
    // No file matches here, so the search runs through every pattern and the count gives the full
    // length of the list: 17 names against the 8 reached above.
    EXPECT_EQ(Occurrences(Captured(), "error trying to load"), 17) << Captured();
}

TEST_F(NativeLibTest, BindingRulesAndTheTable) {
    // Only the sixth argument is a string. One text is enough to refuse a signature of more than
    // four arguments, while six reals would be accepted.
    const int32_t strings[6] = {0, 0, 0, 0, 0, 1};
    // There are seventeen flags so that the call claiming 17 arguments has a flag behind each of
    // them and is refused for its count alone.
    const int32_t none[17] = {};
    EXPECT_EQ(External_Define("libextprobe.so", "Probe_5001", 0, 17, none, 0), -1) << "above 16";
    EXPECT_EQ(External_Define("libextprobe.so", "Probe_6001", 0, 6, strings, 0), -1) << "string above 4";
    EXPECT_EQ(External_Define("libextprobe.so", "NoSuchSymbol", 0, 0, none, 0), -1);
    // None of the refusals above may leave a record behind, otherwise the next binding would not
    // get index 0.
    EXPECT_EQ(NativeFunction_Count(), 0) << "a missing symbol is not counted";
    std::string long_name(600, 'x');
    EXPECT_EQ(External_Define("libextprobe.so", long_name.c_str(), 0, 0, none, 0), -1);

    const int32_t one_string[1] = {1};
    // The record starts with call kind 1, one string argument and a real result. The next call
    // changes the last two and tries to change the first.
    const int first = External_Define("libextprobe.so", "Probe_21", 1, 1, one_string, 0);
    ASSERT_EQ(first, 0);
    const int32_t real[2] = {0, 0};
    // The library and symbol find the existing record. Its count, flags and return kind are
    // overwritten, and the pointer fetched below shows the new values under the old index.
    EXPECT_EQ(External_Define("libextprobe.so", "Probe_21", 0, 2, real, 1), first)
        << "same library and symbol";
    NativeFunction* f = NativeFunction_Get(first);
    EXPECT_EQ(f->argCount, 2);
    EXPECT_EQ(f->argIsString[0], 0);
    EXPECT_EQ(f->returnsString, 1);
    EXPECT_EQ(f->callKind, 1) << "the call kind stays";
    // A count of -1 is stored as it is, and the null flag pointer is accepted because there are no
    // flags to copy.
    EXPECT_EQ(External_Define("libextprobe.so", "Probe_21", 0, -1, nullptr, 0), first) << "copies no flags";
    EXPECT_EQ(f->argCount, -1);

    const int handler = External_Define("libextprobe.so", "Handler", 0, 3, none, 0);
    ASSERT_EQ(handler, 1);
    // Kind 0 was passed in, yet the record carries the handler kind: the binding picks it for this
    // symbol and does not take the caller's word.
    EXPECT_EQ(NativeFunction_Get(handler)->callKind, kNativeCallHandler);
    // Two records exist, so 2 is the first index past the end. Both ends of the range give null.
    EXPECT_EQ(NativeFunction_Get(2), nullptr);
    EXPECT_EQ(NativeFunction_Get(-1), nullptr);
}

TEST_F(NativeLibTest, HandlerFunctionsAreCalledWhateverTheCount) {
    // Three arguments are declared but two are passed below. For a fixed signature such a mismatch
    // calls nothing, while a handler is run with the count it is given.
    const int index = External_Define("libextprobe.so", "Handler", 0, 3, nullptr, 0);
    ASSERT_GE(index, 0);
    RunnerOptions.noExtensions = true;  // handler functions still run
    std::vector<RValue> args = {Real(7), Text("x")};
    RValue result = Real(-1);
    NativeLib_Call(nullptr, nullptr, index, 2, args.data(), &result);
    EXPECT_EQ(result.Kind(), kValueNumber);
    EXPECT_EQ(result.real, 2007.0);
    FreeAll(args);
}

TEST_F(NativeLibTest, FixedShapesReceiveWhatTheirDeclaredKindsSay) {
    // The loops cover every mix of real and text arguments for zero to four arguments, each with
    // both return kinds: 1 + 2 + 4 + 8 + 16 = 31 mixes, so 62 signatures.
    for (int argc = 0; argc <= 4; ++argc) {
        for (unsigned mask = 0; mask < (1u << argc); ++mask) {
            for (int returns_string = 0; returns_string <= 1; ++returns_string) {
                // The code spells the signature in decimal digits, 1 for a real and 2 for a text.
                // The units digit is the return kind and the first argument is the tens digit.
                // With argc 2, mask 2 and a real result it is 1 + 10 + 200 = 211, which names
                // Probe_211, taking a real and then a text.
                int code = returns_string ? 2 : 1;
                int scale = 10;
                int32_t flags[4] = {};
                std::vector<RValue> args;
                for (int i = 0; i < argc; ++i, scale *= 10) {
                    const bool text = (mask >> i) & 1;
                    flags[i] = text;
                    code += (text ? 2 : 1) * scale;
                    char word[16];
                    std::snprintf(word, sizeof word, "w%d", i);
                    args.push_back(text ? Text(word) : Real(i + 0.5));
                }
                const std::string symbol = "Probe_" + std::to_string(code);
                SCOPED_TRACE(symbol);
                const int index =
                    External_Define("libextprobe.so", symbol.c_str(), 0, argc, flags, returns_string);
                ASSERT_GE(index, 0) << Captured();
                // The reset drops what an earlier signature recorded, so the checks below cannot
                // pass on old data. The argument 0 also keeps the text results from being null.
                Probe<ResetFn>("Probe_Reset")(0);
                RValue result = Real(-1);
                NativeLib_Call(nullptr, nullptr, index, argc, args.data(), &result);
                // The code comes from the library, so it proves that the function with this very
                // signature ran. The remaining checks make sense only then, hence the assertion.
                ASSERT_EQ(Probe<LastCode>("Probe_LastCode")(), code);
                // This repeats the sum made in Record, which starts from the code and adds the
                // reals. Probe_211 with 0.5 as its first argument gives 211.5.
                double sum = code;
                for (int i = 0; i < argc; ++i) {
                    if ((mask >> i) & 1) {
                        EXPECT_STREQ(Probe<LastText>("Probe_LastText")(i), RValue_StringText(&args[i]));
                    } else {
                        EXPECT_EQ(Probe<LastReal>("Probe_LastReal")(i), i + 0.5);
                        // The text accessor answers "<real>" for a position that received a
                        // number, which shows that the argument did not arrive as text.
                        EXPECT_STREQ(Probe<LastText>("Probe_LastText")(i), "<real>");
                        sum += i + 0.5;
                    }
                }
                if (returns_string) {
                    ASSERT_EQ(result.Kind(), kValueString);
                    EXPECT_STREQ(RValue_StringText(&result), "text kept by the library");
                    // EXPECT_NE on two char pointers compares addresses and not characters. The
                    // texts are equal, so only a copy can pass.
                    EXPECT_NE(RValue_StringText(&result), Probe<const char* (*)()>("Probe_ResultText")())
                        << "the text is copied";
                } else {
                    ASSERT_EQ(result.Kind(), kValueNumber);
                    EXPECT_EQ(result.real, sum);
                }
                RValue_Free(&result);
                FreeAll(args);
            }
        }
    }
}

TEST_F(NativeLibTest, ManyDoublesAndNothingAboveSixteen) {
    for (int argc = 5; argc <= 16; ++argc) {
        for (int returns_string = 0; returns_string <= 1; ++returns_string) {
            // From five arguments on only reals are accepted, so the code needs just the count and
            // the return kind. Five arguments give 5001 for a real result and 5002 for a text.
            const int code = 1000 * argc + (returns_string ? 2 : 1);
            const std::string symbol = "Probe_" + std::to_string(code);
            SCOPED_TRACE(symbol);
            const int32_t flags[16] = {};
            const int index =
                External_Define("libextprobe.so", symbol.c_str(), 0, argc, flags, returns_string);
            ASSERT_GE(index, 0);
            std::vector<RValue> args;
            double sum = code;
            for (int i = 0; i < argc; ++i) {
                args.push_back(Real(i * 2.0));
                // For five arguments and a real result the sum is 5001 + 0 + 2 + 4 + 6 + 8 = 5021.
                sum += i * 2.0;
            }
            RValue result = Real(-1);
            NativeLib_Call(nullptr, nullptr, index, argc, args.data(), &result);
            ASSERT_EQ(Probe<LastCode>("Probe_LastCode")(), code);
            for (int i = 0; i < argc; ++i) EXPECT_EQ(Probe<LastReal>("Probe_LastReal")(i), i * 2.0);
            if (returns_string)
                EXPECT_STREQ(RValue_StringText(&result), "text kept by the library");
            else
                EXPECT_EQ(result.real, sum);
            // Only the result can hold a string here. The arguments are all numbers, so they need
            // no release.
            RValue_Free(&result);
        }
    }
    // A record that claims 17 arguments cannot be made; a call with 17 finds no count to match.
    const int32_t flags[16] = {};
    const int index = External_Define("libextprobe.so", "Probe_16001", 0, 16, flags, 0);
    Probe<ResetFn>("Probe_Reset")(0);
    // The vector really holds 17 values, so the count passed below matches the memory behind it.
    std::vector<RValue> args(17, Real(1));
    RValue result = Real(-1);
    NativeLib_Call(nullptr, nullptr, index, 17, args.data(), &result);
    EXPECT_EQ(Probe<Counter>("Probe_Calls")(), 0);
    // The result started as -1, so the 0.0 was written by the call that ran nothing.
    EXPECT_EQ(result.real, 0.0);
}

TEST_F(NativeLibTest, KindsCountsAndSwitchesThatCallNothingOrPassZeros) {
    // The record declares a real and then a text. All value kinds below are measured against this
    // pair.
    const int32_t real_text[2] = {0, 1};
    const int index = External_Define("libextprobe.so", "Probe_211", 0, 2, real_text, 0);
    ASSERT_GE(index, 0);
    Probe<ResetFn>("Probe_Reset")(0);
    // The declared kinds decide: a string at the real position passes 0.0, a number at the string
    // position a null pointer; int64 and bool values are converted to reals.
    std::vector<RValue> swapped = {Text("12"), Real(3)};
    RValue result = Real(-1);
    NativeLib_Call(nullptr, nullptr, index, 2, swapped.data(), &result);
    // The string "12" is not parsed as a number on its way to a real parameter, otherwise 12.0
    // would arrive.
    EXPECT_EQ(Probe<LastReal>("Probe_LastReal")(0), 0.0);
    EXPECT_STREQ(Probe<LastText>("Probe_LastText")(1), "<null>");
    // These two values are built by hand, so the payload, flags and kind are all set; a local
    // RValue starts with none of them filled in.
    RValue wide;
    wide.v64 = 42;
    wide.flags = 0;
    wide.kind = kValueInt64;
    RValue yes;
    yes.real = 1.0;  // bools hold their value as a real
    yes.flags = 0;
    yes.kind = kValueBool;
    for (RValue value : {wide, yes}) {
        std::vector<RValue> args = {value, Text("t")};
        NativeLib_Call(nullptr, nullptr, index, 2, args.data(), &result);
        EXPECT_EQ(Probe<LastReal>("Probe_LastReal")(0), value.kind == kValueBool ? 1.0 : 42.0);
        FreeAll(args);
    }

    // Each case breaks one condition for a call and leaves the others intact, so a failure points
    // at a single check.
    const struct {
        const char* what;
        int argc;
        bool no_extensions;
        int native_index;
    } silent[] = {
        {"count differs", 3, false, index},
        {"-ext", 2, true, index},
        {"unknown index", 2, false, 99},
        {"negative index", 2, false, -1},
    };
    for (const auto& c : silent) {
        SCOPED_TRACE(c.what);
        Probe<ResetFn>("Probe_Reset")(0);
        RunnerOptions.noExtensions = c.no_extensions;
        // Three values are always supplied, so the case that passes a count of 3 has a real value
        // at each position.
        std::vector<RValue> args = {Real(1), Text("a"), Real(2)};
        // The output starts as a string, which shows that a call that is turned away still
        // replaces the old value with the number 0.0.
        RValue out = Text("old");
        NativeLib_Call(nullptr, nullptr, c.native_index, c.argc, args.data(), &out);
        EXPECT_EQ(out.Kind(), kValueNumber);
        EXPECT_EQ(out.real, 0.0);
        EXPECT_EQ(Probe<Counter>("Probe_Calls")(), 0);
        FreeAll(args);
    }
    // The switch has to be off again before the text function below, or that call would be skipped
    // as well.
    RunnerOptions.noExtensions = false;
    FreeAll(swapped);

    // A null text result leaves a string without text.
    const int text_index = External_Define("libextprobe.so", "Probe_2", 0, 0, nullptr, 1);
    // The argument 1 makes the library return a null pointer from functions that return text.
    Probe<ResetFn>("Probe_Reset")(1);
    RValue text = Real(5);
    NativeLib_Call(nullptr, nullptr, text_index, 0, nullptr, &text);
    EXPECT_EQ(text.Kind(), kValueString);
    // The kind says string although no text is attached, so code that reads str directly must
    // expect null. RValue_StringText gives an empty text instead.
    EXPECT_EQ(text.str, nullptr);
    EXPECT_STREQ(RValue_StringText(&text), "");
    RValue_Free(&text);
}

TEST_F(NativeLibTest, FreeClosesOnceAndLeavesEveryRecordUncallable) {
    const int32_t flags[1] = {0};
    const int a = External_Define("libextprobe.so", "Probe_11", 0, 1, flags, 0);
    const int b = External_Define("libextprobe.so", "Probe_1", 0, 0, flags, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The path is copied out of the record, so the argument to External_Free does not point into a
    // record that the same call changes.
    const std::string path = NativeFunction_Get(a)->libraryPath;
    External_Free("libextprobe.so");  // not the stored path: nothing happens
    EXPECT_NE(NativeFunction_Get(a)->handle, nullptr);
    External_Free(path.c_str());
    // Both records came from the same library, so freeing it by path must clear the handle in each
    // of them and not only in the first match.
    EXPECT_EQ(NativeFunction_Get(a)->handle, nullptr);
    EXPECT_EQ(NativeFunction_Get(b)->handle, nullptr);
    std::vector<RValue> args = {Real(4)};
    RValue result = Real(-1);
    NativeLib_Call(nullptr, nullptr, a, 1, args.data(), &result);
    EXPECT_EQ(result.real, 0.0);
    // Bound again, the record is reused and keeps no handle.
    EXPECT_EQ(External_Define("libextprobe.so", "Probe_11", 0, 1, flags, 0), a);
    // Starting from -1 again keeps the 0.0 left by the previous call from passing for a new
    // result.
    result = Real(-1);
    NativeLib_Call(nullptr, nullptr, a, 1, args.data(), &result);
    EXPECT_EQ(result.real, 0.0);
    // The handles are already null at this point, so the full release has to pass over these
    // records.
    External_FreeAll();
}

TEST_F(NativeLibTest, RegisterCallbacksRunsAtEveryBindingAndItsEventArrives) {
    const int index = External_Define("libextprobe.so", "Probe_RegisterCallbacks", 0, 0, nullptr, 0);
    ASSERT_GE(index, 0);
    EXPECT_EQ(External_Define("libextprobe.so", "Probe_RegisterCallbacks", 0, 0, nullptr, 0), index);
    // No NativeLib_Call has been made, so both registrations come from the bindings. The second
    // one runs although it only finds the existing record.
    EXPECT_EQ(Probe<Counter>("Probe_Registrations")(), 2);

    // The two hooks are global pointers. They are saved here and put back at the end so that later
    // tests do not run this test's lambda.
    auto saved_post = Extension_PostMapEvent;
    auto saved_perform = PerformAsyncEvent;
    Extension_PostMapEvent = Async_PostMapEvent;  // what Runner_InstallHooks does
    // The lambda below captures nothing, which lets it serve as a plain callback, so the values it
    // records must be static.
    static int kind_seen;
    static double value_seen;
    static std::string word_seen;
    // Statics keep their values when the test is repeated in one process, so the kind is set back
    // before it is checked.
    kind_seen = -1;
    PerformAsyncEvent = [](int32_t kind) {
        kind_seen = kind;
        // The defaults are set before the map is looked up, so a missing map or key shows up as -1
        // or an empty word and not as an older value.
        value_seen = -1;
        word_seen.clear();
        CDS_Map* map = DsMap_Get(AsyncLoadMapId);
        if (!map) return;
        for (const char* name : {"value", "word"}) {
            RValue key;
            RValue_InitString(&key, name);
            if (const DsMapEntry* entry = map->Find(key)) {
                if (name[0] == 'v') value_seen = entry->value.real;
                // The text is copied into a std::string and so remains readable after the event,
                // whatever becomes of the map.
                if (name[0] == 'w') word_seen = RValue_StringText(&entry->value);
            }
            RValue_Free(&key);
        }
    };
    // The count is 1 but no flags are given. The argument is still passed as a real, as the 9.0
    // that comes back through the event shows.
    const int post = External_Define("libextprobe.so", "Probe_PostEvent", 0, 1, nullptr, 0);
    std::vector<RValue> args = {Real(9)};
    RValue result = Real(-1);
    NativeLib_Call(nullptr, nullptr, post, 1, args.data(), &result);
    EXPECT_EQ(result.real, 1.0);
    // The library's call only posts the event. The handler above runs during this pass, so the
    // checks have to come after it.
    HandleAsyncEvents();
    EXPECT_EQ(kind_seen, 70);
    EXPECT_EQ(value_seen, 9.0);
    EXPECT_EQ(word_seen, "posted");
    Extension_PostMapEvent = saved_post;
    PerformAsyncEvent = saved_perform;
}

TEST_F(NativeLibTest, CallSymbolCallsThePlainSymbolWithItsText) {
    const std::string out = work_.File("pre.txt");
    // The variable tells the called symbol where to write the text it receives. The file is the
    // evidence that the text arrived.
    setenv("TESSEL_PROBE_PREGRAPHICS", out.c_str(), 1);
    // The .dll name is resolved through the same name patterns as a binding, so the Linux library
    // is found.
    EXPECT_EQ(NativeLib_CallSymbol("extprobe.dll", "PreGraphicsInitialisation", "go"), 0) << Captured();
    EXPECT_EQ(tessel_test::ReadFileText(out), "go");
    // A missing symbol in a library that loads and a library that cannot be found give the same
    // -1.
    EXPECT_EQ(NativeLib_CallSymbol("extprobe.dll", "Missing", "go"), -1);
    EXPECT_EQ(NativeLib_CallSymbol("missing.so", "PreGraphicsInitialisation", "go"), -1);
    EXPECT_EQ(NativeFunction_Count(), 0) << "no record is added";
    unsetenv("TESSEL_PROBE_PREGRAPHICS");
}

}  // namespace
}  // namespace ext_test
